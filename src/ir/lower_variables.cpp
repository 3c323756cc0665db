// The variable map: what a name of the program stands for in the procedure being lowered, and
// the types of variables as their declarations wrote them. Names compare without regard to case;
// symbols keep the declaration's spelling.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Ids marked as side ids index side_nodes, all others index nodes; the type table must be handed
// the matching pool.
const zrv_buffer* pool_of(const zrv_lowering* ctx, zrv_node_id id) {
    return zrv_ast_is_side_id(id) ? &ctx->ast->side_nodes : &ctx->ast->nodes;
}

// Type of a name from its suffix; LONG when it has none (an unwritten type is a 32-bit integer).
zrv_type_id suffix_type(zrv_string_view name) {
    if (name.length == 0)
        return ZRV_TYPE_ID_LONG;
    switch (name.data[name.length - 1]) {
    case '$':
        return ZRV_TYPE_ID_STRING;
    case '%':
        return ZRV_TYPE_ID_INTEGER;
    case '&':
        // A double "&&" suffix means QUAD and a single '&' means LONG: "n&&" is QUAD, "n&" is
        // LONG.
        return name.length >= 2 && name.data[name.length - 2] == '&' ? ZRV_TYPE_ID_QUAD : ZRV_TYPE_ID_LONG;
    case '!':
        return ZRV_TYPE_ID_SINGLE;
    case '#':
        return ZRV_TYPE_ID_DOUBLE;
    case '@':
        // "@@" names the extended currency type, which no variable can hold yet.
        return name.length >= 2 && name.data[name.length - 2] == '@' ? ZRV_TYPE_ID_CURRENCYX : ZRV_TYPE_ID_EXTENDED;
    case '?':
        return ZRV_TYPE_ID_BYTE;
    default:
        return ZRV_TYPE_ID_LONG;
    }
}

// Follows ARRAY wrappers down to the element type, setting is_array on the way. A pointer is
// stored as DWORD. A named type must exist in the type table, and a builtin is interned from the
// pool that owns the node. NOT_FOUND means no written type, and the caller then falls back on the
// suffix.
zrv_status written_type(zrv_lowering* ctx, zrv_node_id type_node, const zrv_source_span* span, zrv_type_id* out,
                        uint8_t* is_array) {
    const zrv_ast_node* node = lower_node(ctx, type_node);
    if (node == nullptr || node->kind != ZRV_AST_TYPE_REF)
        return ZRV_STATUS_NOT_FOUND;
    const zrv_ast_type_ref& ref = *node->as.type_ref;
    switch (ref.type_kind) {
    case ZRV_AST_TYPE_ARRAY:
        *is_array = 1;
        return written_type(ctx, ref.target, span, out, is_array);
    case ZRV_AST_TYPE_POINTER:
        *out = ZRV_TYPE_ID_DWORD;  // an address held as a 32-bit word
        return ZRV_STATUS_OK;
    case ZRV_AST_TYPE_NAMED:
        *out = zrv_type_table_find(ctx->types, ref.name, true);
        if (*out == ZRV_TYPE_ID_UNKNOWN)
            return lower_error_at(ctx, span, ZRV_SEM_ERR_UNKNOWN_TYPE, "unknown type name '%.*s'",
                                  static_cast<int>(ref.name.length), ref.name.data);
        return ZRV_STATUS_OK;
    case ZRV_AST_TYPE_BUILTIN:
        return zrv_type_table_intern_ast_type(ctx->types, pool_of(ctx, type_node), type_node, out);
    default:
        return lower_error_at(ctx, span, ZRV_SEM_ERR_UNSUPPORTED, "fixed-length strings are not supported yet");
    }
}

}  // namespace

