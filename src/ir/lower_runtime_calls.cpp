// Calls of the runtime's entries by their own names (__ziva32_...), as expressions: each
// argument is lowered as the entry's parameter kind, and the entry must exist with exactly that
// many parameters. Tests and low-level programs read runtime figures this way.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"
#include "semantic/builtin_names.h"

zrv_status lower_runtime_entry_call(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                                    lower_value* out, bool* handled) {
    *handled = false;
    const zrv_rt_entry* entry = zrv_builtin_name_is_runtime_entry(name) ? zrv_runtime_entry_find(name) : nullptr;
    if (entry == nullptr)
        return ZRV_STATUS_OK;
    *handled = true;
    // Its arguments are lowered as one word each, which a floating value is not.
    if (zrv_runtime_entry_has_real(*entry))
        return lower_not_available(ctx, node, name);
    size_t count = args != nullptr ? args->count : 0;
    if (count != entry->param_count)
        return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "%s takes %u arguments", entry->name,
                           static_cast<unsigned>(entry->param_count));
    zrv_ir_operand operands[ZRV_RT_MAX_PARAMS] = {};
    for (size_t i = 0; i < count; ++i) {
        zrv_node_id arg = *zrv_buffer_at<zrv_node_id>(args, i);
        bool text = entry->params[i] == ZRV_RT_STR;
        ZRV_TRY(text ? lower_string(ctx, arg, &operands[i].value) : lower_number(ctx, arg, &operands[i].value));
        operands[i].type = text || entry->params[i] == ZRV_RT_ADDR ? ZRV_IR_TYPE_PTR : ZRV_IR_TYPE_I32;
    }
    bool has_result = entry->result != ZRV_RT_NONE;
    zrv_ir_instruction* call = zrv_ir_emit_instr(ctx->builder, ZRV_IR_OP_CALL,
                                                 entry->result == ZRV_RT_STR ? ZRV_IR_TYPE_PTR
                                                 : has_result               ? ZRV_IR_TYPE_I32
                                                                            : ZRV_IR_TYPE_VOID,
                                                 has_result);
    if (call == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    call->symbol = zrv_sv(entry->name);
    for (size_t i = 0; i < count; ++i)
        ZRV_TRY(zrv_ir_instruction_add_operand(call, operands[i].value, operands[i].type));
    out->id = has_result ? call->result : 0;
    out->is_string = entry->result == ZRV_RT_STR;
    ZRV_TRY(lower_release_operands(ctx, operands, count));
    if (out->is_string)
        lower_note_fresh_string(ctx, out->id);
    return ZRV_STATUS_OK;
}
