// Built-in opcodes that call their runtime entry. The operands are the entry's parameters, left
// to right; they are pushed right to left, exactly as many as the entry takes, and the caller
// removes them. An entry the runtime does not define, or a different number of operands, is
// refused: the entry would read whatever lies on the stack.
#include "codegen/machine_types.h"
#include "codegen/select_internal.h"
#include "ir/ir_opcodes.h"
#include "ir/opcode_entries.h"
#include "ir/runtime_table.h"

namespace {

zrv_status label_address_to_eax(zrv_machine_block* block, uint32_t block_id) {
    return zrv_cg_emit2(block, ZRV_MOP_MOV, zrv_cg_reg32(ZRV_REG_EAX), zrv_cg_op_label(ZRV_LABEL_BLOCK, block_id));
}

const zrv_rt_entry* defined_entry(zrv_cg_function_ctx* ctx, zrv_string_view name) {
    const zrv_rt_entry* entry = zrv_runtime_entry_find(name);
    if (entry == nullptr)
        zrv_cg_fail(ctx->codegen, "the runtime does not define %.*s", static_cast<int>(name.length), name.data);
    return entry;
}

// ON ERROR: the handler's code address (the immediate names its block).
zrv_status select_on_error(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    const char* name = zrv_ir_opcode_entry_name(instr->opcode);
    const zrv_rt_entry* entry = defined_entry(ctx, zrv_sv(name));
    if (entry == nullptr)
        return ZRV_STATUS_CODEGEN_ERROR;
    if (entry->param_count != 1)
        return zrv_cg_fail(ctx->codegen, "%s takes %u words, not a handler address", name, entry->param_count);
    ZRV_TRY(label_address_to_eax(block, static_cast<uint32_t>(instr->immediate)));
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_PUSH, zrv_cg_reg32(ZRV_REG_EAX)));
    ZRV_TRY(zrv_cg_emit_call_symbol(block, zrv_sv(name)));
    ZRV_TRY(zrv_cg_emit_call_cleanup(block, 4));
    return zrv_cg_store_eax_result(ctx, block, instr);
}

// TRY: the registration record's address (the operand), then the catch and the block after the
// TRY (the immediate's halves) as code addresses.
zrv_status select_try_enter(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    const char* name = zrv_ir_opcode_entry_name(instr->opcode);
    const zrv_rt_entry* entry = defined_entry(ctx, zrv_sv(name));
    if (entry == nullptr)
        return ZRV_STATUS_CODEGEN_ERROR;
    if (entry->param_count != 3 || zrv_cg_operand_count(instr) != 1)
        return zrv_cg_fail(ctx->codegen, "%s takes a record and two code addresses", name);
    uint64_t targets = static_cast<uint64_t>(instr->immediate);
    ZRV_TRY(label_address_to_eax(block, static_cast<uint32_t>(targets & 0xFFFFFFFFu)));
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_PUSH, zrv_cg_reg32(ZRV_REG_EAX)));
    ZRV_TRY(label_address_to_eax(block, static_cast<uint32_t>(targets >> 32)));
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_PUSH, zrv_cg_reg32(ZRV_REG_EAX)));
    const zrv_ir_operand* record = zrv_cg_operand(instr, 0);
    ZRV_TRY(zrv_cg_emit_push_value(ctx, block, record->value, record->type));
    ZRV_TRY(zrv_cg_emit_call_symbol(block, zrv_sv(name)));
    return zrv_cg_emit_call_cleanup(block, 12);
}

// A new object starts with the default method table.
zrv_status select_obj_new(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    zrv_ir_instruction call = *instr;
    call.result = 0;
    ZRV_TRY(zrv_cg_emit_runtime_call(ctx, block, &call, zrv_sv("__ziva32_obj_new"), 0));
    zrv_machine_operand table{};
    ZRV_TRY(zrv_cg_op_symbol_copy(zrv_sv("__ziva32_default_vtable"), 32, &table));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, zrv_cg_op_mem(ZRV_REG_EAX, 0, 32), table));
    return zrv_cg_store_eax_result(ctx, block, instr);
}

