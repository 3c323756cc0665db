// Places: the address of whatever a statement stores into or reads from by address. One helper
// serves every store (assignment, INPUT, READ, INCR, SWAP, FOR counters, VARPTR, BYREF arguments).
#include <cstring>

#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Shared error for any expression that does not name a storable variable.
zrv_status not_assignable(zrv_lowering* ctx, zrv_node_id node) {
    return lower_error(ctx, node, ZRV_SEM_ERR_NOT_ASSIGNABLE, "this expression is not a variable that can be assigned");
}

// Offsets one place by a member of its record type.
zrv_status member_place(zrv_lowering* ctx, zrv_node_id node, lower_place* place, zrv_string_view member) {
    // The record is looked up before the flags are checked, and a null record is rejected with the
    // same error as a non-record.
    const zrv_type_record* record = zrv_type_table_get(ctx->types, place->type.type_id);
    // An array of records has no single record to offset, so it is rejected here.
    if (!place->type.is_record || place->type.is_array || record == nullptr)
        return lower_error(ctx, node, ZRV_SEM_ERR_NOT_ASSIGNABLE, "'%.*s' is not a member of a TYPE variable",
                           static_cast<int>(member.length), member.data);
    const zrv_type_member* field = zrv_type_record_find_member(record, member);
    if (field == nullptr)
        return lower_error(ctx, node, ZRV_SEM_ERR_NOT_ASSIGNABLE, "type %.*s has no member '%.*s'",
                           static_cast<int>(record->name.length), record->name.data, static_cast<int>(member.length),
                           member.data);
    lower_var_type type{};
    // Starts from the type resolved for an empty name, with no node or span, then overrides the
    // type id and flags with the member's own.
    ZRV_TRY(lower_resolve_var_type(ctx, ZRV_NODE_NONE, zrv_sv(""), 0, nullptr, &type));
    type.type_id = field->type_id;
    type.is_string = lower_type_is_string(ctx, field->type_id) ? 1 : 0;
    const zrv_type_record* field_record = zrv_type_table_get(ctx->types, field->type_id);
    // A nested TYPE or UNION member stays a record place, so a further member_place call can
    // offset into it.
    if (field_record != nullptr &&
        (field_record->type_kind == ZRV_TYPE_KIND_TYPE || field_record->type_kind == ZRV_TYPE_KIND_UNION)) {
        type.is_record = 1;
        type.element_size = field->size;
    } else if (lower_type_is_float(ctx, field->type_id)) {
        type.element_size = field->size;  // SINGLE, DOUBLE or EXTENDED: 4, 8 or 10 bytes
        ctx->state->uses_floats = 1;
    } else if (field->size != 4) {
        // Every scalar is one 32-bit word; a narrower member would be overwritten with its neighbours.
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED,
                           "member '%.*s' has %u bytes; only 32-bit members are supported yet",
                           static_cast<int>(member.length), member.data, field->size);
    }
    uint32_t base = 0;
    // The record's base address: the slot or BYREF pointer, or a GLOBAL_ADDR emitted for a global.
    ZRV_TRY(lower_place_address(ctx, place, &base));
    uint32_t offset = 0;
    uint32_t address = 0;
    ZRV_TRY(lower_const(ctx, field->offset, &offset));
    // Adds the member's byte offset to the base; a member at offset 8 of a record at p is stored
    // at p + 8.
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_GEP, ZRV_IR_TYPE_PTR, true, {{base, ZRV_IR_TYPE_PTR}, {offset, ZRV_IR_TYPE_I32}},
                       &address));
    *place = lower_place{address, {}, type};
    return ZRV_STATUS_OK;
}

// A dotted name: the variable, then each member in turn.
zrv_status dotted_place(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, lower_place* out) {
    // The only caller checks that a dot exists, so dot is not null here.
    const char* dot = static_cast<const char*>(std::memchr(name.data, '.', name.length));
    zrv_string_view head = zrv_sv(name.data, static_cast<uint64_t>(dot - name.data));
    // The part before the first dot must be a variable that is not a constant.
    const lower_var* var = lower_find_var(ctx, head);
    if (var == nullptr || var->kind == LOWER_VAR_CONST)
        return not_assignable(ctx, node);
    ZRV_TRY(lower_place_of_var(ctx, var, out));
    zrv_string_view rest = zrv_sv(dot + 1, name.length - head.length - 1);
    // Applies each member between dots in turn: "a.b.c" resolves variable a, then member b, then
    // member c of b.
    while (rest.length != 0) {
        const char* next = static_cast<const char*>(std::memchr(rest.data, '.', rest.length));
        uint64_t length = next != nullptr ? static_cast<uint64_t>(next - rest.data) : rest.length;
        ZRV_TRY(member_place(ctx, node, out, zrv_sv(rest.data, length)));
        // The last segment empties rest, which ends the loop.
        rest = next != nullptr ? zrv_sv(next + 1, rest.length - length - 1) : zrv_sv("");
    }
    return ZRV_STATUS_OK;
}

}  // namespace

