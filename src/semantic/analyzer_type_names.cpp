// Written type names: a name that no TYPE, UNION or ENUM declares is an error, and so is a name
// used before the declaration that gives it (declarations are entered in source order, so the
// type is not known yet where it is used).
#include "semantic/analyzer_internal.h"

namespace {

int length_of(zrv_string_view name) { return static_cast<int>(name.length); }

bool declares_type(const zrv_ast_node& node, zrv_string_view name) {
    if (node.kind == ZRV_AST_AGGREGATE_DECL)
        return zrv_symbol_name_matches(node.as.aggregate_decl->name, name, true);
    if (node.kind == ZRV_AST_ENUM_DECL)
        return zrv_symbol_name_matches(node.as.enum_decl->name, name, true);
    return false;
}

// Whether the module declares that type somewhere, only not yet entered into the table. Asked only
// once a name is missing, so a scan of the tree costs nothing on correct programs.
bool declared_in_module(const zrv_analyzer* analyzer, zrv_string_view name) {
    const zrv_buffer* nodes = analyzer->nodes;
    if (!zrv_buffer_holds<zrv_ast_node>(nodes))
        return false;
    for (size_t i = 0; i < nodes->count; ++i) {
        if (declares_type(*zrv_buffer_at<zrv_ast_node>(nodes, i), name))
            return true;
    }
    return false;
}

// A pointer is 32 bits whatever it points at, so it may name a type declared later (or the TYPE
// being declared, as a linked list's node does).
zrv_status check_named(zrv_analyzer* analyzer, const zrv_ast_node* node, bool through_pointer,
                       bool* declared_later) {
    zrv_string_view name = node->as.type_ref->name;
    if (zrv_analyzer_find_named_type(analyzer, node->id) != ZRV_TYPE_ID_UNKNOWN)
        return ZRV_STATUS_OK;
    if (declared_in_module(analyzer, name)) {
        if (through_pointer)
            return ZRV_STATUS_OK;
        if (declared_later != nullptr)
            *declared_later = true;
        return zrv_analyzer_error(analyzer, node->id, ZRV_SEM_ERR_TYPE_NOT_DECLARED_YET,
                                  "type '%.*s' is used before its declaration", length_of(name), name.data);
    }
    return zrv_analyzer_error(analyzer, node->id, ZRV_SEM_ERR_UNKNOWN_TYPE, "unknown type name '%.*s'",
                              length_of(name), name.data);
}

// A user type (TYPE, UNION, ENUM) whose name matches ignoring case; the built-in records are not
// searched, their names label the table and are not names a program writes.
zrv_type_id find_user_type_ignoring_case(const zrv_type_table* types, zrv_string_view name) {
    for (zrv_type_id id = ZRV_TYPE_ID_FIRST_USER;; ++id) {
        const zrv_type_record* record = zrv_type_table_get(types, id);
        if (record == nullptr)
            return ZRV_TYPE_ID_UNKNOWN;
        if (zrv_symbol_name_matches(record->name, name, true))
            return id;
    }
}

// The type_ref a written type ends in, past pointers, arrays and fixed-length strings.
zrv_node_id innermost_type(const zrv_analyzer* analyzer, zrv_node_id type_node) {
    for (int depth = 0; depth < 64; ++depth) {
        const zrv_ast_node* node = zrv_analyzer_node(analyzer, type_node);
        if (node == nullptr || node->kind != ZRV_AST_TYPE_REF)
            return type_node;
        uint32_t kind = node->as.type_ref->type_kind;
        if (kind != ZRV_AST_TYPE_POINTER && kind != ZRV_AST_TYPE_ARRAY && kind != ZRV_AST_TYPE_FIXED_STRING)
            return type_node;
        type_node = node->as.type_ref->target;
    }
    return type_node;
}

}  // namespace

bool zrv_analyzer_same_written_type(const zrv_analyzer* analyzer, zrv_node_id a, zrv_node_id b) {
    return innermost_type(analyzer, a) == innermost_type(analyzer, b);
}

zrv_status zrv_analyzer_check_type_names(zrv_analyzer* analyzer, zrv_node_id type_node, bool* declared_later) {
    // Pointers, arrays and fixed-length strings are followed to the type they are made of.
    bool through_pointer = false;
    for (int depth = 0; type_node != ZRV_NODE_NONE && depth < 64; ++depth) {
        const zrv_ast_node* node = zrv_analyzer_node(analyzer, type_node);
        if (node == nullptr || node->kind != ZRV_AST_TYPE_REF)
            return ZRV_STATUS_OK;  // malformed references are the resolver's concern
        const zrv_ast_type_ref& ref = *node->as.type_ref;
        if (ref.type_kind == ZRV_AST_TYPE_NAMED)
            return check_named(analyzer, node, through_pointer, declared_later);
        if (ref.type_kind != ZRV_AST_TYPE_POINTER && ref.type_kind != ZRV_AST_TYPE_ARRAY &&
            ref.type_kind != ZRV_AST_TYPE_FIXED_STRING)
            return ZRV_STATUS_OK;
        through_pointer = through_pointer || ref.type_kind == ZRV_AST_TYPE_POINTER;
        type_node = ref.target;
    }
    return ZRV_STATUS_OK;
}

zrv_type_id zrv_analyzer_find_named_type(const zrv_analyzer* analyzer, zrv_node_id type_node) {
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, type_node);
    if (node == nullptr || node->kind != ZRV_AST_TYPE_REF || node->as.type_ref->type_kind != ZRV_AST_TYPE_NAMED)
        return ZRV_TYPE_ID_UNKNOWN;
    zrv_type_id id = ZRV_TYPE_ID_UNKNOWN;
    if (zrv_type_table_intern_ast_type(analyzer->types, zrv_analyzer_pool_of(analyzer, type_node), type_node, &id) ==
        ZRV_STATUS_OK)
        return id;
    return find_user_type_ignoring_case(analyzer->types, node->as.type_ref->name);
}
