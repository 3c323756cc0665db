// Call resolution: every name that is called must be a procedure of the program (defined or
// DECLAREd), a variable (an array element is read with the same parentheses), a built-in, or a
// runtime entry that the parser named for a built-in statement. Anything else would be left for
// the linker to bind, perhaps to a Win32 function that happens to have the same name.
#include "semantic/analyzer_internal.h"
#include "semantic/builtin_names.h"

namespace {

int length_of(zrv_string_view name) { return static_cast<int>(name.length); }

bool is_call_statement(uint32_t kind) {
    return kind == ZRV_AST_CALL_STMT || (kind >= ZRV_AST_THREAD_STMT && kind <= ZRV_AST_NET_STMT);
}

// Declarations made outside the symbol tables' current view: a procedure that a module-level
// initialiser calls before the declarations pass reaches it, and an array that REDIM creates.
// Asked only once a name is missing, so scanning the tree costs nothing on correct programs.
bool declared_elsewhere(const zrv_analyzer* analyzer, zrv_string_view name) {
    const zrv_buffer* nodes = analyzer->nodes;
    if (!zrv_buffer_holds<zrv_ast_node>(nodes))
        return false;
    for (size_t i = 0; i < nodes->count; ++i) {
        const zrv_ast_node* node = zrv_buffer_at<zrv_ast_node>(nodes, i);
        if (node->kind == ZRV_AST_PROC_DECL && zrv_symbol_name_matches(node->as.proc_decl->name, name, true))
            return true;
        if (node->kind == ZRV_AST_REDIM_STMT && zrv_symbol_name_matches(node->as.redim_stmt->name, name, true))
            return true;
    }
    return false;
}

bool is_known_callee(const zrv_analyzer* analyzer, zrv_string_view name) {
    if (zrv_builtin_name_is_runtime_entry(name) || zrv_builtin_name_is_known(name))
        return true;
    // TO is a keyword, never a procedure: a statement that calls it is part of the statement
    // before it (the upper bound of a CASE range, the target of a command's trailing TO).
    if (zrv_symbol_name_matches(name, zrv_sv("TO"), true))
        return true;
    if (zrv_analyzer_find_symbol(analyzer, name) != nullptr)
        return true;
    // F%(1) calls the FUNCTION F.
    zrv_string_view base = zrv_builtin_name_without_suffix(name);
    if (base.length != 0 && base.length != name.length) {
        const zrv_symbol* symbol = zrv_analyzer_find_symbol(analyzer, base);
        if (symbol != nullptr && symbol->symbol_kind == ZRV_SYMBOL_PROCEDURE)
            return true;
    }
    return declared_elsewhere(analyzer, name);
}

}  // namespace

zrv_status zrv_analyzer_check_call(zrv_analyzer* analyzer, zrv_node_id call) {
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, call);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_node_id callee_id = ZRV_NODE_NONE;
    if (node->kind == ZRV_AST_CALL_EXPR)
        callee_id = node->as.call_expr.callee;
    else if (is_call_statement(node->kind))
        callee_id = node->as.call_stmt->callee;
    const zrv_ast_node* callee = zrv_analyzer_node(analyzer, callee_id);
    // Member calls (object.Method) and other callees are resolved by their object's type.
    if (callee == nullptr || callee->kind != ZRV_AST_IDENTIFIER_EXPR)
        return ZRV_STATUS_OK;
    zrv_string_view name = callee->as.identifier_expr.name;
    if (name.length == 0 || is_known_callee(analyzer, name))
        return ZRV_STATUS_OK;
    return zrv_analyzer_error(analyzer, callee_id, ZRV_SEM_ERR_UNKNOWN_PROCEDURE,
                              "call of undefined procedure '%.*s'", length_of(name), name.data);
}
