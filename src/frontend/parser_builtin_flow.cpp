// ON ... GOTO/GOSUB, ON ERROR GOTO, ERROR, and DATA / READ / RESTORE.
#include "frontend/parser.h"
#include "frontend/parser_builtin_internal.h"

namespace {

// ON ERROR GOTO label|0: a call of "ON" whose one argument names the label (or "0").
zrv_status parse_on_error(zrv_parser* parser, const zrv_token_entry& on_keyword, zrv_node_id* out) {
    // The caller has already seen ERROR as the current token, so this consume only steps past it.
    zrv_parser_consume(parser);  // ERROR
    // zrv_parser_match consumes GOTO only when it is there; otherwise the diagnostic points at
    // whatever token is current, which may be none.
    if (!zrv_parser_match(parser, ZRV_TOK_KW_GOTO))
        return zrv_parser_emit_error(parser, zrv_parser_current(parser), ZRV_PARSE_ERR_STRUCTURE,
                                     "expected GOTO after ON ERROR");
    // The label is only looked at here, not consumed: it stays current so that
    // zrv_builtin_push_name_arg below can build the argument from it.
    const zrv_token_entry* label = zrv_parser_current(parser);
    // An integer literal is let through so that ON ERROR GOTO 0 parses; the check accepts any
    // integer literal, not just 0.
    if (label == nullptr || !(zrv_parser_is_name_kind(label->kind) || label->kind == ZRV_TOK_INTEGER_LITERAL))
        return zrv_parser_emit_error(parser, label != nullptr ? label : &on_keyword, ZRV_PARSE_ERR_NAME,
                                     "expected label or 0 after ON ERROR GOTO");
    zrv_node_id stmt = ZRV_NODE_NONE;
    // The callee is the fixed text "ON" rather than the keyword as written, and the call node
    // spans the ON keyword only.
    ZRV_TRY(zrv_builtin_begin_call(parser, ZRV_AST_CALL_STMT, zrv_parser_span(parser, &on_keyword), zrv_sv("ON"), &stmt));
    // The call gets exactly one argument, made from the label token that is still current.
    ZRV_TRY(zrv_builtin_push_name_arg(parser, stmt));
    *out = stmt;
    return ZRV_STATUS_OK;
}

// Consumes the current label token and appends its source text, as a view, to the ON statement's
// label list. The node is looked up by id for every label rather than held as a pointer across
// calls.
zrv_status push_label(zrv_parser* parser, zrv_node_id stmt) {
    const zrv_token_entry* label = zrv_parser_consume(parser);
    return zrv_buffer_push<zrv_string_view>(&zrv_parser_node(parser, stmt)->as.on_stmt->labels, zrv_parser_text(parser, label));
}

}  // namespace

// ON ERROR GOTO label, or ON expr GOTO|GOSUB label {, label}.
zrv_status zrv_parser_parse_on_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    ZRV_TRY(zrv_builtin_take_keyword(parser, &keyword));
    // Nothing after ON: the diagnostic has no later token to point at, so it uses the ON keyword.
    if (zrv_parser_current(parser) == nullptr)
        return zrv_parser_emit_error(parser, &keyword, ZRV_PARSE_ERR_STRUCTURE, "expected ERROR or expression after ON");
    // ON ERROR is handled before any ON_STMT node is made, so that form produces only the call
    // node.
    if (zrv_parser_check(parser, ZRV_TOK_KW_ERROR))
        return parse_on_error(parser, keyword, out);
    zrv_node_id stmt = ZRV_NODE_NONE;
    zrv_ast_node* node = nullptr;
    // The ON node is made at the keyword's span before the selector expression is parsed, so it
    // comes ahead of the selector's nodes.
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_ON_STMT, zrv_parser_span(parser, &keyword), &node, &stmt));
    // The selector is cleared first so that the node left behind by a failing expression parse
    // still holds a defined selector.
    node->as.on_stmt->selector = ZRV_NODE_NONE;
    zrv_node_id selector = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_expression(parser, &selector));
    // Parsing the selector adds nodes, so the node is fetched again by id instead of reusing the
    // pointer taken before it.
    node = zrv_parser_node(parser, stmt);
    node->as.on_stmt->selector = selector;
    // GOSUB sets is_gosub; GOTO leaves the field as node creation left it.
    if (zrv_parser_match(parser, ZRV_TOK_KW_GOSUB))
        node->as.on_stmt->is_gosub = 1;
    else if (!zrv_parser_match(parser, ZRV_TOK_KW_GOTO))
        return zrv_parser_emit_error(parser, zrv_parser_current(parser), ZRV_PARSE_ERR_STRUCTURE,
                                     "expected GOTO or GOSUB after ON expression");
    // Labels are taken while a name follows. The statement end, ELSE or ELSEIF stops the list, and
    // no label at all is accepted without a diagnostic. For example, ON i GOSUB a, b, c records
    // the labels a, b and c with is_gosub set.
    while (zrv_builtin_at_optional_name(parser)) {
        ZRV_TRY(push_label(parser, stmt));
        // A label not followed by a comma ends the list, so in ON i GOTO a b the b is left for the
        // caller.
        if (!zrv_parser_match(parser, ZRV_TOK_COMMA))
            break;
    }
    *out = stmt;
    return ZRV_STATUS_OK;
}

