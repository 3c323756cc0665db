// Per-function translation context: where every IR value lives while one function is
// translated, stack slot allocation and temporary labels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "codegen/machine.h"
#include "support/memory.h"
#include "support/status.h"
#include "support/strings.h"

struct zrv_codegen;
struct zrv_ir_function;
struct zrv_ir_block;

enum zrv_location_kind : uint32_t {
    ZRV_LOC_NONE = 0,         // not produced yet
    ZRV_LOC_IMM = 1,          // the constant `immediate`
    ZRV_LOC_STACK = 2,        // local slot at [EBP + extra - offset]
    ZRV_LOC_PARAM = 3,        // incoming argument at [EBP + offset + extra]
    ZRV_LOC_STACK_ADDR = 4,   // the address EBP + extra - offset of a local area
    ZRV_LOC_SYMBOL_ADDR = 5,  // the address of `symbol` plus extra
};

struct zrv_value_location {
    uint32_t kind;  // zrv_location_kind
    uint32_t type;  // IR type id
    uint32_t width;
    uint32_t size;
    int64_t immediate;
    int32_t offset;
    int32_t extra;
    zrv_owned_string symbol;  // symbol-address locations only
};

struct zrv_cg_function_ctx {
    zrv_codegen* codegen;
    const zrv_ir_function* ir_function;
    zrv_machine_function* machine_function;
    const zrv_buffer* types;  // the IR module's type table (zrv_ir_type)
    zrv_buffer locations;     // zrv_value_location, indexed by IR value id - base_value
    // Lowest value id the function uses: values are numbered module-wide, so a table from 0
    // would cost every function the whole module's size.
    uint32_t base_value;
    uint32_t locals_size;
    uint32_t temp_label_counter;
    // Hidden slots, handed out when the function first needs them (0: none yet): the GOSUB
    // depth (zeroed at entry) and the stack pointer saved around indirect calls.
    uint32_t gosub_depth_offset;
    uint32_t saved_esp_offset;
    // Some instruction of the function is a GOSUB or its RETURN: the depth slot is needed.
    bool uses_gosub;
    // Uses of each value among the function's operands (indexed like locations, counting up to
    // 2), owned by whoever selects the function; null when not counted.
    const uint8_t* use_counts;
    // The IR block being selected and the position in it of the instruction being selected.
    const zrv_ir_block* current_block;
    size_t current_index;
};

// The IR module's type table and next value id are passed in by the caller, which owns the IR.
// The temporary labels use the machine function's id, which is the IR function's id.
zrv_status zrv_cg_init_function_ctx(zrv_cg_function_ctx* ctx, zrv_codegen* codegen,
                                    const zrv_ir_function* ir_function,
                                    zrv_machine_function* machine_function,
                                    const zrv_buffer* types, uint32_t next_value_id);
void zrv_cg_release_function_ctx(zrv_cg_function_ctx* ctx);

// A numbered temporary label of one of the temporary kinds; the counter then advances.
zrv_status zrv_cg_make_temp_label(zrv_cg_function_ctx* ctx, uint32_t label_kind, zrv_machine_operand* out);
// prefix + "<function id>_<counter>_0" as text (inline assembly qualifies its labels with it);
// the counter then advances.
zrv_status zrv_cg_make_temp_name(zrv_cg_function_ctx* ctx, const char* prefix, zrv_owned_string* out);

zrv_status zrv_cg_ensure_loc_capacity(zrv_cg_function_ctx* ctx, uint32_t id);
// Inline: every operand of every IR instruction is looked up here.
inline zrv_value_location* zrv_cg_loc_mut(zrv_cg_function_ctx* ctx, uint32_t id) {
    if (ctx == nullptr || !zrv_buffer_holds<zrv_value_location>(&ctx->locations) || id < ctx->base_value ||
        id - ctx->base_value >= ctx->locations.count)
        return nullptr;
    return zrv_buffer_at<zrv_value_location>(&ctx->locations, id - ctx->base_value);
}
inline const zrv_value_location* zrv_cg_loc(const zrv_cg_function_ctx* ctx, uint32_t id) {
    return zrv_cg_loc_mut(const_cast<zrv_cg_function_ctx*>(ctx), id);
}

// Hands out a stack slot; out_offset is its distance below EBP.
zrv_status zrv_cg_allocate_local(zrv_cg_function_ctx* ctx, uint32_t size, uint32_t alignment,
                                 uint32_t* out_offset);

// Memory operand of a stack slot, stack area or parameter; kind none for anything else (or when
// the EBP-relative displacement leaves the 32-bit range). Inline: most operands come from here.
inline zrv_machine_operand zrv_cg_mem_for_loc(const zrv_value_location* location, uint32_t width) {
    if (location == nullptr)
        return zrv_cg_op_none();
    switch (location->kind) {
    case ZRV_LOC_STACK:
    case ZRV_LOC_PARAM:
    case ZRV_LOC_STACK_ADDR: {
        int64_t displacement = location->kind == ZRV_LOC_PARAM
                                   ? static_cast<int64_t>(location->offset) + location->extra
                                   : static_cast<int64_t>(location->extra) - location->offset;
        if (displacement < INT32_MIN || displacement > INT32_MAX)
            return zrv_cg_op_none();
        return zrv_cg_op_mem(ZRV_REG_EBP, static_cast<int32_t>(displacement), width);
    }
    default:
        return zrv_cg_op_none();
    }
}

zrv_status zrv_cg_set_imm_loc(zrv_cg_function_ctx* ctx, uint32_t id, uint32_t type,
                              int64_t value);
zrv_status zrv_cg_set_symbol_loc(zrv_cg_function_ctx* ctx, uint32_t id, uint32_t type,
                                 zrv_string_view name, int32_t extra);
zrv_status zrv_cg_alias_loc(zrv_cg_function_ctx* ctx, uint32_t id,
                            const zrv_value_location* source, uint32_t type);
// Records that the size bytes from [EBP - offset] hold an IR value (see value_slots).
zrv_status zrv_cg_mark_value_slot(zrv_machine_function* function, uint32_t offset, uint32_t size);
// Reuses the value's stack slot or gives it a new one sized for the type; out may be null.
zrv_status zrv_cg_alloc_result_slot(zrv_cg_function_ctx* ctx, uint32_t id, uint32_t type,
                                    zrv_value_location** out);

// Appends the instructions that read a location into a register (width 0: the location's width,
// else 32). A missing location or one not produced yet is CODEGEN_ERROR.
zrv_status zrv_cg_emit_location_read(zrv_machine_block* block,
                                     const zrv_value_location* location, uint32_t reg,
                                     uint32_t width);
