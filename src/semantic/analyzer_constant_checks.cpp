// Constant expressions that can never have a value: a division (/, \ or MOD) whose divisor is the
// constant 0. The evaluator simply leaves such a constant without a value; this is where the
// program is told why.
#include "semantic/analyzer_internal.h"

namespace {

constexpr int kMaxDepth = 256;  // constant expressions are short; a deeper tree is not walked

bool is_division(uint32_t op) { return op == ZRV_TOK_SLASH || op == ZRV_TOK_BACKSLASH || op == ZRV_TOK_KW_MOD; }

bool is_constant_zero(zrv_analyzer* analyzer, zrv_node_id expr) {
    zrv_const_value value{};
    return zrv_const_eval_expression(analyzer, expr, &value) == ZRV_STATUS_OK &&
           value.value_kind == ZRV_TOK_INTEGER_LITERAL && value.payload.integer == 0;
}

zrv_status check(zrv_analyzer* analyzer, zrv_node_id expr, int depth) {
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, expr);
    if (node == nullptr || depth > kMaxDepth)
        return ZRV_STATUS_OK;
    if (node->kind == ZRV_AST_UNARY_EXPR)
        return check(analyzer, node->as.unary_expr.operand, depth + 1);
    if (node->kind != ZRV_AST_BINARY_EXPR)
        return ZRV_STATUS_OK;
    zrv_ast_binary_expr binary = node->as.binary_expr;
    ZRV_TRY(check(analyzer, binary.left, depth + 1));
    ZRV_TRY(check(analyzer, binary.right, depth + 1));
    if (is_division(binary.op) && is_constant_zero(analyzer, binary.right))
        return zrv_analyzer_error(analyzer, binary.right, ZRV_SEM_ERR_CONST_DIVISION,
                                  "division by zero in a constant expression");
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_analyzer_check_constant_division(zrv_analyzer* analyzer, zrv_node_id expr) {
    return check(analyzer, expr, 0);
}