// Builds a place from a variable's storage kind. Exactly one of address and symbol is set, and the
// type is copied from the variable.
zrv_status lower_place_of_var(zrv_lowering* ctx, const lower_var* var, lower_place* out) {
    *out = lower_place{};
    out->type = var->type;
    switch (var->kind) {
    case LOWER_VAR_SLOT:
        out->address = var->slot;
        return ZRV_STATUS_OK;
    case LOWER_VAR_GLOBAL:
        // A global keeps address 0, so its address is produced later by lower_place_address.
        out->symbol = var->symbol;
        return ZRV_STATUS_OK;
    case LOWER_VAR_BYREF:
        // A BYREF slot holds a pointer to the caller's variable, and loading it gives the address
        // to use.
        return lower_emit(ctx, ZRV_IR_OP_LOAD, ZRV_IR_TYPE_PTR, true, {{var->slot, ZRV_IR_TYPE_PTR}}, &out->address);
    default:
        // Constants and every other kind have no place.
        return ZRV_STATUS_INVALID_ARGUMENT;
    }
}

zrv_status lower_place_address(zrv_lowering* ctx, const lower_place* place, uint32_t* out) {
    // A nonzero address is used as it is; 0 marks a place named by a global symbol.
    if (place->address != 0) {
        *out = place->address;
        return ZRV_STATUS_OK;
    }
    // Each call emits its own GLOBAL_ADDR, and the result is not cached in the place.
    return lower_emit(ctx, ZRV_IR_OP_GLOBAL_ADDR, ZRV_IR_TYPE_PTR, true, {}, out, place->symbol);
}

zrv_status lower_load_place(zrv_lowering* ctx, const lower_place* place, uint32_t* out) {
    uint32_t address = 0;
    ZRV_TRY(lower_place_address(ctx, place, &address));
    uint32_t type = lower_var_ir_type(ctx, &place->type);
    return lower_emit(ctx, ZRV_IR_OP_LOAD, type, true, {{address, ZRV_IR_TYPE_PTR}}, out);
}

zrv_status lower_store_place(zrv_lowering* ctx, const lower_place* place, uint32_t value) {
    uint32_t type = lower_var_ir_type(ctx, &place->type);
    // A number is stored as the place's type: rounded into an integer, widened into a float.
    if (type != ZRV_IR_TYPE_PTR)
        ZRV_TRY(lower_convert(ctx, value, type, &value));
    // A global is stored by its symbol, with no address operand.
    if (place->address == 0)
        return lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false, {{value, type}}, nullptr, place->symbol);
    // The STORE op carries I32 as its own type, while the operand carries the place's type.
    return lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false, {{value, type}, {place->address, ZRV_IR_TYPE_PTR}},
                      nullptr);
}

zrv_status lower_place_of(zrv_lowering* ctx, zrv_node_id id, lower_place* out) {
    const zrv_ast_node* node = lower_node(ctx, id);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (node->kind == ZRV_AST_IDENTIFIER_EXPR) {
        zrv_string_view name = node->as.identifier_expr.name;
        const lower_var* var = lower_find_var(ctx, name);
        // A known, non-constant variable takes precedence over reading the name as a dotted path.
        if (var != nullptr && var->kind != LOWER_VAR_CONST)
            return lower_place_of_var(ctx, var, out);
        // An unknown name that contains a dot is read as a variable followed by members.
        if (var == nullptr && std::memchr(name.data, '.', name.length) != nullptr)
            return dotted_place(ctx, id, name, out);
        return not_assignable(ctx, id);
    }
    if (node->kind == ZRV_AST_MEMBER_EXPR) {
        // The object's place is resolved recursively, then offset by the member.
        ZRV_TRY(lower_place_of(ctx, node->as.member_expr.object, out));
        return member_place(ctx, id, out, lower_node(ctx, id)->as.member_expr.member);
    }
    if (node->kind == ZRV_AST_CALL_EXPR) {
        const zrv_ast_node* callee = lower_node(ctx, node->as.call_expr.callee);
        if (callee == nullptr || callee->kind != ZRV_AST_IDENTIFIER_EXPR)
            return not_assignable(ctx, id);
        const lower_var* var = lower_find_var(ctx, callee->as.identifier_expr.name);
        // Only an array variable may be indexed, so a call to a function is not assignable.
        if (var == nullptr || !var->type.is_array)
            return not_assignable(ctx, id);
        if (node->as.call_expr.args.count != 1)
            return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "arrays with more than one dimension are not supported yet");
        // The single index becomes the element's address through lower_element_address.
        return lower_element_address(ctx, id, var, *zrv_buffer_at<zrv_node_id>(&node->as.call_expr.args, 0), out);
    }
    return not_assignable(ctx, id);
}
