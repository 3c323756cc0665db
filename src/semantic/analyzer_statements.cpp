// Walking procedure bodies: every child of every statement is entered so that every expression
// in it, arguments and targets included, gets its type.
#include <initializer_list>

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

// The parts of a statement with their role, absent ones skipped as the general walk skips them.
struct role_part {
    zrv_node_id id;
    zrv_ast_child_role role;
};

zrv_status analyze_parts(zrv_analyzer* analyzer, std::initializer_list<role_part> parts) {
    for (const role_part& part : parts)
        if (part.id != ZRV_NODE_NONE)
            ZRV_TRY(analyze_child(analyzer, part.id, part.role));
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_analyze_children(zrv_analyzer* analyzer, zrv_node_id id) {
    // The statements that make up most bodies are taken apart here, in the order the general walk
    // gives their children, without a call through the walk's table for each.
    if (const zrv_ast_node* node = zrv_analyzer_node(analyzer, id)) {
        constexpr zrv_ast_child_role kExpression = ZRV_AST_CHILD_EXPRESSION, kStatement = ZRV_AST_CHILD_STATEMENT;
        switch (node->kind) {
        case ZRV_AST_IF_STMT: {
            const zrv_ast_if_stmt& s = node->as.if_stmt;
            return analyze_parts(analyzer, {{s.condition, kExpression}, {s.then_branch, kStatement},
                                            {s.else_branch, kStatement}});
        }
        case ZRV_AST_FOR_STMT: {
            const zrv_ast_for_stmt& s = node->as.for_stmt;
            return analyze_parts(analyzer, {{s.start, kExpression}, {s.end, kExpression}, {s.step, kExpression},
                                            {s.body, kStatement}});
        }
        case ZRV_AST_BLOCK_STMT: {
            const zrv_buffer statements = node->as.block_stmt.statements;
            for (size_t i = 0; zrv_buffer_holds<zrv_node_id>(&statements) && i < statements.count; ++i)
                ZRV_TRY(analyze_child(analyzer, *zrv_buffer_at<zrv_node_id>(&statements, i), ZRV_AST_CHILD_ITEM));
            return ZRV_STATUS_OK;
        }
        default:
            break;
        }
    }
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
