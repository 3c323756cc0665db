// Operations shared by the instruction selection files: reading, pushing and storing IR values,
// calls, branches, and the failure record the driver prints.
#pragma once
#include <cstdint>

#include "codegen/codegen.h"
#include "codegen/machine_context.h"
#include "ir/ir.h"

// Records why translation failed (the first reason wins) and returns CODEGEN_ERROR.
// A read-only data object for the string literal `name` (its bytes start at the pool offset in
// the immediate's high half), once per name.
zrv_status zrv_cg_add_string_object(zrv_codegen* codegen, zrv_string_view name, int64_t immediate);
zrv_status zrv_cg_fail(zrv_codegen* codegen, const char* format, ...)
    ZRV_PRINTF_FORMAT(2, 3)
    ;

zrv_status zrv_cg_append(zrv_machine_block* block, zrv_machine_instr instr);
zrv_status zrv_cg_emit0(zrv_machine_block* block, uint32_t opcode);
zrv_status zrv_cg_emit1(zrv_machine_block* block, uint32_t opcode, zrv_machine_operand op0);
zrv_status zrv_cg_emit2(zrv_machine_block* block, uint32_t opcode, zrv_machine_operand op0,
                        zrv_machine_operand op1);
inline zrv_machine_operand zrv_cg_reg32(uint32_t reg) { return zrv_cg_op_reg(reg, 32); }
inline zrv_machine_operand zrv_cg_imm32(int64_t value) { return zrv_cg_op_imm(value, 32); }

// ---- values -------------------------------------------------------------------------

zrv_status zrv_cg_emit_load_to_reg(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                   uint32_t value, uint32_t reg, uint32_t width);
// An operand usable directly (immediate or 32-bit memory); FALSE for addresses.
zrv_status zrv_cg_get_scalar_operand(zrv_cg_function_ctx* ctx, uint32_t value, uint32_t width,
                                     zrv_machine_operand* out);
zrv_status zrv_cg_store_result_from_reg(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                        uint32_t result, uint32_t reg, uint32_t type);
zrv_status zrv_cg_store_result_from_st0(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                        uint32_t result, uint32_t type);
zrv_status zrv_cg_emit_push_value(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                  uint32_t value, uint32_t type);
zrv_status zrv_cg_emit_call_cleanup(zrv_machine_block* block, uint32_t bytes);
// A jump to the numbered label of the block with this IR id, in the function being selected.
zrv_status zrv_cg_emit_branch_to_block(zrv_machine_block* block, uint32_t block_id, uint32_t jump_opcode);
zrv_status zrv_cg_emit_call_symbol(zrv_machine_block* block, zrv_string_view name);
// Stores EAX into the instruction's result when it has one of a non-void type.
zrv_status zrv_cg_store_eax_result(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                   const zrv_ir_instruction* instr);
// A hidden 4-byte frame slot, allocated on first use; *offset keeps it.
zrv_status zrv_cg_hidden_slot(zrv_cg_function_ctx* ctx, uint32_t* offset);

inline size_t zrv_cg_operand_count(const zrv_ir_instruction* instr) { return zrv_ir_instruction_operand_count(instr); }
// Value and type of operand i (the instruction has at least i + 1 operands).
inline const zrv_ir_operand* zrv_cg_operand(const zrv_ir_instruction* instr, size_t i) {
    return zrv_ir_instruction_operand(instr, i);
}
bool zrv_cg_is_float(const zrv_cg_function_ctx* ctx, uint32_t type);

// Translates one IR function into a machine function appended to the module; callee (may be
// null) gives its machine name.
zrv_status zrv_cg_lower_function(zrv_codegen* codegen, const zrv_ir_function* function,
                                 const zrv_cg_callee* callee);

// Gives each parameter its incoming stack slot, starting at the function's first parameter value.
zrv_status zrv_cg_seed_parameters(zrv_cg_function_ctx* ctx);

// ---- selection by opcode family --------------------------------------------------------

