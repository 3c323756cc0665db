// DATA, READ and RESTORE. The entry procedure starts by handing every DATA item of the module,
// in source order, to the runtime's store; READ takes the next item; RESTORE label restarts at
// the first item after the label.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Turns one DATA token into an IR value and reports its type: integers as I32, reals with the type
// of the lowered literal, quoted strings as their string value, and any other token as its raw
// text.
zrv_status data_item_value(zrv_lowering* ctx, zrv_node_id statement, const zrv_token& item, uint32_t* out,
                           uint32_t* type) {
    *type = ZRV_IR_TYPE_I32;
    switch (item.kind) {
    case ZRV_TOK_INTEGER_LITERAL:
        // The literal keeps only its low 32 bits as a signed value: 4294967295 becomes -1.
        return lower_const(ctx, static_cast<int32_t>(static_cast<uint32_t>(item.value.integer)), out);
    case ZRV_TOK_REAL_LITERAL: {
        lower_value value{};
        ZRV_TRY(lower_real_literal(ctx, statement, zrv_ast_literal_of(item), &value));
        *out = value.id;
        *type = lower_value_type(ctx, value.id);
        return ZRV_STATUS_OK;
    }
    case ZRV_TOK_STRING_LITERAL:
    case ZRV_TOK_WSTRING_LITERAL:
        *type = ZRV_IR_TYPE_PTR;
        return lower_string_const(ctx, item.value.string, out);
    default:
        // An unquoted word is text.
        *type = ZRV_IR_TYPE_PTR;
        return lower_string_const(ctx, item.text, out);
    }
}

zrv_status read_into(zrv_lowering* ctx, const lower_place& place) {
    uint32_t value = 0;
    // A floating variable uses the real read entry; strings and integers both use the plain one.
    bool real = lower_ir_type_is_float(lower_var_ir_type(ctx, &place.type));
    ZRV_TRY(lower_runtime_call(ctx, real ? "__ziva32_data_read_real" : "__ziva32_data_read", {}, &value));
    return lower_store_place(ctx, &place, value);
}

}  // namespace

zrv_status lower_data_prologue(zrv_lowering* ctx) {
    // Items reach the store in the order of the recorded DATA statements, each statement's items
    // first to last, with real items going to the real add entry.
    for (zrv_node_id statement : ctx->state->data_statements) {
        const zrv_buffer items = lower_node(ctx, statement)->as.data_stmt.items;
        for (size_t i = 0; i < items.count; ++i) {
            uint32_t value = 0, type = 0, ignored = 0;
            ZRV_TRY(data_item_value(ctx, statement, *zrv_buffer_at<zrv_token>(&items, i), &value, &type));
            bool real = lower_ir_type_is_float(type);
            ZRV_TRY(lower_runtime_call(ctx, real ? "__ziva32_data_add_real" : "__ziva32_data_add", {{value, type}},
                                       &ignored));
        }
    }
    return ZRV_STATUS_OK;
}

zrv_status lower_data_read_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_read_stmt stmt = lower_node(ctx, id)->as.read_stmt;
    lower_place place{};
    // READ's target is either a lowered place expression or, when none is given, a variable looked
    // up by name.
    if (stmt.target != ZRV_NODE_NONE) {
        ZRV_TRY(lower_place_of(ctx, stmt.target, &place));
    } else {
        const lower_var* var = lower_find_var(ctx, stmt.variable);
        if (var == nullptr || var->kind == LOWER_VAR_CONST)
            return lower_error(ctx, id, ZRV_SEM_ERR_NOT_ASSIGNABLE, "READ needs a variable");
        ZRV_TRY(lower_place_of_var(ctx, var, &place));
    }
    // Arrays and records are rejected; only one number or string is read at a time.
    if (place.type.is_array || place.type.is_record)
        return lower_error(ctx, id, ZRV_SEM_ERR_NOT_ASSIGNABLE, "READ needs a number or string variable");
    return read_into(ctx, place);
}

zrv_status lower_restore_stmt(zrv_lowering* ctx, zrv_node_id id) {
    zrv_string_view label = lower_node(ctx, id)->as.restore_stmt.label;
    // The store always restarts at its first item; without a label nothing more is done.
    ZRV_TRY(lower_runtime_call(ctx, "__ziva32_data_restore", {}, nullptr));
    if (label.length == 0)
        return ZRV_STATUS_OK;
    // Only labels of the current procedure match, and the first matching entry is used.
    for (const lower_data_label& entry : ctx->state->data_labels) {
        if (entry.procedure != ctx->state->procedure || !lower_names_equal(entry.name, label))
            continue;
        // The store can only restart at the first item: the items before the label are read past.
        for (uint32_t i = 0; i < entry.first_item; ++i) {
            uint32_t ignored = 0;
            ZRV_TRY(lower_runtime_call(ctx, "__ziva32_data_read", {}, &ignored));
        }
        return ZRV_STATUS_OK;
    }
    return lower_error(ctx, id, ZRV_SEM_ERR_UNKNOWN_LABEL, "label '%.*s' is not defined in this procedure",
                       static_cast<int>(label.length), label.data);
}
