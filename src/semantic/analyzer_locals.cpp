// Declarations inside a procedure body. The parser keeps such a declaration as a directive node
// and parses variables and constants a second time, with the module-level declaration parsers,
// into the AST's side pool (directive_decl.side_root). Their names become symbols of the
// procedure's scope, so they shadow globals of the same name and their types are known to the
// expressions that use them.
//
// DIM, LOCAL and STATIC: a declarator that wrote its own type (AS or a suffix) has that type;
// the others take the declaration's type (the first one written in the statement, or a trailing
// AS), and LONG when the statement wrote none. An array's variable has the element type.
// CONST is analysed like a constant at module level, in the procedure's scope.
#include "semantic/analyzer_internal.h"

namespace {

bool declares_locals(uint32_t storage_class) {
    return storage_class == ZRV_AST_STORAGE_DIM || storage_class == ZRV_AST_STORAGE_LOCAL ||
           storage_class == ZRV_AST_STORAGE_STATIC;
}

// The element type node of an array type, else the node itself.
zrv_node_id element_type_node(const zrv_analyzer* analyzer, zrv_node_id type_node) {
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, type_node);
    if (node != nullptr && node->kind == ZRV_AST_TYPE_REF && node->as.type_ref->type_kind == ZRV_AST_TYPE_ARRAY)
        return node->as.type_ref->target;
    return type_node;
}

// The type a written type stands for. A name that is neither built in nor declared is reported
// at the written name and taken as LONG, so that the analysis goes on and reports what follows.
zrv_status written_type(zrv_analyzer* analyzer, zrv_node_id type_node, zrv_type_id* out) {
    *out = ZRV_TYPE_ID_LONG;
    zrv_type_id type = ZRV_TYPE_ID_UNKNOWN;
    zrv_status status =
        zrv_type_table_intern_ast_type(analyzer->types, zrv_analyzer_pool_of(analyzer, type_node), type_node, &type);
    if (status == ZRV_STATUS_OK) {
        *out = type;
        return ZRV_STATUS_OK;
    }
    if (status != ZRV_STATUS_NOT_FOUND)
        return status;
    // Type names compare without regard to case.
    type = zrv_analyzer_find_named_type(analyzer, type_node);
    if (type != ZRV_TYPE_ID_UNKNOWN) {
        *out = type;
        return ZRV_STATUS_OK;
    }
    zrv_string_view name = zrv_analyzer_node(analyzer, type_node)->as.type_ref->name;
    return zrv_analyzer_error(analyzer, type_node, ZRV_SEM_ERR_UNKNOWN_TYPE, "unknown type name '%.*s'",
                              static_cast<int>(name.length), name.data);
}

// The declaration's type is the type node of its first typed declarator (or a trailing AS), so
// it is resolved once: an unknown name is reported once, not once per declarator.
struct shared_type {
    zrv_node_id node;
    zrv_type_id type;
    bool resolved;
};

zrv_status resolve_shared(zrv_analyzer* analyzer, shared_type* shared, zrv_type_id* out) {
    if (!shared->resolved) {
        ZRV_TRY(written_type(analyzer, shared->node, &shared->type));
        shared->resolved = true;
    }
    *out = shared->type;
    return ZRV_STATUS_OK;
}

zrv_status declarator_type(zrv_analyzer* analyzer, const zrv_ast_declarator& declarator, shared_type* shared,
                           zrv_type_id* out) {
    if (declarator.type == ZRV_NODE_NONE || declarator.type == shared->node)
        return resolve_shared(analyzer, shared, out);
    return written_type(analyzer, declarator.type, out);
}

zrv_status declare_variables(zrv_analyzer* analyzer, const zrv_ast_node* decl_node) {
    const zrv_ast_var_decl& decl = *decl_node->as.var_decl;
    shared_type shared{element_type_node(analyzer, decl.type), ZRV_TYPE_ID_LONG, false};
    if (decl.type_defaulted != 0)
        shared.resolved = true;  // nothing written: LONG, not the SINGLE the tree records
    const zrv_node_id id = decl_node->id;
    for (const zrv_ast_declarator& declarator : zrv_list_of<zrv_ast_declarator>(decl.declarators)) {
        zrv_type_id type = ZRV_TYPE_ID_LONG;
        ZRV_TRY(declarator_type(analyzer, declarator, &shared, &type));
        ZRV_TRY(zrv_analyze_optional_expression(analyzer, declarator.lower));
        ZRV_TRY(zrv_analyze_optional_expression(analyzer, declarator.upper));
        zrv_symbol request = zrv_analyzer_symbol_request(ZRV_SYMBOL_VARIABLE, declarator.name, type, id);
        ZRV_TRY(zrv_analyzer_declare_at(analyzer, &request, &declarator.span));
        ZRV_TRY(zrv_analyze_optional_expression(analyzer, declarator.init));
    }
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_analyze_local_declaration(zrv_analyzer* analyzer, zrv_node_id id) {
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, id);
    if (node == nullptr || node->kind != ZRV_AST_DIRECTIVE_DECL)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Only inside a procedure: elsewhere the directive is a module-level line.
    if (analyzer->current_scope == analyzer->symbols->global_scope)
        return ZRV_STATUS_OK;
    const zrv_node_id root = node->as.directive_decl->side_root;
    if (root == ZRV_NODE_NONE)
        return ZRV_STATUS_OK;  // a declaration kept only as tokens (TYPE, DECLARE, DEFINT, ...)
    const zrv_ast_node* decl = zrv_ast_is_side_id(root) ? zrv_analyzer_node(analyzer, root) : nullptr;
    if (decl == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (decl->kind == ZRV_AST_CONST_DECL)
        return zrv_analyze_declaration(analyzer, root);
    if (decl->kind == ZRV_AST_CALL_STMT)
        return ZRV_STATUS_OK;  // a GLOBALMEM statement: lowering reads it
    if (decl->kind != ZRV_AST_VAR_DECL)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // GLOBAL and SHARED inside a body make no variable of the procedure.
    if (!declares_locals(decl->as.var_decl->storage_class))
        return ZRV_STATUS_OK;
    return declare_variables(analyzer, decl);
}
