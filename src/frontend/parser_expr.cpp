// Expressions: primaries with their postfix calls and member accesses, binary operators by
// precedence climbing, and expression lists.
#include "frontend/parser.h"

namespace {

// The caller has already consumed the token. The node's span and stored literal come from the
// token that zrv_parser_whole_token fills in from the entry, not from the entry itself.
zrv_status make_literal(zrv_parser* parser, const zrv_token_entry* token, zrv_node_id* out) {
    zrv_ast_node* node = nullptr;
    zrv_token whole{};
    ZRV_TRY(zrv_parser_whole_token(parser, token, &whole));
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_LITERAL_EXPR, whole.span, &node, out));
    node->as.literal_expr.token = zrv_ast_literal_of(whole);
    return ZRV_STATUS_OK;
}

// Prefix + - NOT: the operand is another primary, so prefix operators bind tighter than every
// binary operator (-a ^ 2 is (-a) ^ 2).
zrv_status parse_unary(zrv_parser* parser, zrv_node_id* out) {
    // The operator is consumed before the operand is read. Because the operand is itself a
    // primary, stacked prefixes nest: - - a becomes -(-a). The node's span runs from the operator
    // to the end of the operand.
    const zrv_token_entry* op = zrv_parser_consume(parser);
    zrv_node_id operand = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_primary_expr(parser, &operand));
    const zrv_ast_node* operand_node = zrv_parser_node(parser, operand);
    if (operand_node == nullptr)
        return ZRV_STATUS_INTERNAL_ERROR;
    zrv_source_span op_span = zrv_parser_span(parser, op);
    zrv_source_span span = zrv_parser_span_join(&op_span, &operand_node->span);
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_UNARY_EXPR, span, &node, out));
    node->as.unary_expr.op = op->kind;
    node->as.unary_expr.operand = operand;
    return ZRV_STATUS_OK;
}

// Parentheses make no node of their own. The inner expression's id is returned directly, so its
// span leaves out both parentheses. It is parsed from precedence 1, so any binary operator is
// allowed inside.
zrv_status parse_parenthesised(zrv_parser* parser, zrv_node_id* out) {
    zrv_parser_consume(parser);
    ZRV_TRY(zrv_parser_parse_expression_prec(parser, 1, out));
    if (zrv_parser_expect_token(parser, ZRV_TOK_RPAREN, ZRV_PARSE_ERR_EXPRESSION, "expected ')' to close expression") ==
        nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    return ZRV_STATUS_OK;
}

// callee ( [arguments] ). The call node is made before its arguments are parsed.
zrv_status parse_call_suffix(zrv_parser* parser, zrv_node_id callee, zrv_node_id* out) {
    zrv_parser_consume(parser);
    // The call node is created with only its id kept. Parsing the arguments makes further nodes,
    // so the node is looked up again by id once the closing parenthesis is read. The call's id is
    // therefore lower than any of its arguments' ids.
    zrv_source_span start = zrv_parser_node(parser, callee)->span;
    zrv_node_id call = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_CALL_EXPR, start, nullptr, &call));
    zrv_buffer args{};
    // The guard releases the argument buffer on every return, including each error path.
    auto release_args = zrv_scope_guard([&] { zrv_buffer_release(&args); });
    ZRV_TRY(zrv_buffer_init_for<zrv_node_id>(&args, 0));
    // An empty list skips the list parser, which always demands at least one expression.
    if (!zrv_parser_check(parser, ZRV_TOK_RPAREN))
        ZRV_TRY(zrv_parser_parse_expression_list(parser, &args, ZRV_TOK_RPAREN));
    const zrv_token_entry* close =
        zrv_parser_expect_token(parser, ZRV_TOK_RPAREN, ZRV_PARSE_ERR_EXPRESSION, "expected ')' after argument list");
    if (close == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_ast_node* node = zrv_parser_node(parser, call);
    zrv_source_span close_span = zrv_parser_span(parser, close);
    // The final span runs from the callee's start to the closing parenthesis. For f(a, b) that
    // covers the whole text.
    node->span = zrv_parser_span_join(&start, &close_span);
    node->as.call_expr.callee = callee;
    zrv_parser_move_list(&node->as.call_expr.args, &args);
    *out = call;
    return ZRV_STATUS_OK;
}

// object . member
zrv_status parse_member_suffix(zrv_parser* parser, zrv_node_id object, zrv_node_id* out) {
    // The '.' is consumed here. The member must be a name token, and it is stored as text rather
    // than as a node.
    zrv_parser_consume(parser);
    const zrv_token_entry* member =
        zrv_parser_expect_name_token(parser, ZRV_PARSE_ERR_NAME, "expected member name after '.'");
    if (member == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_source_span member_span = zrv_parser_span(parser, member);
    zrv_source_span span = zrv_parser_span_join(&zrv_parser_node(parser, object)->span, &member_span);
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_MEMBER_EXPR, span, &node, out));
    node->as.member_expr.object = object;
    node->as.member_expr.member = zrv_parser_text(parser, member);
    return ZRV_STATUS_OK;
}

zrv_status parse_name_with_postfix(zrv_parser* parser, zrv_node_id* out) {
    const zrv_token_entry* name = zrv_parser_consume(parser);
    zrv_string_view text = zrv_parser_text(parser, name);
    // The function-result name is spelled in one case whatever was written.
    if (name->kind == ZRV_TOK_KW_FUNCTION)
        ZRV_TRY(zrv_parser_intern(parser, zrv_sv("FUNCTION"), &text));
    zrv_node_id expr = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_make_identifier(parser, text, zrv_parser_span(parser, name), &expr));
    for (;;) {
        if (zrv_parser_check(parser, ZRV_TOK_LPAREN))
            ZRV_TRY(parse_call_suffix(parser, expr, &expr));
        else if (zrv_parser_check(parser, ZRV_TOK_DOT))
            ZRV_TRY(parse_member_suffix(parser, expr, &expr));
        else
            break;
    }
    *out = expr;
    return ZRV_STATUS_OK;
}

