// The assignment-or-call statement, call statements made from expressions, and the helpers the
// built-in statement parsers share.
//
// Built-in statements make their statement node first and their child nodes after it; node ids
// appear in the AST dump, so this order is part of the output.
#include <cstdint>

#include "frontend/parser.h"
#include "frontend/parser_builtin_internal.h"

// ---- token tests ----------------------------------------------------------------------

zrv_status zrv_builtin_take_keyword(zrv_parser* parser, zrv_token_entry* out_keyword) {
    // The entry is copied out by value; copied entries still work with zrv_parser_text and
    // zrv_parser_span, so callers can read the keyword's text and span later. A null here means no
    // token is left, and the error is recorded at a zero span because there is no token to point
    // at.
    const zrv_token_entry* keyword = zrv_parser_consume(parser);
    if (keyword == nullptr)
        return zrv_parser_emit_error(parser, nullptr, ZRV_PARSE_ERR_STATEMENT, "expected statement");
    *out_keyword = *keyword;
    return ZRV_STATUS_OK;
}

// With else_ends true, ELSE and ELSEIF also end a built-in statement's arguments. A statement in
// the THEN part of a single-line IF therefore stops before the ELSE branch.
bool zrv_builtin_at_end(const zrv_parser* parser) { return zrv_parser_is_effective_eos(parser, true); }

// The end test is needed because ELSE and ELSEIF are keywords, and every keyword passes
// zrv_parser_is_name_kind. Without the test they would be taken as an optional name.
bool zrv_builtin_at_optional_name(const zrv_parser* parser) {
    const zrv_token_entry* token = zrv_parser_current(parser);
    return token != nullptr && zrv_parser_is_name_kind(token->kind) && !zrv_builtin_at_end(parser);
}

// The lexer gives a '#' that starts neither a directive nor a date as ZRV_TOK_UNKNOWN with the
// one-byte text "#". The length and data are checked before the first byte is read.
bool zrv_builtin_at_hash(const zrv_parser* parser) {
    const zrv_token_entry* token = zrv_parser_current(parser);
    return token != nullptr && token->kind == ZRV_TOK_UNKNOWN && zrv_parser_text(parser, token).length > 0 && zrv_parser_text(parser, token).data != nullptr &&
           zrv_parser_text(parser, token).data[0] == '#';
}

bool zrv_builtin_match_hash(zrv_parser* parser) {
    if (!zrv_builtin_at_hash(parser))
        return false;
    zrv_parser_consume(parser);
    return true;
}

// The next token is peeked with line ends counted. In "#1, x" the ',' is not a binary operator, so
// the literal is a plain file number. In "#1 + n" the '+' sends the caller to a full expression
// instead.
bool zrv_builtin_at_file_literal(const zrv_parser* parser) {
    const zrv_token_entry* token = zrv_parser_current(parser);
    if (token == nullptr || token->kind != ZRV_TOK_INTEGER_LITERAL)
        return false;
    const zrv_token_entry* next = zrv_parser_peek_token(parser, 1, false);
    return next == nullptr || !zrv_parser_is_binary_operator_kind(next->kind);
}

// Walks the token list by index: peeking the n-th token would rescan from the start each time.
bool zrv_builtin_comma_ahead(const zrv_parser* parser) {
    // The scan reads ahead by index and never moves the cursor. It stops at the ZRV_TOK_EOF that
    // ends the list at the latest. It is true only for a ',' at parenthesis depth 0 before the
    // statement ends. Example: "a(1, 2)" ends false because its comma is at depth 1, while "a(1),
    // b" gives true.
    if (parser == nullptr)
        return false;
    uint32_t depth = 0;
    for (size_t index = zrv_parser_skip_comments_index(parser, parser->position);;
         index = zrv_parser_skip_comments_index(parser, index + 1)) {
        const zrv_token_entry* token = zrv_parser_token_at(parser, index);
        if (token == nullptr || token->kind == ZRV_TOK_EOF || zrv_parser_is_statement_separator_kind(token->kind))
            return false;
        if (depth == 0 && (token->kind == ZRV_TOK_KW_ELSE || token->kind == ZRV_TOK_KW_ELSEIF))
            return false;
        // An unmatched ')' leaves depth at 0 instead of wrapping the unsigned counter. Commas
        // after it still count at depth 0.
        if (token->kind == ZRV_TOK_LPAREN)
            depth += 1;
        else if (token->kind == ZRV_TOK_RPAREN && depth > 0)
            depth -= 1;
        else if (token->kind == ZRV_TOK_COMMA && depth == 0)
            return true;
    }
}

// A null word gives false, so an optional peeked token can be passed straight in. The comparison
// ignores case.
bool zrv_builtin_word_is(const zrv_parser* parser, const zrv_token_entry* word, const char* text) {
    return word != nullptr && zrv_parser_sv_ieq_cstr(zrv_parser_text(parser, word), text);
}

