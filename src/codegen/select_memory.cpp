// Memory access: loads and stores through a pointer in EAX, stack areas, address arithmetic.
#include "codegen/machine_types.h"
#include "codegen/select_forward.h"
#include "codegen/select_internal.h"
#include "ir/ir_opcodes.h"

namespace {

// True only for a value held in the frame itself, either a stack slot or a parameter. It is false
// for the address of a frame area (ZRV_LOC_STACK_ADDR) and for a null location. Float stores need
// this because the value is read with FLD straight from memory.
bool in_frame_memory(const zrv_value_location* location) {
    return location != nullptr && (location->kind == ZRV_LOC_STACK || location->kind == ZRV_LOC_PARAM);
}

// Reports through the codegen with the opcode's label and always returns INVALID_ARGUMENT. Both
// pointer_to_eax and select_gep use it when an instruction lacks its address.
zrv_status missing_operand(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr) {
    zrv_cg_fail(ctx->codegen, "%s has no address operand", zrv_ir_opcode_label(instr->opcode));
    return ZRV_STATUS_INVALID_ARGUMENT;
}

// The pointer into EAX: the address operand when there is one, else the named symbol. The
// operand wins because a store may carry the variable's name for the dump beside its address.
zrv_status pointer_to_eax(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr,
                          size_t address_index) {
    // address_index is the address operand's position: 0 for a load, 1 for a store. A count above
    // it means the operand is present, and that operand is then read into EAX whatever its
    // location kind.
    if (zrv_cg_operand_count(instr) > address_index)
        return zrv_cg_emit_load_to_reg(ctx, block, zrv_cg_operand(instr, address_index)->value, ZRV_REG_EAX, 32);
    if (instr->symbol.length == 0)
        return missing_operand(ctx, instr);
    // The symbol's name is copied into a 32-bit symbol operand and moved into EAX.
    zrv_machine_operand symbol{};
    ZRV_TRY(zrv_cg_op_symbol_copy(instr->symbol, 32, &symbol));
    return zrv_cg_emit2(block, ZRV_MOP_MOV, zrv_cg_reg32(ZRV_REG_EAX), symbol);
}

// The memory an access goes to, width bits wide: a variable or area of the frame is addressed
// directly ([EBP + d], no pointer in a register: most accesses are to locals); any other
// pointer is loaded into EAX first and the access goes through it.
zrv_status access_operand(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr,
                          size_t address_index, uint32_t width, zrv_machine_operand* out) {
    if (zrv_cg_operand_count(instr) > address_index) {
        const zrv_value_location* location = zrv_cg_loc(ctx, zrv_cg_operand(instr, address_index)->value);
        // Only a ZRV_LOC_STACK_ADDR base, as select_alloca makes, is addressed in place. A STACK
        // or PARAM location holds a pointer value that must first be loaded.
        if (location != nullptr && location->kind == ZRV_LOC_STACK_ADDR) {
            *out = zrv_cg_mem_for_loc(location, width);
            // zrv_cg_mem_for_loc can yield a NONE operand, which zrv_cg_get_scalar_operand treats
            // as LIMIT_EXCEEDED. In that case the code falls back to going through EAX.
            if (out->kind != ZRV_OPND_NONE)
                return ZRV_STATUS_OK;
        }
    }
    // This path overwrites EAX, so a caller needing another register must check whether out's base
    // is EAX, as select_store does.
    ZRV_TRY(pointer_to_eax(ctx, block, instr, address_index));
    *out = zrv_cg_op_mem(ZRV_REG_EAX, 0, width);
    return ZRV_STATUS_OK;
}

zrv_status select_load(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    zrv_machine_operand source{};
    // A float is copied through the x87 stack at its own width. FLD pushes one value and the FSTP
    // in zrv_cg_store_result_from_st0 pops it again, leaving the stack as it was.
    if (zrv_cg_is_float(ctx, instr->type)) {
        uint32_t width = zrv_cg_effective_width_bits(ctx->types, instr->type);
        ZRV_TRY(access_operand(ctx, block, instr, 0, width, &source));
        ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_FLD, source));
        return zrv_cg_store_result_from_st0(ctx, block, instr->result, instr->type);
    }
    uint32_t width = zrv_cg_effective_width_bits(ctx->types, instr->type);
    if (width > 32)
        return zrv_cg_fail(ctx->codegen, "64-bit values are not supported yet");
    // A 32-bit load straight from a frame area may skip the copy and let the result share the
    // area's slot.
    if (width == 32 && zrv_cg_operand_count(instr) >= 1) {
        const zrv_value_location* variable = zrv_cg_loc(ctx, zrv_cg_operand(instr, 0)->value);
        if (variable != nullptr && variable->kind == ZRV_LOC_STACK_ADDR && zrv_cg_load_may_stay_in_place(ctx, instr)) {
            // Its one user reads the variable itself: no copy.
            ZRV_TRY(zrv_cg_alias_loc(ctx, instr->result, variable, instr->type));
            // The aliased location still describes the area's address. Turning it into STACK, 32
            // bits and 4 bytes makes later reads of the result read the variable's memory.
            zrv_value_location* location = zrv_cg_loc_mut(ctx, instr->result);
            location->kind = ZRV_LOC_STACK;
            location->width = 32;
            location->size = 4;
            return ZRV_STATUS_OK;
        }
    }
    // Otherwise the value goes through EAX into the result's own slot. When the pointer is already
    // in EAX, the MOV reads [EAX] and replaces the pointer with the value.
    ZRV_TRY(access_operand(ctx, block, instr, 0, 32, &source));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, zrv_cg_reg32(ZRV_REG_EAX), source));
    return zrv_cg_store_result_from_reg(ctx, block, instr->result, ZRV_REG_EAX, instr->type);
}