// Opcodes whose words come from the immediate in a layout of their own; none of their entries
// is defined by the runtime yet, so they are refused with the entry's name.
bool takes_immediate_words(uint32_t opcode) {
    switch (opcode) {
    case ZRV_IR_OP_FILE_OPEN:
    case ZRV_IR_OP_FILE_CLOSE:
    case ZRV_IR_OP_FILE_LOCK:
    case ZRV_IR_OP_FILE_UNLOCK:
        return true;
    default:
        return false;
    }
}

}  // namespace

zrv_status zrv_cg_emit_runtime_call(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                    const zrv_ir_instruction* instr, zrv_string_view name, size_t first_operand) {
    const zrv_rt_entry* entry = defined_entry(ctx, name);
    if (entry == nullptr)
        return ZRV_STATUS_CODEGEN_ERROR;
    size_t count = zrv_cg_operand_count(instr);
    size_t arguments = count > first_operand ? count - first_operand : 0;
    if (arguments != entry->param_count)
        return zrv_cg_fail(ctx->codegen, "%s takes %u arguments but is given %zu", entry->name, entry->param_count,
                           arguments);
    uint32_t bytes = 0;
    for (size_t i = count; i > first_operand; --i) {
        const zrv_ir_operand* operand = zrv_cg_operand(instr, i - 1);
        if (entry->params[i - 1 - first_operand] == ZRV_RT_REAL) {
            ZRV_TRY(zrv_cg_push_real_argument(ctx, block, operand->value));
            bytes += 12;
        } else {
            if (zrv_cg_is_float(ctx, operand->type))
                return zrv_cg_fail(ctx->codegen, "%s is given a floating value for a word", entry->name);
            ZRV_TRY(zrv_cg_emit_push_value(ctx, block, operand->value, operand->type));
            bytes += 4;
        }
    }
    ZRV_TRY(zrv_cg_emit_call_symbol(block, zrv_sv(entry->name)));
    ZRV_TRY(zrv_cg_emit_call_cleanup(block, bytes));
    if (entry->result == ZRV_RT_REAL) {
        bool discarded = instr->result == 0 || instr->result == UINT32_MAX;
        if (discarded)
            return zrv_cg_emit1(block, ZRV_MOP_FSTP, zrv_cg_op_reg(ZRV_REG_ST0, 0));
        return zrv_cg_store_result_from_st0(ctx, block, instr->result, instr->type);
    }
    return zrv_cg_store_eax_result(ctx, block, instr);
}

zrv_status zrv_cg_select_builtin(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    uint32_t opcode = instr->opcode;
    const char* name = zrv_ir_opcode_entry_name(opcode);
    if (name == nullptr)
        return ZRV_STATUS_FALSE;
    // A bound lowering computed at compile time travels in the immediate.
    if (opcode == ZRV_IR_OP_LBOUND || opcode == ZRV_IR_OP_UBOUND)
        return zrv_cg_set_imm_loc(ctx, instr->result, instr->type, instr->immediate);
    if (opcode == ZRV_IR_OP_ON_ERROR)
        return select_on_error(ctx, block, instr);
    if (opcode == ZRV_IR_OP_OBJ_NEW)
        return select_obj_new(ctx, block, instr);
    if (opcode == ZRV_IR_OP_TRY_ENTER)
        return select_try_enter(ctx, block, instr);
    if (takes_immediate_words(opcode)) {
        if (defined_entry(ctx, zrv_sv(name)) == nullptr)
            return ZRV_STATUS_CODEGEN_ERROR;
        return zrv_cg_fail(ctx->codegen, "%s is not supported yet", name);
    }
    return zrv_cg_emit_runtime_call(ctx, block, instr, zrv_sv(name), 0);
}