// ---- node makers ------------------------------------------------------------------------

zrv_status zrv_builtin_make_number(zrv_parser* parser, uint64_t value, zrv_source_span span, zrv_node_id* out) {
    // The literal is made from a value rather than a source token. Only the token's kind and
    // integer value are filled in.
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_LITERAL_EXPR, span, &node, out));
    zrv_ast_literal_token& token = node->as.literal_expr.token;
    token.kind = ZRV_TOK_INTEGER_LITERAL;
    token.value.integer = value;
    return ZRV_STATUS_OK;
}

// The statement node takes the keyword's span. It is made before any child node, so its id comes
// first in the dump.
zrv_status zrv_builtin_begin_stmt(zrv_parser* parser, uint32_t kind, zrv_token_entry* out_keyword, zrv_ast_node** out_node,
                                  zrv_node_id* out) {
    ZRV_TRY(zrv_builtin_take_keyword(parser, out_keyword));
    return zrv_parser_make_node(parser, kind, zrv_parser_span(parser, out_keyword), out_node, out);
}

// The statement is made before its callee identifier so that it gets the lower id. The callee is
// set to none first, so a failed identifier creation leaves a defined value. The callee identifier
// shares the statement's span.
zrv_status zrv_builtin_begin_call(zrv_parser* parser, uint32_t kind, zrv_source_span span, zrv_string_view callee,
                                  zrv_node_id* out) {
    zrv_ast_node* node = nullptr;
    zrv_node_id stmt = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_make_node(parser, kind, span, &node, &stmt));
    node->as.call_stmt->callee = ZRV_NODE_NONE;
    zrv_node_id callee_id = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_make_identifier(parser, callee, span, &callee_id));
    // Making the identifier may have moved the node array, so the statement is fetched again by id
    // instead of reusing node.
    zrv_parser_node(parser, stmt)->as.call_stmt->callee = callee_id;
    *out = stmt;
    return ZRV_STATUS_OK;
}

// The callee text must be static, because it is stored as it is. The statement node is made right
// after the keyword is consumed.
zrv_status zrv_builtin_begin_keyword_call(zrv_parser* parser, const char* callee, zrv_token_entry* out_keyword,
                                          zrv_node_id* out) {
    ZRV_TRY(zrv_builtin_take_keyword(parser, out_keyword));
    return zrv_builtin_begin_call(parser, ZRV_AST_CALL_STMT, zrv_parser_span(parser, out_keyword), zrv_sv(callee), out);
}

zrv_status zrv_builtin_push_arg(zrv_parser* parser, zrv_node_id stmt, zrv_node_id arg) {
    // The node is fetched by id on every push, because any pointer the caller holds may be stale
    // after argument parsing. An unknown id gives INVALID_STATE.
    zrv_ast_node* node = zrv_parser_node(parser, stmt);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_STATE;
    return zrv_buffer_push<zrv_node_id>(&node->as.call_stmt->args, arg);
}

// At the statement's end nothing is pushed, so an absent trailing argument leaves the list one
// shorter instead of holding a none id.
zrv_status zrv_builtin_push_optional_arg(zrv_parser* parser, zrv_node_id stmt) {
    if (zrv_builtin_at_end(parser))
        return ZRV_STATUS_OK;
    zrv_node_id arg = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_expression(parser, &arg));
    return zrv_builtin_push_arg(parser, stmt, arg);
}

zrv_status zrv_builtin_push_list_arg(zrv_parser* parser, zrv_node_id stmt, bool* ended) {
    zrv_node_id arg = ZRV_NODE_NONE;
    // If zrv_builtin_ends_list classifies the expression's status as the end of the list, that
    // status is dropped and nothing is pushed. Any other failure is returned, and a success pushes
    // the argument.
    zrv_status status = zrv_parser_parse_expression(parser, &arg);
    *ended = zrv_builtin_ends_list(status);
    if (*ended)
        return ZRV_STATUS_OK;
    ZRV_TRY(status);
    return zrv_builtin_push_arg(parser, stmt, arg);
}

// A designator here is a name followed at once by '(' or '.', as in "arr(3)" or "rec.field". A
// bare name, or a name at the end of the line, does not qualify.
bool zrv_builtin_at_designator(const zrv_parser* parser) {
    const zrv_token_entry* name = zrv_parser_current(parser);
    const zrv_token_entry* next = zrv_parser_peek_token(parser, 1, false);
    return name != nullptr && zrv_parser_is_name_kind(name->kind) && next != nullptr &&
           (next->kind == ZRV_TOK_LPAREN || next->kind == ZRV_TOK_DOT);
}