zrv_status zrv_cg_emit_instruction(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                   const zrv_ir_instruction* instr);
zrv_status zrv_cg_select_core(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                              const zrv_ir_instruction* instr);
zrv_status zrv_cg_select_memory(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                const zrv_ir_instruction* instr);
zrv_status zrv_cg_select_call(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                              const zrv_ir_instruction* instr);
zrv_status zrv_cg_select_return(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                const zrv_ir_instruction* instr);
// Built-in opcodes that call their runtime entry; FALSE when the opcode is computed inline.
zrv_status zrv_cg_select_builtin(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                 const zrv_ir_instruction* instr);
zrv_status zrv_cg_select_inline(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                const zrv_ir_instruction* instr);
// Each line of the instruction's assembly text as one machine instruction.
zrv_status zrv_cg_select_inline_asm(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                    const zrv_ir_instruction* instr);
// Calls a runtime entry with exactly its parameters: the instruction's operands from
// first_operand on, pushed right to left; the caller removes them.
zrv_status zrv_cg_emit_runtime_call(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                    const zrv_ir_instruction* instr, zrv_string_view entry,
                                    size_t first_operand);

// ---- floating point (select_float.cpp) -----------------------------------------------

// Bytes an argument of the type takes on the stack: 4, or 8 and 12 for DOUBLE and EXTENDED.
uint32_t zrv_cg_argument_bytes(const zrv_buffer* types, uint32_t type);
// Bytes of all the function's parameters on the stack (what a callee that cleans up removes).
uint64_t zrv_cg_parameter_bytes(const zrv_buffer* types, const zrv_ir_function* function);
// Pushes the value onto the x87 stack: floating values at their width, integers through fild.
zrv_status zrv_cg_x87_load(zrv_cg_function_ctx* ctx, zrv_machine_block* block, uint32_t value);
// Pushes a floating argument at its own width, or at the width of the type given.
zrv_status zrv_cg_push_float_argument(zrv_cg_function_ctx* ctx, zrv_machine_block* block, uint32_t value,
                                      uint32_t type);
// Pushes any number as the 80-bit value (12 bytes) a runtime entry's real parameter takes.
zrv_status zrv_cg_push_real_argument(zrv_cg_function_ctx* ctx, zrv_machine_block* block, uint32_t value);
zrv_status zrv_cg_select_float_arith(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                     const zrv_ir_instruction* instr);
zrv_status zrv_cg_select_float_compare(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                       const zrv_ir_instruction* instr);
zrv_status zrv_cg_select_float_cast(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                    const zrv_ir_instruction* instr);

// ---- calls --------------------------------------------------------------------------

// True for a name of at least 3 characters ending in '@' and one or more digits.
bool zrv_cg_is_stdcall_symbol(zrv_string_view name);
// CODEGEN_ERROR (with the reason) when the instruction has fewer operands than count.
zrv_status zrv_cg_need_operands(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr, size_t count);
// EAX = 1 or 0 from the flags: 0, then a jump over the 1 taken when the condition is false.
zrv_status zrv_cg_emit_flags_to_eax(zrv_cg_function_ctx* ctx, zrv_machine_block* block, uint32_t false_jump,
                                    uint32_t label_kind);
// The jump taken when an integer comparison is false; ZRV_MOP_NONE for other opcodes.
uint32_t zrv_cg_cmp_false_jump(uint32_t ir_opcode);
// An integer comparison whose value is the condition of the branch.
bool zrv_cg_is_fusable_compare(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* compare,
                               const zrv_ir_instruction* branch);
// Selects both at once: the comparison's flags decide the branch directly.
zrv_status zrv_cg_select_compare_branch(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                        const zrv_ir_instruction* compare, const zrv_ir_instruction* branch);
// The module's procedure a call names (by its IR spelling, or its import symbol), or null.
const zrv_cg_callee* zrv_cg_find_callee(const zrv_codegen* codegen, zrv_string_view symbol);
// The callee record of the IR function at this position, when it is the function of that id.
const zrv_cg_callee* zrv_cg_callee_at(const zrv_codegen* codegen, size_t index, uint32_t function_id);
// Builds the callee table: names, conventions, address-taken procedures, the entry.
zrv_status zrv_cg_build_callees(zrv_codegen* codegen);

// The stages' work on one machine function (index: its IR function's position).
zrv_status zrv_cg_check_function_operands(const zrv_machine_function* function);
zrv_status zrv_cg_check_x87_function(zrv_codegen* codegen, const zrv_machine_function* function);
zrv_status zrv_cg_emit_function_frame(zrv_codegen* codegen, zrv_machine_function* function, size_t index);
void zrv_cg_release_callees(zrv_codegen* codegen);
