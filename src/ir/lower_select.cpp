// SELECT CASE: every value of an arm is compared; "lo TO hi" ranges (parsed as the value
// followed by a statement that calls TO) and "IS op value" (IS standing for the subject) work;
// strings compare by contents.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// ZRV_TOK_ASSIGN is the '=' of IS = x. Any other token maps to 0, which is_is_test takes to mean
// "not an IS test".
uint32_t compare_opcode(uint32_t token) {
    switch (token) {
    case ZRV_TOK_ASSIGN: return ZRV_IR_OP_ICMP_EQ;
    case ZRV_TOK_NE: return ZRV_IR_OP_ICMP_NE;
    case ZRV_TOK_LT: return ZRV_IR_OP_ICMP_LT;
    case ZRV_TOK_LE: return ZRV_IR_OP_ICMP_LE;
    case ZRV_TOK_GT: return ZRV_IR_OP_ICMP_GT;
    case ZRV_TOK_GE: return ZRV_IR_OP_ICMP_GE;
    default: return 0;
    }
}

struct subject {
    uint32_t value;
    bool is_string;
};

// subject op value, as 1 or 0.
zrv_status compare(zrv_lowering* ctx, const subject& s, uint32_t opcode, zrv_node_id value_node, uint32_t* out) {
    uint32_t left = s.value, right = 0;
    // Strings are compared by STR_COMPARE into an i32, and that i32 is then compared with 0 using
    // the requested opcode. So IS < "m" becomes compare(s, "m") < 0.
    if (s.is_string) {
        uint32_t order = 0;
        ZRV_TRY(lower_string(ctx, value_node, &right));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STR_COMPARE, ZRV_IR_TYPE_I32, true,
                           {{left, ZRV_IR_TYPE_PTR}, {right, ZRV_IR_TYPE_PTR}}, &order));
        ZRV_TRY(lower_const(ctx, 0, &right));
        left = order;
        return lower_emit(ctx, opcode, ZRV_IR_TYPE_I1, true, {{left, ZRV_IR_TYPE_I32}, {right, ZRV_IR_TYPE_I32}}, out);
    }
    uint32_t type = 0;
    // The right side keeps its own numeric type, which is not used here; lower_numeric_compare
    // receives both values as they are.
    ZRV_TRY(lower_numeric(ctx, value_node, &right, &type));
    return lower_numeric_compare(ctx, opcode, left, right, out);
}

bool is_is_test(const zrv_lowering* ctx, zrv_node_id value, uint32_t* opcode, zrv_node_id* operand) {
    const zrv_ast_node* node = lower_node(ctx, value);
    if (node == nullptr || node->kind != ZRV_AST_BINARY_EXPR)
        return false;
    const zrv_ast_node* left = lower_node(ctx, node->as.binary_expr.left);
    // IS counts only while no variable of that name exists, so a program variable IS keeps its
    // ordinary meaning. For CASE IS > 5, the opcode is GT and the operand is 5.
    if (left == nullptr || left->kind != ZRV_AST_IDENTIFIER_EXPR ||
        !lower_names_equal(left->as.identifier_expr.name, zrv_sv("IS")) || lower_find_var(ctx, zrv_sv("IS")) != nullptr)
        return false;
    *opcode = compare_opcode(node->as.binary_expr.op);
    *operand = node->as.binary_expr.right;
    // With an unsupported operator, the whole expression is compared for equality instead.
    return *opcode != 0;
}

// A statement "TO hi[, more values]" that the parser made of the rest of a CASE line.
const zrv_ast_node* range_tail(const zrv_lowering* ctx, zrv_node_id stmt) {
    const zrv_ast_node* node = lower_node(ctx, stmt);
    if (node == nullptr || node->kind != ZRV_AST_CALL_STMT)
        return nullptr;
    const zrv_ast_node* callee = lower_node(ctx, node->as.call_stmt->callee);
    // The TO call must carry at least one argument, because its first argument is the range's
    // upper bound.
    if (callee == nullptr || callee->kind != ZRV_AST_IDENTIFIER_EXPR ||
        !lower_names_equal(callee->as.identifier_expr.name, zrv_sv("TO")) || node->as.call_stmt->args.count == 0)
        return nullptr;
    return node;
}

zrv_status any_of(zrv_lowering* ctx, uint32_t* accumulated, uint32_t test) {
    // A value of 0 means no test has been accumulated yet. The first test is used as it is, and
    // each later one is ORed in.
    if (*accumulated == 0) {
        *accumulated = test;
        return ZRV_STATUS_OK;
    }
    return lower_emit(ctx, ZRV_IR_OP_OR, ZRV_IR_TYPE_I1, true, {{*accumulated, ZRV_IR_TYPE_I32}, {test, ZRV_IR_TYPE_I32}},
                      accumulated);
}

zrv_status value_test(zrv_lowering* ctx, const subject& s, zrv_node_id value, uint32_t* out) {
    uint32_t opcode = 0;
    zrv_node_id operand = ZRV_NODE_NONE;
    if (is_is_test(ctx, value, &opcode, &operand))
        return compare(ctx, s, opcode, operand, out);
    return compare(ctx, s, ZRV_IR_OP_ICMP_EQ, value, out);
}