zrv_status zrv_builtin_push_name_arg(zrv_parser* parser, zrv_node_id stmt) {
    zrv_node_id arg = ZRV_NODE_NONE;
    if (zrv_builtin_at_designator(parser)) {
        ZRV_TRY(zrv_parser_parse_designator_expr(parser, &arg));
    } else {
        // A bare name is consumed as one token and becomes an identifier with its source text.
        // This holds even when the token is a keyword kind.
        const zrv_token_entry* token = zrv_parser_consume(parser);
        if (token == nullptr)
            return ZRV_STATUS_INVALID_STATE;
        ZRV_TRY(zrv_parser_make_identifier(parser, zrv_parser_text(parser, token), zrv_parser_span(parser, token), &arg));
    }
    return zrv_builtin_push_arg(parser, stmt, arg);
}

// out_name is always the first token's text, so for "rec.field" it is "rec". out_target stays none
// for a bare name, which is how callers tell the two forms apart.
zrv_status zrv_builtin_parse_variable(zrv_parser* parser, const char* message, zrv_string_view* out_name,
                                      zrv_node_id* out_target) {
    const zrv_token_entry* name = zrv_parser_current(parser);
    if (name == nullptr || !zrv_parser_is_name_kind(name->kind))
        return zrv_parser_emit_error(parser, name, ZRV_PARSE_ERR_NAME, message);
    *out_name = zrv_parser_text(parser, name);
    *out_target = ZRV_NODE_NONE;
    if (zrv_builtin_at_designator(parser))
        return zrv_parser_parse_designator_expr(parser, out_target);
    zrv_parser_consume(parser);
    return ZRV_STATUS_OK;
}

zrv_status zrv_builtin_parse_file_number(zrv_parser* parser, zrv_source_span keyword_span, zrv_node_id* out) {
    if (zrv_builtin_at_file_literal(parser)) {
        // The literal's value comes from decoding the whole token. The number node takes the
        // keyword's span, not the literal's.
        const zrv_token_entry* literal = zrv_parser_consume(parser);
        zrv_token whole{};
        ZRV_TRY(zrv_parser_whole_token(parser, literal, &whole));
        return zrv_builtin_make_number(parser, whole.value.integer, keyword_span, out);
    }
    return zrv_parser_parse_expression(parser, out);
}

// Arguments are separated by ',', or also by TO when allow_to is set; for example "1, 2 TO 3"
// gives three arguments. The loop stops after an argument with no separator, leaving the rest for
// the caller. A trailing ',' before the end is accepted, because the end test runs again.
zrv_status zrv_builtin_parse_command_args(zrv_parser* parser, zrv_node_id stmt, bool allow_to) {
    while (!zrv_builtin_at_end(parser)) {
        bool ended = false;
        ZRV_TRY(zrv_builtin_push_list_arg(parser, stmt, &ended));
        if (ended)
            return ZRV_STATUS_OK;
        bool separated = zrv_parser_match(parser, ZRV_TOK_COMMA) || (allow_to && zrv_parser_match(parser, ZRV_TOK_KW_TO));
        if (!separated)
            break;
    }
    return ZRV_STATUS_OK;
}

// ---- assignment or call -------------------------------------------------------------------

zrv_status zrv_parser_make_call_stmt_from_expr(zrv_parser* parser, zrv_node_id expr_id, zrv_node_id* out_id) {
    // For a non-call expression, the expression itself becomes the callee. For "Foo(1, 2)" the
    // callee is Foo and the ids 1 and 2 are appended. The call expression node stays in the AST
    // with its own argument list.
    if (parser == nullptr || out_id == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_node* expr = zrv_parser_node(parser, expr_id);
    if (expr == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_node_id stmt = ZRV_NODE_NONE;
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_CALL_STMT, expr->span, &node, &stmt));
    // Creating the statement may have moved the array: fetch the expression again.
    expr = zrv_parser_node(parser, expr_id);
    if (expr->kind != ZRV_AST_CALL_EXPR) {
        node->as.call_stmt->callee = expr_id;
        *out_id = stmt;
        return ZRV_STATUS_OK;
    }
    // node is still valid here, because no node is created after the statement.
    node->as.call_stmt->callee = expr->as.call_expr.callee;
    const zrv_buffer* args = &expr->as.call_expr.args;
    if (args->count > 0) {
        // The raw append below copies bytes, so the element type of the source list is checked
        // first.
        if (!zrv_buffer_holds<zrv_node_id>(args))
            return ZRV_STATUS_INVALID_STATE;
        ZRV_TRY(zrv_buffer_append(&node->as.call_stmt->args, args->data, args->count));
    }
    *out_id = stmt;
    return ZRV_STATUS_OK;
}

