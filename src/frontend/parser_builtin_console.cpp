// Console statements: PRINT (also PRINT # into a file), SLEEP, MSGBOX, console INPUT, COLOR,
// LOCATE and WIDTH.
#include "frontend/parser.h"
#include "frontend/parser_builtin_internal.h"

namespace {

// SLEEP and MSGBOX: one optional expression, the payload's only id.
zrv_node_id& operand_of(zrv_ast_node* node) {
    // Only SLEEP and MSGBOX reach here, so any kind other than SLEEP is treated as MSGBOX and its
    // message slot is returned by reference for both the reset and the later store.
    return node->kind == ZRV_AST_SLEEP_STMT ? node->as.sleep_stmt.duration : node->as.msgbox_stmt.message;
}

zrv_status parse_optional_operand_stmt(zrv_parser* parser, uint32_t kind, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_node_id stmt = ZRV_NODE_NONE;
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_builtin_begin_stmt(parser, kind, &keyword, &node, &stmt));
    // The operand starts empty, so a bare SLEEP or MSGBOX with nothing before the statement end
    // keeps ZRV_NODE_NONE.
    operand_of(node) = ZRV_NODE_NONE;
    if (!zrv_builtin_at_end(parser)) {
        zrv_node_id operand = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_parse_expression(parser, &operand));
        // The node is found again by id instead of through node, since parsing the expression
        // makes further nodes after that pointer was taken.
        operand_of(zrv_parser_node(parser, stmt)) = operand;
    }
    *out = stmt;
    return ZRV_STATUS_OK;
}

// COLOR [fg][, bg], LOCATE [row][, col] (pair) and WIDTH [n]: a call of the console entry with
// the arguments written.
zrv_status parse_console_call(zrv_parser* parser, const char* callee, bool pair, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_node_id stmt = ZRV_NODE_NONE;
    // Each console entry gets at most two arguments, and only the pair forms reach the second
    // push: LOCATE 5, 10 pushes 5 and 10.
    ZRV_TRY(zrv_builtin_begin_keyword_call(parser, callee, &keyword, &stmt));
    ZRV_TRY(zrv_builtin_push_optional_arg(parser, stmt));
    // For WIDTH the pair flag is false, so in WIDTH 80, 25 only 80 is pushed and the ',' is left
    // unconsumed for the caller.
    if (pair && zrv_parser_match(parser, ZRV_TOK_COMMA))
        ZRV_TRY(zrv_builtin_push_optional_arg(parser, stmt));
    *out = stmt;
    return ZRV_STATUS_OK;
}

// Items and separators go into two buffers pushed together, so index i of separators belongs to
// item i; has_semicolon records whether any item was followed by ';'.
zrv_status push_print_item(zrv_parser* parser, zrv_node_id stmt, zrv_node_id item, uint32_t separator) {
    zrv_ast_node* node = zrv_parser_node(parser, stmt);
    ZRV_TRY(zrv_buffer_push<zrv_node_id>(&node->as.print_stmt->items, item));
    ZRV_TRY(zrv_buffer_push<uint32_t>(&node->as.print_stmt->separators, separator));
    if (separator == ZRV_AST_PRINT_SEP_SEMICOLON)
        node->as.print_stmt->has_semicolon = 1;
    return ZRV_STATUS_OK;
}

}  // namespace