// Forms are tried in order: literal, '(', prefix operator, name. A missing token or anything else
// is reported as "expected expression".
zrv_status parse_primary(zrv_parser* parser, zrv_node_id* out) {
    const zrv_token_entry* token = zrv_parser_current(parser);
    if (token == nullptr)
        return zrv_parser_emit_error(parser, token, ZRV_PARSE_ERR_EXPRESSION, "expected expression");
    if (zrv_parser_is_literal_kind(token->kind)) {
        zrv_parser_consume(parser);
        return make_literal(parser, token, out);
    }
    switch (token->kind) {
    case ZRV_TOK_LPAREN:
        return parse_parenthesised(parser, out);
    case ZRV_TOK_PLUS:
    case ZRV_TOK_MINUS:
    case ZRV_TOK_KW_NOT:
        return parse_unary(parser, out);
    default:
        break;
    }
    if (zrv_parser_is_name_kind(token->kind))
        return parse_name_with_postfix(parser, out);
    return zrv_parser_emit_error(parser, token, ZRV_PARSE_ERR_EXPRESSION, "expected expression");
}

}  // namespace

// The nesting counter bounds recursion through nested primaries and parentheses. The level is left
// again whatever status parse_primary returns.
zrv_status zrv_parser_parse_primary_expr(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(zrv_parser_enter_nesting(parser, ZRV_PARSE_ERR_EXPRESSION));
    zrv_status status = parse_primary(parser, out);
    zrv_parser_leave_nesting(parser);
    return status;
}

// A designator is parsed exactly as a primary, so it accepts whatever a primary does, including a
// literal or a chain of call and member suffixes.
zrv_status zrv_parser_parse_designator_expr(zrv_parser* parser, zrv_node_id* out) {
    return zrv_parser_parse_primary_expr(parser, out);
}

zrv_status zrv_parser_parse_expression(zrv_parser* parser, zrv_node_id* out) {
    return zrv_parser_parse_expression_prec(parser, 1, out);
}

// Operators are parsed by precedence climbing: a binary-operator precedence of 0 means the token
// is not a binary operator, and the loop stops at it or at any operator weaker than
// min_precedence.
zrv_status zrv_parser_parse_expression_prec(zrv_parser* parser, uint32_t min_precedence, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(zrv_parser_enter_nesting(parser, ZRV_PARSE_ERR_EXPRESSION));
    // The guard leaves the nesting level on every path, including each early error return.
    auto leave = zrv_scope_guard([&] { zrv_parser_leave_nesting(parser); });
    zrv_node_id left = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_primary_expr(parser, &left));
    for (;;) {
        const zrv_token_entry* op = zrv_parser_current(parser);
        uint32_t precedence = op != nullptr ? zrv_parser_binary_precedence(op->kind) : 0;
        if (precedence == 0 || precedence < min_precedence)
            break;
        zrv_parser_consume(parser);
        // A left-associative operator of precedence p parses its right side from p + 1. So a - b -
        // c reads b, stops at the second '-', forms (a - b), then loops to give ((a - b) - c). A
        // right-associative operator passes p itself, so a ^ b ^ c becomes a ^ (b ^ c).
        uint32_t next_min = zrv_parser_is_right_associative(op->kind) ? precedence : precedence + 1;
        zrv_node_id right = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_parse_expression_prec(parser, next_min, &right));
        // Both nodes are looked up only after the right side is parsed, because that parse makes
        // new nodes.
        const zrv_ast_node* left_node = zrv_parser_node(parser, left);
        const zrv_ast_node* right_node = zrv_parser_node(parser, right);
        if (left_node == nullptr || right_node == nullptr)
            return ZRV_STATUS_INTERNAL_ERROR;
        zrv_source_span span = zrv_parser_span_join(&left_node->span, &right_node->span);
        zrv_ast_node* node = nullptr;
        zrv_node_id combined = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_BINARY_EXPR, span, &node, &combined));
        node->as.binary_expr.op = op->kind;
        node->as.binary_expr.left = left;
        node->as.binary_expr.right = right;
        // The combined node becomes the new left operand, so a following operator of high enough
        // precedence takes it as its left side.
        left = combined;
    }
    *out = left;
    return ZRV_STATUS_OK;
}

// Items may be separated by commas or semicolons. The terminator is only checked, never consumed;
// the caller must expect it. A token that is neither a separator nor the terminator ends the list
// without an error. A separator followed directly by the terminator fails, since another
// expression is then required.
zrv_status zrv_parser_parse_expression_list(zrv_parser* parser, zrv_buffer* list, uint32_t terminator_kind) {
    // The buffer must already be initialised to hold zrv_node_id elements.
    if (parser == nullptr || !zrv_buffer_holds<zrv_node_id>(list))
        return ZRV_STATUS_INVALID_ARGUMENT;
    for (;;) {
        zrv_node_id item = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_parse_expression_prec(parser, 1, &item));
        ZRV_TRY(zrv_buffer_push(list, item));
        if (zrv_parser_check(parser, terminator_kind))
            return ZRV_STATUS_OK;
        if (!zrv_parser_match(parser, ZRV_TOK_COMMA) && !zrv_parser_match(parser, ZRV_TOK_SEMICOLON))
            return ZRV_STATUS_OK;
    }
}
