// Hands a single-use result to the next IR instruction in EAX instead of through its slot.
#pragma once
#include <cstddef>

#include "codegen/machine.h"
#include "codegen/machine_context.h"
#include "ir/ir.h"

// A result stored from EAX into its slot as the last instruction of its producer.
struct zrv_cg_forwarded_result {
    bool active;
    uint32_t value;
    size_t store_index;  // of the store in the block
    zrv_machine_operand slot;
};

// Notes the producer's result when it is used once and the producer ended by storing it from
// EAX; inactive otherwise. The caller hands it on only to a consumer in the same block with no
// code between them.
void zrv_cg_note_forwardable_result(const zrv_cg_function_ctx* ctx, const zrv_machine_block* block,
                                    const zrv_ir_instruction* producer, zrv_cg_forwarded_result* out);
bool zrv_cg_reads_value(const zrv_ir_instruction* instr, uint32_t value);
bool zrv_cg_used_once(const zrv_cg_function_ctx* ctx, uint32_t value);
// Whether the load being selected may leave its value in the variable, its users reading the
// variable itself: it is used once, later in the same block, by an instruction that does not
// take over its location, and nothing in between can change memory.
bool zrv_cg_load_may_stay_in_place(const zrv_cg_function_ctx* ctx, const zrv_ir_instruction* load);
// After the consumer's code (from consumer_start) is in the block: its reads of the slot take EAX
// while EAX still holds the value, and the store goes when nothing reads the slot any more.
// Nothing is done when the consumer's own result lives in the slot.
void zrv_cg_forward_result(const zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                           const zrv_ir_instruction* consumer, const zrv_cg_forwarded_result* result,
                           size_t consumer_start);