// Four kinds count as strings: STRING, WSTRING, ASCIZ and FIELD_STRING. An unknown type id is not
// a string.
bool lower_type_is_string(const zrv_lowering* ctx, uint32_t type_id) {
    const zrv_type_record* record = zrv_type_table_get(ctx->types, type_id);
    if (record == nullptr)
        return false;
    return record->type_kind == ZRV_TYPE_KIND_STRING || record->type_kind == ZRV_TYPE_KIND_WSTRING ||
           record->type_kind == ZRV_TYPE_KIND_ASCIZ || record->type_kind == ZRV_TYPE_KIND_FIELD_STRING;
}

bool lower_type_is_float(const zrv_lowering* ctx, uint32_t type_id) {
    const zrv_type_record* record = zrv_type_table_get(ctx->types, type_id);
    return record != nullptr && (record->type_kind == ZRV_TYPE_KIND_SINGLE || record->type_kind == ZRV_TYPE_KIND_DOUBLE ||
                                 record->type_kind == ZRV_TYPE_KIND_EXTENDED);
}

// Starts from the suffix type and lets a written type replace it. The QUAD, CURRENCY, CURRENCYX,
// VARIANT and GUID kinds are then rejected. Element size is 4 unless the type is a float, which
// uses its own size, or a TYPE/UNION record, whose size is rounded up to a multiple of 4: 10
// becomes 12, 12 stays 12.
zrv_status lower_resolve_var_type(zrv_lowering* ctx, zrv_node_id type_node, zrv_string_view name, uint8_t is_array,
                                  const zrv_source_span* span, lower_var_type* out) {
    *out = lower_var_type{};
    out->is_array = is_array;
    zrv_type_id type = suffix_type(name);
    if (type_node != ZRV_NODE_NONE) {
        zrv_status status = written_type(ctx, type_node, span, &type, &out->is_array);
        if (status != ZRV_STATUS_OK && status != ZRV_STATUS_NOT_FOUND)
            return status;
        if (status == ZRV_STATUS_NOT_FOUND)
            type = suffix_type(name);
    }
    const zrv_type_record* record = zrv_type_table_get(ctx->types, type);
    if (record != nullptr && (record->type_kind == ZRV_TYPE_KIND_QUAD || record->type_kind == ZRV_TYPE_KIND_CURRENCY ||
                              record->type_kind == ZRV_TYPE_KIND_CURRENCYX || record->type_kind == ZRV_TYPE_KIND_VARIANT ||
                              record->type_kind == ZRV_TYPE_KIND_GUID))
        return lower_error_at(ctx, span, ZRV_SEM_ERR_UNSUPPORTED, "'%.*s': variables of type %.*s are not supported yet",
                              static_cast<int>(name.length), name.data, static_cast<int>(record->name.length),
                              record->name.data);
    out->type_id = type;
    out->is_string = lower_type_is_string(ctx, type) ? 1 : 0;
    out->element_size = 4;
    if (lower_type_is_float(ctx, type)) {
        // record is not null here, because lower_type_is_float only returns true for a type it
        // found in the table. Using a float also marks the state as needing float support.
        out->element_size = record->size;  // 4, 8 or 10 bytes
        ctx->state->uses_floats = 1;
    }
    if (record != nullptr && (record->type_kind == ZRV_TYPE_KIND_TYPE || record->type_kind == ZRV_TYPE_KIND_UNION)) {
        out->is_record = 1;
        out->element_size = (record->size + 3u) & ~3u;
    }
    return ZRV_STATUS_OK;
}

// Locals come first and the last match wins, so a local added later hides an earlier one of the
// same name. Module variables are searched only when no local matches, and there the first match
// wins.
const lower_var* lower_find_var(const zrv_lowering* ctx, zrv_string_view name) {
    zrv_lowering_state* state = ctx->state;
    if (const lower_var* local = lower_index_find_last(&state->local_index, state->locals, name,
                                           [](const lower_var& var) { return var.name; }))
        return local;
    return lower_index_find_first(&state->module_var_index, state->module_vars, name,
                      [](const lower_var& var) { return var.name; });
}