// ERROR expr: a call named by the keyword as written.
zrv_status zrv_parser_parse_error_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    ZRV_TRY(zrv_builtin_take_keyword(parser, &keyword));
    zrv_node_id stmt = ZRV_NODE_NONE;
    // Unlike ON, the callee is the keyword's own text, so its spelling and case are kept as
    // written.
    ZRV_TRY(zrv_builtin_begin_call(parser, ZRV_AST_CALL_STMT, zrv_parser_span(parser, &keyword), zrv_parser_text(parser, &keyword), &stmt));
    zrv_node_id code = ZRV_NODE_NONE;
    // The error code is a required expression; on failure the status is passed up and *out is not
    // written.
    ZRV_TRY(zrv_parser_parse_expression(parser, &code));
    ZRV_TRY(zrv_builtin_push_arg(parser, stmt, code));
    *out = stmt;
    return ZRV_STATUS_OK;
}

// DATA item {, item}: literal and name tokens are kept whole. A sign is not part of an item, so
// the list ends before it.
zrv_status zrv_parser_parse_data_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_node_id stmt = ZRV_NODE_NONE;
    // zrv_builtin_begin_stmt consumes DATA and makes the node. No node pointer is asked for,
    // because the items list is reached by id on each push.
    ZRV_TRY(zrv_builtin_begin_stmt(parser, ZRV_AST_DATA_STMT, &keyword, nullptr, &stmt));
    // zrv_builtin_at_end stops the list at the statement end and also at ELSE or ELSEIF.
    while (!zrv_builtin_at_end(parser)) {
        const zrv_token_entry* item = zrv_parser_current(parser);
        // Literal tokens and name tokens are items, except the DATA keyword. Anything else, such
        // as a sign, ends the list: DATA 1, -2 keeps 1 and stops at the minus.
        bool takes = zrv_parser_is_literal_kind(item->kind) ||
                     (zrv_parser_is_name_kind(item->kind) && item->kind != ZRV_TOK_KW_DATA);
        if (!takes)
            break;
        // The compact token entry is expanded and stored whole in the items list; an expansion or
        // push failure is passed up.
        ZRV_TRY(zrv_parser_keep_token(parser, &zrv_parser_node(parser, stmt)->as.data_stmt.items, zrv_parser_consume(parser)));
        // Items must be separated by commas; a missing comma ends the list after the current item.
        if (!zrv_parser_match(parser, ZRV_TOK_COMMA))
            break;
    }
    *out = stmt;
    return ZRV_STATUS_OK;
}

// READ var — one variable (a name, an element or a member) per statement.
zrv_status zrv_parser_parse_read_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    ZRV_TRY(zrv_builtin_take_keyword(parser, &keyword));
    zrv_string_view variable{};
    zrv_node_id target = ZRV_NODE_NONE;
    // The variable is parsed before the READ node is made, so any designator nodes come ahead of
    // the statement node.
    ZRV_TRY(zrv_builtin_parse_variable(parser, "expected variable name in READ", &variable, &target));
    zrv_ast_node* node = nullptr;
    // The READ node spans only the keyword; its id goes straight to *out.
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_READ_STMT, zrv_parser_span(parser, &keyword), &node, out));
    node->as.read_stmt.variable = variable;
    node->as.read_stmt.target = target;
    return ZRV_STATUS_OK;
}

// RESTORE [label]
zrv_status zrv_parser_parse_restore_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_builtin_begin_stmt(parser, ZRV_AST_RESTORE_STMT, &keyword, &node, out));
    // The label is optional. A name token is taken unless it is the RESTORE keyword itself, and it
    // is stored as a view of the source text; without a label the field keeps its value from node
    // creation.
    if (zrv_builtin_at_optional_name(parser) && !zrv_parser_check(parser, ZRV_TOK_KW_RESTORE))
        node->as.restore_stmt.label = zrv_parser_text(parser, zrv_parser_consume(parser));
    return ZRV_STATUS_OK;
}
