// Reading, pushing and storing IR values, and the small instruction shapes every selection uses.
#include "codegen/machine_types.h"
#include "codegen/select_internal.h"

// Takes the instruction by value and appends it through its address. The emit helpers below are
// thin wrappers over the append functions.
zrv_status zrv_cg_append(zrv_machine_block* block, zrv_machine_instr instr) {
    return zrv_cg_append_instr(block, &instr);
}

zrv_status zrv_cg_emit0(zrv_machine_block* block, uint32_t opcode) {
    return zrv_cg_append(block, zrv_cg_make_instr0(opcode));
}

zrv_status zrv_cg_emit1(zrv_machine_block* block, uint32_t opcode, zrv_machine_operand op0) {
    return zrv_cg_append1(block, opcode, op0);
}

zrv_status zrv_cg_emit2(zrv_machine_block* block, uint32_t opcode, zrv_machine_operand op0,
                        zrv_machine_operand op1) {
    return zrv_cg_append2(block, opcode, op0, op1);
}

bool zrv_cg_is_float(const zrv_cg_function_ctx* ctx, uint32_t type) {
    return zrv_cg_type_is_float(ctx->types, type);
}

// Fails with "used before it is computed" when the value has no location, whether null or NONE.
// Otherwise zrv_cg_emit_location_read emits the read suited to the location's kind.
zrv_status zrv_cg_emit_load_to_reg(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                   uint32_t value, uint32_t reg, uint32_t width) {
    const zrv_value_location* location = zrv_cg_loc(ctx, value);
    if (location == nullptr || location->kind == ZRV_LOC_NONE)
        return zrv_cg_fail(ctx->codegen, "value %%%u is used before it is computed", value);
    return zrv_cg_emit_location_read(block, location, reg, width);
}

// Gives an operand usable directly in an instruction, without emitting code; a width of 0 means
// 32. Only immediates and STACK or PARAM slots qualify. Every other kind yields FALSE, which
// callers take as the signal to load into a register first.
zrv_status zrv_cg_get_scalar_operand(zrv_cg_function_ctx* ctx, uint32_t value, uint32_t width,
                                     zrv_machine_operand* out) {
    const zrv_value_location* location = zrv_cg_loc(ctx, value);
    if (location == nullptr || location->kind == ZRV_LOC_NONE)
        return zrv_cg_fail(ctx->codegen, "value %%%u is used before it is computed", value);
    if (width == 0)
        width = 32;
    switch (location->kind) {
    case ZRV_LOC_IMM:
        *out = zrv_cg_op_imm(location->immediate, width);
        return ZRV_STATUS_OK;
    case ZRV_LOC_STACK:
    case ZRV_LOC_PARAM:
        *out = zrv_cg_mem_for_loc(location, width);
        // A frame slot whose operand cannot be formed yields LIMIT_EXCEEDED, not FALSE. Callers
        // therefore return it as an error instead of retrying through a register.
        return out->kind == ZRV_OPND_NONE ? ZRV_STATUS_LIMIT_EXCEEDED : ZRV_STATUS_OK;
    default:
        return ZRV_STATUS_FALSE;
    }
}

// Allocates the result's slot and stores the register there at the slot's width, where a width of
// 0 counts as 32. Results wider than 32 bits are refused.
zrv_status zrv_cg_store_result_from_reg(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                        uint32_t result, uint32_t reg, uint32_t type) {
    zrv_value_location* slot = nullptr;
    ZRV_TRY(zrv_cg_alloc_result_slot(ctx, result, type, &slot));
    uint32_t width = slot->width == 0 ? 32 : slot->width;
    if (width > 32)
        return zrv_cg_fail(ctx->codegen, "64-bit values are not supported yet");
    zrv_machine_operand memory = zrv_cg_mem_for_loc(slot, width);
    return zrv_cg_emit2(block, ZRV_MOP_MOV, memory, zrv_cg_op_reg(reg, width));
}