// Compares with zrv_string_view_equals, an exact comparison of the symbol. An empty symbol, or a
// globals buffer that does not hold globals, gives false.
bool lower_global_exists(zrv_lowering* ctx, zrv_string_view symbol) {
    const zrv_buffer* globals = &ctx->builder->module->globals;
    if (symbol.length == 0 || !zrv_buffer_holds<zrv_ir_global>(globals))
        return false;
    auto name_at = [&](size_t i) { return zrv_sv(zrv_buffer_at<zrv_ir_global>(globals, i)->name); };
    return lower_index_find(&ctx->state->global_index, globals->count, symbol, name_at, zrv_string_view_equals,
                            false) != SIZE_MAX;
}

// Tries the name as written first, then compares with type suffixes stripped on both sides, so
// "Worker" can find a procedure declared as "Worker&".
const lower_proc* lower_find_proc(const zrv_lowering* ctx, zrv_string_view name) {
    zrv_lowering_state* state = ctx->state;
    if (const lower_proc* proc =
            lower_index_find_first(&state->proc_index, state->procs, name, [](const lower_proc& proc) { return proc.name; }))
        return proc;
    return lower_index_find_first(&state->proc_plain_index, state->procs, lower_name_without_suffix(name),
                      [](const lower_proc& proc) { return lower_name_without_suffix(proc.name); });
}

// Only the global scope is searched, and a symbol found there that is not a constant gives
// nullptr. A missing symbol table also gives nullptr.
const zrv_symbol* lower_find_constant(const zrv_lowering* ctx, zrv_string_view name) {
    if (ctx->symbols == nullptr)
        return nullptr;
    uint32_t id = zrv_symbol_table_lookup(ctx->symbols, ctx->symbols->global_scope, name, true);
    const zrv_symbol* symbol = zrv_symbol_table_get(ctx->symbols, id);
    return symbol != nullptr && symbol->symbol_kind == ZRV_SYMBOL_CONSTANT ? symbol : nullptr;
}

// Writes 32-bit zeros at offset 0 and then at every 4 bytes while the offset is below size,
// reusing one zero constant. Size 12 stores at 0, 4 and 8; any size of 4 or less stores only at 0.
zrv_status lower_zero_slot(zrv_lowering* ctx, uint32_t slot, uint32_t size) {
    uint32_t zero = 0;
    ZRV_TRY(lower_const(ctx, 0, &zero));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false, {{zero, ZRV_IR_TYPE_I32}, {slot, ZRV_IR_TYPE_PTR}},
                       nullptr));
    for (uint32_t offset = 4; offset < size; offset += 4) {
        uint32_t address = 0;
        uint32_t delta = 0;
        ZRV_TRY(lower_const(ctx, offset, &delta));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_GEP, ZRV_IR_TYPE_PTR, true, {{slot, ZRV_IR_TYPE_PTR}, {delta, ZRV_IR_TYPE_I32}},
                           &address));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false,
                           {{zero, ZRV_IR_TYPE_I32}, {address, ZRV_IR_TYPE_PTR}}, nullptr));
    }
    return ZRV_STATUS_OK;
}

// The slot is named after the variable, and the ALLOCA immediate carries the size only when it is
// larger than 4 (0 otherwise). The slot is zeroed, then the variable is appended to locals, where
// lower_find_var's last-match rule lets it hide earlier locals of the same name.
zrv_status lower_add_local(zrv_lowering* ctx, zrv_string_view name, const lower_var_type* type, uint32_t* out_slot) {
    uint32_t size = lower_var_storage_size(type);
    uint32_t slot = 0;
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, &slot, name, size > 4 ? size : 0));
    ZRV_TRY(lower_zero_slot(ctx, slot, size));
    lower_var var{};
    var.name = name;
    var.kind = LOWER_VAR_SLOT;
    var.slot = slot;
    var.type = *type;
    ctx->state->locals.push_back(var);
    if (out_slot != nullptr)
        *out_slot = slot;
    return ZRV_STATUS_OK;
}
