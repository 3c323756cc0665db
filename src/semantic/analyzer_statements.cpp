// Walking procedure bodies: every statement kind is entered so that every expression in it,
// arguments included, gets its type.
#include "semantic/analyzer_internal.h"

namespace {

zrv_status expression(zrv_analyzer* analyzer, zrv_node_id id) { return zrv_analyze_optional_expression(analyzer, id); }

zrv_status statement(zrv_analyzer* analyzer, zrv_node_id id) {
    return id == ZRV_NODE_NONE ? ZRV_STATUS_OK : zrv_analyze_statement(analyzer, id);
}

zrv_status expressions(zrv_analyzer* analyzer, const zrv_buffer& list) {
    for (zrv_node_id id : zrv_list_of<zrv_node_id>(list))
        ZRV_TRY(expression(analyzer, id));
    return ZRV_STATUS_OK;
}

zrv_status statements(zrv_analyzer* analyzer, const zrv_buffer& list) {
    for (zrv_node_id id : zrv_list_of<zrv_node_id>(list))
        ZRV_TRY(statement(analyzer, id));
    return ZRV_STATUS_OK;
}

zrv_status select_stmt(zrv_analyzer* analyzer, const zrv_ast_select_stmt& select) {
    ZRV_TRY(expression(analyzer, select.subject));
    for (const zrv_ast_case_arm& arm : zrv_list_of<zrv_ast_case_arm>(select.arms)) {
        ZRV_TRY(expressions(analyzer, arm.values));
        ZRV_TRY(statement(analyzer, arm.body));
    }
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_analyze_statement(zrv_analyzer* analyzer, uint32_t id) {
    if (analyzer == nullptr || analyzer->nodes == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, id);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const auto& as = node->as;
    switch (node->kind) {
    case ZRV_AST_BLOCK_STMT:
        return statements(analyzer, as.block_stmt.statements);
    case ZRV_AST_ASSIGN_STMT:
        ZRV_TRY(expression(analyzer, as.assign_stmt.target));
        return expression(analyzer, as.assign_stmt.value);
    case ZRV_AST_CALL_STMT:
    case ZRV_AST_THREAD_STMT:
    case ZRV_AST_DIALOG_STMT:
    case ZRV_AST_CONTROL_STMT:
    case ZRV_AST_GRAPHIC_STMT:
    case ZRV_AST_NET_STMT:
        ZRV_TRY(expression(analyzer, as.call_stmt.callee));
        return expressions(analyzer, as.call_stmt.args);
    case ZRV_AST_IF_STMT:
        ZRV_TRY(expression(analyzer, as.if_stmt.condition));
        ZRV_TRY(statement(analyzer, as.if_stmt.then_branch));
        return statement(analyzer, as.if_stmt.else_branch);
    case ZRV_AST_SELECT_STMT:
        return select_stmt(analyzer, as.select_stmt);
    case ZRV_AST_FOR_STMT:
        ZRV_TRY(expression(analyzer, as.for_stmt.start));
        ZRV_TRY(expression(analyzer, as.for_stmt.end));
        ZRV_TRY(expression(analyzer, as.for_stmt.step));
        return statement(analyzer, as.for_stmt.body);
    case ZRV_AST_DO_STMT:
        ZRV_TRY(expression(analyzer, as.do_stmt.condition));
        return statement(analyzer, as.do_stmt.body);
    case ZRV_AST_WHILE_STMT:
        ZRV_TRY(expression(analyzer, as.while_stmt.condition));
        return statement(analyzer, as.while_stmt.body);
    case ZRV_AST_JUMP_STMT:
        return expression(analyzer, as.jump_stmt.value);
    case ZRV_AST_TRY_STMT:
        ZRV_TRY(statement(analyzer, as.try_stmt.try_block));
        return statement(analyzer, as.try_stmt.catch_block);
    case ZRV_AST_REDIM_STMT:
        return expressions(analyzer, as.redim_stmt.bounds);
    case ZRV_AST_PRINT_STMT:
        ZRV_TRY(expression(analyzer, as.print_stmt.file));
        return expressions(analyzer, as.print_stmt.items);
    case ZRV_AST_SLEEP_STMT:
        return expression(analyzer, as.sleep_stmt.duration);
    case ZRV_AST_MSGBOX_STMT:
        return expression(analyzer, as.msgbox_stmt.message);
    case ZRV_AST_OPEN_STMT:
        ZRV_TRY(expression(analyzer, as.open_stmt.path));
        return expression(analyzer, as.open_stmt.file);
    case ZRV_AST_CLOSE_STMT:
        return expression(analyzer, as.close_stmt.file);
    case ZRV_AST_INPUT_STMT:
        return expression(analyzer, as.input_stmt.prompt);
    case ZRV_AST_ON_STMT:
        return expression(analyzer, as.on_stmt.selector);
    case ZRV_AST_DIRECTIVE_DECL:
        return zrv_analyze_local_declaration(analyzer, id);
    default:
        return ZRV_STATUS_OK;  // labels, ASM, DATA, READ, RESTORE hold no expressions
    }
}