// Operand 0 is the value to store. The address is operand 1, or the instruction's symbol when that
// operand is absent.
zrv_status select_store(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    if (zrv_cg_operand_count(instr) < 1) {
        zrv_cg_fail(ctx->codegen, "a store has no value");
        return ZRV_STATUS_INVALID_ARGUMENT;
    }
    const zrv_ir_operand* value = zrv_cg_operand(instr, 0);
    if (zrv_cg_is_float(ctx, value->type)) {
        const zrv_value_location* location = zrv_cg_loc(ctx, value->value);
        if (!in_frame_memory(location))
            return zrv_cg_fail(ctx->codegen, "floating-point values must live in memory");
        zrv_machine_operand target{};
        // The target takes the width of the value's own location, so FSTP writes exactly as many
        // bytes as FLD read.
        ZRV_TRY(access_operand(ctx, block, instr, 1, location->width, &target));
        location = zrv_cg_loc(ctx, value->value);
        ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_FLD, zrv_cg_mem_for_loc(location, location->width)));
        return zrv_cg_emit1(block, ZRV_MOP_FSTP, target);
    }
    if (zrv_cg_effective_width_bits(ctx->types, value->type) > 32)
        return zrv_cg_fail(ctx->codegen, "64-bit values are not supported yet");
    zrv_machine_operand target{};
    ZRV_TRY(access_operand(ctx, block, instr, 1, 32, &target));
    zrv_machine_operand source{};
    // OK gives an immediate or frame-memory operand. FALSE means the value has no direct operand.
    // Any other status is an error and is returned.
    zrv_status status = zrv_cg_get_scalar_operand(ctx, value->value, 32, &source);
    if (status != ZRV_STATUS_OK && status != ZRV_STATUS_FALSE)
        return status;
    // An x86 MOV cannot take two memory operands, so a memory source, or one with no direct
    // operand, is loaded into a register first. For example, storing a local to [EAX] loads it
    // into ECX and emits mov [eax], ecx.
    if (status == ZRV_STATUS_FALSE || source.kind == ZRV_OPND_MEM) {
        // EAX unless it holds the pointer: a value just computed is usually still there.
        uint32_t reg = target.base == ZRV_REG_EAX ? ZRV_REG_ECX : ZRV_REG_EAX;
        ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, value->value, reg, 32));
        source = zrv_cg_reg32(reg);
    }
    return zrv_cg_emit2(block, ZRV_MOP_MOV, target, source);
}

// Reserves frame space and records the result as the area's address. No machine instruction is
// emitted.
zrv_status select_alloca(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr) {
    if (instr->immediate > INT32_MAX)
        return zrv_cg_fail(ctx->codegen, "a local area of %lld bytes is too large",
                           static_cast<long long>(instr->immediate));
    // A zero or negative size becomes 4 bytes, so every area has at least one slot. A size of 12
    // reserves 12 bytes, aligned to 4.
    uint32_t size = instr->immediate <= 0 ? 4 : static_cast<uint32_t>(instr->immediate);
    uint32_t offset = 0;
    zrv_status status = zrv_cg_allocate_local(ctx, size, 4, &offset);
    // Only LIMIT_EXCEEDED gets this message; any other failure passes through unchanged.
    if (status == ZRV_STATUS_LIMIT_EXCEEDED)
        return zrv_cg_fail(ctx->codegen, "the procedure's local variables exceed 2 GB");
    ZRV_TRY(status);
    ZRV_TRY(zrv_cg_ensure_loc_capacity(ctx, instr->result));
    zrv_value_location* location = zrv_cg_loc_mut(ctx, instr->result);
    // The slot may still own a symbol name from an earlier value. It is released before the
    // location is reset so the string is not lost.
    zrv_owned_string_release(&location->symbol);
    *location = zrv_value_location{};
    location->kind = ZRV_LOC_STACK_ADDR;
    location->type = instr->type;
    location->width = 32;
    location->size = 4;
    location->offset = static_cast<int32_t>(offset);
    return ZRV_STATUS_OK;
}