zrv_status range_test(zrv_lowering* ctx, const subject& s, zrv_node_id low, zrv_node_id high, uint32_t* out) {
    uint32_t above = 0, below = 0;
    // Both ends are inclusive: with subject 3, CASE 1 TO 3 gives 3 >= 1 AND 3 <= 3, which is 1.
    ZRV_TRY(compare(ctx, s, ZRV_IR_OP_ICMP_GE, low, &above));
    ZRV_TRY(compare(ctx, s, ZRV_IR_OP_ICMP_LE, high, &below));
    return lower_emit(ctx, ZRV_IR_OP_AND, ZRV_IR_TYPE_I1, true, {{above, ZRV_IR_TYPE_I32}, {below, ZRV_IR_TYPE_I32}}, out);
}

// The arm's condition; *skip is the number of body statements that were part of the CASE line.
zrv_status arm_test(zrv_lowering* ctx, const subject& s, const zrv_ast_case_arm& arm, uint32_t* out, size_t* skip) {
    *out = 0;
    *skip = 0;
    const zrv_buffer* body = nullptr;
    const zrv_ast_node* block = lower_node(ctx, arm.body);
    // When the body is not a block, it is not searched for a TO tail and skip stays 0.
    if (block != nullptr && block->kind == ZRV_AST_BLOCK_STMT)
        body = &block->as.block_stmt.statements;
    for (size_t i = 0; i < arm.values.count; ++i) {
        zrv_node_id value = *zrv_buffer_at<zrv_node_id>(&arm.values, i);
        const zrv_ast_node* tail = nullptr;
        // Only the arm's last value can begin a range, since the TO statement follows the line.
        // CASE 1, 5 TO 9, 12 has values 1 and 5 and body[0] TO(9, 12), giving s = 1 OR (5 <= s <=
        // 9) OR s = 12 with skip 1.
        if (i + 1 == arm.values.count && body != nullptr && body->count != 0)
            tail = range_tail(ctx, *zrv_buffer_at<zrv_node_id>(body, 0));
        uint32_t test = 0;
        if (tail == nullptr) {
            ZRV_TRY(value_test(ctx, s, value, &test));
            ZRV_TRY(any_of(ctx, out, test));
            continue;
        }
        *skip = 1;
        const zrv_buffer args = tail->as.call_stmt->args;
        ZRV_TRY(range_test(ctx, s, value, *zrv_buffer_at<zrv_node_id>(&args, 0), &test));
        ZRV_TRY(any_of(ctx, out, test));
        for (size_t j = 1; j < args.count; ++j) {
            ZRV_TRY(value_test(ctx, s, *zrv_buffer_at<zrv_node_id>(&args, j), &test));
            ZRV_TRY(any_of(ctx, out, test));
        }
    }
    return ZRV_STATUS_OK;
}

zrv_status arm_body(zrv_lowering* ctx, zrv_node_id body, size_t skip) {
    const zrv_ast_node* block = lower_node(ctx, body);
    if (block == nullptr || block->kind != ZRV_AST_BLOCK_STMT)
        return lower_stmt(ctx, body);
    const zrv_buffer statements = block->as.block_stmt.statements;
    // Starts after the statements that arm_test consumed as part of the CASE line.
    for (size_t i = skip; i < statements.count; ++i)
        ZRV_TRY(lower_stmt(ctx, *zrv_buffer_at<zrv_node_id>(&statements, i)));
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status lower_select_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_select_stmt stmt = lower_node(ctx, id)->as.select_stmt;
    lower_value value{};
    ZRV_TRY(lower_expr(ctx, stmt.subject, &value));
    // Every arm compares with the subject: a fresh string subject lives until the merge.
    bool owns_subject = value.is_string && lower_adopt_string(ctx, value.id);
    subject s{value.id, value.is_string != 0};
    uint32_t merge = 0;
    ZRV_TRY(lower_new_block(ctx, "select.merge", &merge));
    for (size_t i = 0; i < stmt.arms.count; ++i) {
        const zrv_ast_case_arm arm = *zrv_buffer_at<zrv_ast_case_arm>(&stmt.arms, i);
        uint32_t body = 0, next = 0;
        ZRV_TRY(lower_new_block(ctx, "select.case", &body));
        ZRV_TRY(lower_new_block(ctx, "select.next", &next));
        size_t skip = 0;
        // An arm with no values has no test and always enters its body.
        if (arm.values.count == 0) {
            ZRV_TRY(lower_br(ctx, body));
        } else {
            uint32_t test = 0;
            ZRV_TRY(arm_test(ctx, s, arm, &test, &skip));
            ZRV_TRY(lower_cond_br(ctx, test, body, next));
        }
        ZRV_TRY(lower_activate(ctx, body));
        ZRV_TRY(arm_body(ctx, arm.body, skip));
        // A body that ends in a jump leaves no open block, so no branch to the merge is added.
        if (lower_block_open(ctx))
            ZRV_TRY(lower_br(ctx, merge));
        // The next arm's test is emitted in this block, which is reached when the current arm did
        // not match.
        ZRV_TRY(lower_activate(ctx, next));
    }
    // Reached when no arm matched; that path also goes to the merge, so the subject is freed on
    // every path that ends normally.
    ZRV_TRY(lower_br(ctx, merge));
    ZRV_TRY(lower_activate(ctx, merge));
    if (owns_subject)
        ZRV_TRY(lower_runtime_call(ctx, "__ziva32_str_free", {{s.value, ZRV_IR_TYPE_PTR}}, nullptr));
    return ZRV_STATUS_OK;
}
