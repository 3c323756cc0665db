// Walking procedure bodies: every child of every statement is entered so that every expression
// in it, arguments and targets included, gets its type.
#include "frontend/ast_walk.h"
#include "semantic/analyzer_internal.h"

namespace {

zrv_status analyze_child(zrv_analyzer* analyzer, zrv_node_id child, zrv_ast_child_role role) {
    switch (role) {
    case ZRV_AST_CHILD_ITEM:
    case ZRV_AST_CHILD_STATEMENT:
        return child == ZRV_NODE_NONE ? ZRV_STATUS_OK : zrv_analyze_statement(analyzer, child);
    case ZRV_AST_CHILD_EXPRESSION:
        return zrv_analyze_optional_expression(analyzer, child);
    case ZRV_AST_CHILD_TYPE:
        return ZRV_STATUS_OK;  // written types are resolved where they are declared
    }
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_analyze_children(zrv_analyzer* analyzer, zrv_node_id id) {
    return zrv_ast_for_each_child(zrv_analyzer_pool_of(analyzer, id), id, [analyzer](zrv_node_id child, zrv_ast_child_role role) {
        return analyze_child(analyzer, child, role);
    });
}

zrv_status zrv_analyze_statement(zrv_analyzer* analyzer, uint32_t id) {
    if (analyzer == nullptr || analyzer->nodes == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, id);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (node->kind == ZRV_AST_DIRECTIVE_DECL)
        return zrv_analyze_local_declaration(analyzer, id);
    ZRV_TRY(zrv_analyzer_check_call(analyzer, id));  // a call statement names something callable
    return zrv_analyze_children(analyzer, id);
}