namespace {

// The span runs from the target to the value, so "x = y + 1" covers x through 1. A missing value
// falls back to the target's span.
zrv_status make_assign_stmt(zrv_parser* parser, zrv_node_id target, zrv_node_id value, const zrv_token_entry& op,
                            zrv_node_id* out) {
    const zrv_ast_node* target_node = zrv_parser_node(parser, target);
    const zrv_ast_node* value_node = zrv_parser_node(parser, value);
    // The operator's own place is the span only when the target is missing.
    zrv_source_span span{};
    if (target_node != nullptr && value_node != nullptr)
        zrv_parser_span_merge(&span, &target_node->span, &value_node->span);
    else if (target_node != nullptr)
        span = target_node->span;
    else
        span = zrv_parser_span(parser, &op);
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_ASSIGN_STMT, span, &node, out));
    node->as.assign_stmt.target = target;
    node->as.assign_stmt.value = value;
    node->as.assign_stmt.op = op.kind;
    return ZRV_STATUS_OK;
}

// A call written without parentheses: MySub 1, 2. Unlike the built-in families, an argument
// that fails to parse fails the statement.
zrv_status parse_command_call(zrv_parser* parser, zrv_node_id callee, bool else_ends, zrv_node_id* out) {
    // Arguments are separated by ',' or ';', and by AS after NAME, so "NAME a AS b" gives the
    // arguments a and b. Anything left after an argument with no separator is left for the
    // statement dispatcher.
    const zrv_ast_node* callee_node = zrv_parser_node(parser, callee);
    if (callee_node == nullptr)
        return ZRV_STATUS_INVALID_STATE;
    // NAME old AS new: AS separates the two names like a ','. Read before the statement's node is
    // made: making a node may move the node array under callee_node.
    bool renames = callee_node->kind == ZRV_AST_IDENTIFIER_EXPR &&
                   zrv_parser_sv_ieq_cstr(callee_node->as.identifier_expr.name, "NAME");
    zrv_node_id stmt = ZRV_NODE_NONE;
    zrv_ast_node* node = nullptr;
    // The statement takes the callee's span and is made before its arguments are parsed.
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_CALL_STMT, callee_node->span, &node, &stmt));
    node->as.call_stmt->callee = callee;
    while (!zrv_parser_is_effective_eos(parser, else_ends)) {
        zrv_node_id arg = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_parse_expression(parser, &arg));
        ZRV_TRY(zrv_builtin_push_arg(parser, stmt, arg));
        if (!zrv_parser_match(parser, ZRV_TOK_COMMA) && !zrv_parser_match(parser, ZRV_TOK_SEMICOLON) &&
            !(renames && zrv_parser_match(parser, ZRV_TOK_KW_AS)))
            break;
    }
    *out = stmt;
    return ZRV_STATUS_OK;
}

}  // namespace

// The cases are tried in order. An assignment operator gives an assignment ("x = 1"). The
// statement's end gives a call from the designator ("Foo(1)" or "Refresh"). Then the array
// statement form is tried, and otherwise a command call ("Foo 1, 2").
zrv_status zrv_parser_parse_assignment_or_call_stmt(zrv_parser* parser, zrv_node_id* out_id, bool else_ends) {
    if (parser == nullptr || out_id == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_node_id target = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_designator_expr(parser, &target));
    const zrv_token_entry* op = zrv_parser_current(parser);
    if (op != nullptr && zrv_parser_is_assignment_kind(op->kind)) {
        // The operator entry is copied, so its kind and span travel to make_assign_stmt after the
        // value has been parsed.
        zrv_token_entry op_token = *zrv_parser_consume(parser);
        zrv_node_id value = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_parse_expression(parser, &value));
        return make_assign_stmt(parser, target, value, op_token, out_id);
    }
    if (zrv_parser_is_effective_eos(parser, else_ends))
        return zrv_parser_make_call_stmt_from_expr(parser, target, out_id);
    if (zrv_builtin_at_array_stmt(parser, target))
        return zrv_builtin_parse_array_stmt(parser, target, out_id);
    return parse_command_call(parser, target, else_ends, out_id);
}

// Without TO, nothing changes and to_args is left as it was.
zrv_status zrv_builtin_parse_to_targets(zrv_parser* parser, zrv_node_id stmt) {
    if (!zrv_parser_match(parser, ZRV_TOK_KW_TO))
        return ZRV_STATUS_OK;
    // Arguments parsed after TO are appended to the same list. to_args counts those trailing ones:
    // with two arguments before TO and "TO a, b", to_args is 2.
    size_t before = zrv_parser_node(parser, stmt)->as.call_stmt->args.count;
    ZRV_TRY(zrv_builtin_parse_command_args(parser, stmt, false));
    // Parsing the targets made nodes, so the statement is fetched again by id before it is
    // written.
    zrv_ast_call_stmt& call = *zrv_parser_node(parser, stmt)->as.call_stmt;
    call.to_args = static_cast<uint32_t>(call.args.count - before);
    return ZRV_STATUS_OK;
}