// The result is base plus an optional run-time index (operand 1) plus the constant offset in
// immediate.
zrv_status select_gep(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    if (zrv_cg_operand_count(instr) < 1)
        return missing_operand(ctx, instr);
    // Only the low 32 bits are kept, read as signed. An immediate of -8 keeps the pattern
    // 0xFFFFFFF8 and stays -8.
    int32_t offset = static_cast<int32_t>(static_cast<uint64_t>(instr->immediate) & 0xFFFFFFFFu);
    uint32_t base = zrv_cg_operand(instr, 0)->value;
    // With an index the sum is computed at run time: the base goes into EAX, and the index is
    // added either directly or through ECX.
    if (zrv_cg_operand_count(instr) >= 2) {
        ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, base, ZRV_REG_EAX, 32));
        zrv_machine_operand index{};
        uint32_t index_value = zrv_cg_operand(instr, 1)->value;
        zrv_status status = zrv_cg_get_scalar_operand(ctx, index_value, 32, &index);
        if (status == ZRV_STATUS_FALSE) {
            ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, index_value, ZRV_REG_ECX, 32));
            index = zrv_cg_reg32(ZRV_REG_ECX);
        } else {
            ZRV_TRY(status);
        }
        ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_ADD, zrv_cg_reg32(ZRV_REG_EAX), index));
    } else {
        // Without an index, a constant offset can often be folded into the base's location with no
        // code at all.
        const zrv_value_location* location = zrv_cg_loc(ctx, base);
        if (location == nullptr || location->kind == ZRV_LOC_NONE)
            return zrv_cg_fail(ctx->codegen, "value %%%u is used before it is computed", base);
        // The sum is taken in 64 bits so it cannot overflow. For example, extra 8 plus offset 4
        // gives 12. A sum outside the int32 range falls through to the run-time ADD.
        int64_t extra = static_cast<int64_t>(location->extra) + offset;
        if (extra >= INT32_MIN && extra <= INT32_MAX && location->kind == ZRV_LOC_STACK_ADDR) {
            ZRV_TRY(zrv_cg_alias_loc(ctx, instr->result, location, instr->type));
            zrv_cg_loc_mut(ctx, instr->result)->extra = static_cast<int32_t>(extra);
            zrv_cg_loc_mut(ctx, instr->result)->width = 32;
            return ZRV_STATUS_OK;
        }
        // The name is passed from a local owned copy rather than a view into the base's location.
        // The copy is released whatever status the call returns.
        if (extra >= INT32_MIN && extra <= INT32_MAX && location->kind == ZRV_LOC_SYMBOL_ADDR) {
            zrv_owned_string name{};
            ZRV_TRY(zrv_owned_string_assign(&name, zrv_sv(location->symbol)));
            zrv_status status =
                zrv_cg_set_symbol_loc(ctx, instr->result, instr->type, zrv_sv(name), static_cast<int32_t>(extra));
            zrv_owned_string_release(&name);
            return status;
        }
        // Any other base is loaded into EAX, and the offset is added by the ADD below. This covers
        // a pointer value in a slot, or an unfoldable sum.
        ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, base, ZRV_REG_EAX, 32));
    }
    if (offset != 0)
        ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_ADD, zrv_cg_reg32(ZRV_REG_EAX), zrv_cg_imm32(offset)));
    return zrv_cg_store_result_from_reg(ctx, block, instr->result, ZRV_REG_EAX, instr->type);
}

}  // namespace

// Every opcode other than load, store and alloca is handled as address arithmetic by select_gep.
zrv_status zrv_cg_select_memory(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    switch (instr->opcode) {
    case ZRV_IR_OP_LOAD:
        return select_load(ctx, block, instr);
    case ZRV_IR_OP_STORE:
        return select_store(ctx, block, instr);
    case ZRV_IR_OP_ALLOCA:
        return select_alloca(ctx, instr);
    default:
        return select_gep(ctx, block, instr);
    }
}