// FSTP pops ST0 into the slot, so the float value the caller pushed is removed from the x87 stack.
zrv_status zrv_cg_store_result_from_st0(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                        uint32_t result, uint32_t type) {
    zrv_value_location* slot = nullptr;
    ZRV_TRY(zrv_cg_alloc_result_slot(ctx, result, type, &slot));
    return zrv_cg_emit1(block, ZRV_MOP_FSTP, zrv_cg_mem_for_loc(slot, slot->width));
}

zrv_status zrv_cg_emit_push_value(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                  uint32_t value, uint32_t type) {
    const zrv_value_location* location = zrv_cg_loc(ctx, value);
    if (location == nullptr || location->kind == ZRV_LOC_NONE)
        return zrv_cg_fail(ctx->codegen, "value %%%u is used before it is computed", value);
    // A type of 0 means the value is passed as its location's own type.
    uint32_t passed = type == 0 ? location->type : type;
    if (zrv_cg_is_float(ctx, passed))
        return zrv_cg_push_float_argument(ctx, block, value, passed);
    uint32_t width = zrv_cg_effective_width_bits(ctx->types, passed);
    // Both the passed type and the location's width must fit in 32 bits.
    if (width > 32 || location->width > 32)
        return zrv_cg_fail(ctx->codegen, "a 64-bit value cannot be passed yet");
    zrv_machine_operand scalar{};
    // An immediate or frame slot is pushed directly. FALSE sends the value through EAX, and any
    // other status is returned.
    zrv_status status = zrv_cg_get_scalar_operand(ctx, value, 32, &scalar);
    if (status == ZRV_STATUS_OK)
        return zrv_cg_emit1(block, ZRV_MOP_PUSH, scalar);
    if (status != ZRV_STATUS_FALSE)
        return status;
    ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, value, ZRV_REG_EAX, 32));
    return zrv_cg_emit1(block, ZRV_MOP_PUSH, zrv_cg_reg32(ZRV_REG_EAX));
}

// Removes pushed argument bytes by adding them to ESP; two 32-bit arguments give add esp, 8. A
// zero count emits nothing.
zrv_status zrv_cg_emit_call_cleanup(zrv_machine_block* block, uint32_t bytes) {
    if (bytes == 0)
        return ZRV_STATUS_OK;
    return zrv_cg_emit2(block, ZRV_MOP_ADD, zrv_cg_reg32(ZRV_REG_ESP), zrv_cg_imm32(bytes));
}

zrv_status zrv_cg_emit_branch_to_block(zrv_machine_block* block, uint32_t block_id, uint32_t jump_opcode) {
    return zrv_cg_emit1(block, jump_opcode, zrv_cg_op_label(ZRV_LABEL_BLOCK, block_id));
}

zrv_status zrv_cg_emit_call_symbol(zrv_machine_block* block, zrv_string_view name) {
    zrv_machine_operand symbol{};
    ZRV_TRY(zrv_cg_op_symbol_copy(name, 32, &symbol));
    return zrv_cg_emit1(block, ZRV_MOP_CALL, symbol);
}

zrv_status zrv_cg_store_eax_result(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                   const zrv_ir_instruction* instr) {
    // A result of 0 or UINT32_MAX, or a void type, means nothing is stored. Otherwise EAX is
    // stored in the result's slot.
    if (instr->result == 0 || instr->result == UINT32_MAX)
        return ZRV_STATUS_OK;
    if (zrv_cg_type_kind(ctx->types, instr->type) == ZRV_IR_KIND_VOID)
        return ZRV_STATUS_OK;
    return zrv_cg_store_result_from_reg(ctx, block, instr->result, ZRV_REG_EAX, instr->type);
}

// Allocates a 4-byte, 4-aligned slot only while *offset is 0. Later calls with the same offset
// variable reuse that slot.
zrv_status zrv_cg_hidden_slot(zrv_cg_function_ctx* ctx, uint32_t* offset) {
    if (*offset != 0)
        return ZRV_STATUS_OK;
    return zrv_cg_allocate_local(ctx, 4, 4, offset);
}