// PRINT [#file [,]] {item [, | ;]}: the separator after each item is kept, so a trailing ';' or
// ',' (no line end) is known to later stages.
zrv_status zrv_parser_parse_print_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_node_id stmt = ZRV_NODE_NONE;
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_builtin_begin_stmt(parser, ZRV_AST_PRINT_STMT, &keyword, &node, &stmt));
    node->as.print_stmt->file = ZRV_NODE_NONE;
    *out = stmt;
    // *out is already set before the file expression is parsed, so a failed file number still
    // hands back the statement as it stands.
    if (zrv_builtin_match_hash(parser)) {
        zrv_node_id file = ZRV_NODE_NONE;
        zrv_status status = zrv_parser_parse_expression(parser, &file);
        // A status that ends the list returns OK with the statement as built so far, rather than
        // passing the failure on.
        if (zrv_builtin_ends_list(status))
            return ZRV_STATUS_OK;
        ZRV_TRY(status);
        zrv_parser_node(parser, stmt)->as.print_stmt->file = file;
        // The ',' after the file number is optional: PRINT #1, x and PRINT #1 x give the same
        // node.
        zrv_parser_match(parser, ZRV_TOK_COMMA);
    }
    while (!zrv_builtin_at_end(parser)) {
        zrv_node_id item = ZRV_NODE_NONE;
        zrv_status status = zrv_parser_parse_expression(parser, &item);
        if (zrv_builtin_ends_list(status))
            return ZRV_STATUS_OK;
        ZRV_TRY(status);
        // PRINT a; b, c gives items a, b, c with separators SEMICOLON, COMMA, NONE; PRINT a;
        // leaves SEMICOLON last, and the loop then stops at the statement end.
        uint32_t separator = ZRV_AST_PRINT_SEP_NONE;
        if (zrv_parser_match(parser, ZRV_TOK_COMMA))
            separator = ZRV_AST_PRINT_SEP_COMMA;
        else if (zrv_parser_match(parser, ZRV_TOK_SEMICOLON))
            separator = ZRV_AST_PRINT_SEP_SEMICOLON;
        ZRV_TRY(push_print_item(parser, stmt, item, separator));
        // An item with no separator after it ends the list even if tokens remain, so PRINT a b
        // keeps only a.
        if (separator == ZRV_AST_PRINT_SEP_NONE)
            break;
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_parser_parse_sleep_stmt(zrv_parser* parser, zrv_node_id* out) {
    return parse_optional_operand_stmt(parser, ZRV_AST_SLEEP_STMT, out);
}

zrv_status zrv_parser_parse_msgbox_stmt(zrv_parser* parser, zrv_node_id* out) {
    return parse_optional_operand_stmt(parser, ZRV_AST_MSGBOX_STMT, out);
}

// INPUT ["prompt";] var — one variable (a name, an element or a member) per statement.
zrv_status zrv_parser_parse_input_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_node_id stmt = ZRV_NODE_NONE;
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_builtin_begin_stmt(parser, ZRV_AST_INPUT_STMT, &keyword, &node, &stmt));
    node->as.input_stmt.prompt = ZRV_NODE_NONE;
    node->as.input_stmt.target = ZRV_NODE_NONE;
    // A prompt is taken only when a string literal comes first, and it must then be followed by
    // ';', otherwise an error is emitted.
    if (zrv_parser_check(parser, ZRV_TOK_STRING_LITERAL) || zrv_parser_check(parser, ZRV_TOK_WSTRING_LITERAL)) {
        zrv_node_id prompt = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_parse_expression(parser, &prompt));
        zrv_parser_node(parser, stmt)->as.input_stmt.prompt = prompt;
        if (!zrv_parser_match(parser, ZRV_TOK_SEMICOLON))
            return zrv_parser_emit_error(parser, zrv_parser_current(parser), ZRV_PARSE_ERR_STRUCTURE,
                                         "expected ';' after prompt string");
    } else {
        // Without a prompt a leading ';' is skipped if present, so INPUT ; x reads x.
        zrv_parser_match(parser, ZRV_TOK_SEMICOLON);
    }
    zrv_string_view variable{};
    zrv_node_id target = ZRV_NODE_NONE;
    ZRV_TRY(zrv_builtin_parse_variable(parser, "expected variable name after INPUT", &variable, &target));
    // Parsing the variable makes nodes, so the statement node is looked up again before its fields
    // are written.
    node = zrv_parser_node(parser, stmt);
    node->as.input_stmt.variable = variable;
    node->as.input_stmt.target = target;
    *out = stmt;
    return ZRV_STATUS_OK;
}

zrv_status zrv_parser_parse_color_stmt(zrv_parser* parser, zrv_node_id* out) {
    // COLOR keeps both the foreground and background slots; either may be omitted.
    return parse_console_call(parser, "__ziva32_console_color", true, out);
}

zrv_status zrv_parser_parse_locate_stmt(zrv_parser* parser, zrv_node_id* out) {
    return parse_console_call(parser, "__ziva32_console_locate", true, out);
}

zrv_status zrv_parser_parse_width_stmt(zrv_parser* parser, zrv_node_id* out) {
    // WIDTH passes false, so only one argument is ever read.
    return parse_console_call(parser, "__ziva32_console_width", false, out);
}
