// File statements: OPEN, CLOSE, INPUT #, LINE INPUT, WRITE, GET, PUT, SEEK, LOCK and UNLOCK.
//
// A file number is an integer literal or, after '#' (and wherever nothing but a file number can
// stand), any expression, so that programs can keep file numbers in variables. A lone literal
// makes a number node without text, as it always has.
#include "frontend/parser.h"
#include "frontend/parser_builtin_internal.h"

namespace {

struct open_mode_word {
    const char* word;
    uint32_t mode;
};

constexpr open_mode_word open_modes[] = {
    {"INPUT", ZRV_AST_OPEN_MODE_INPUT},   {"OUTPUT", ZRV_AST_OPEN_MODE_OUTPUT},
    {"APPEND", ZRV_AST_OPEN_MODE_APPEND}, {"BINARY", ZRV_AST_OPEN_MODE_BINARY},
    {"RANDOM", ZRV_AST_OPEN_MODE_RANDOM},
};

uint32_t open_mode_from_word(zrv_string_view word) {
    for (const open_mode_word& entry : open_modes) {
        if (zrv_parser_sv_ieq_cstr(word, entry.word))
            return entry.mode;
    }
    return ZRV_AST_OPEN_MODE_NONE;
}

// Where OPEN and CLOSE keep their file number: a literal's value, or an expression node.
struct file_slot {
    uint32_t* number;
    zrv_node_id* expression;
};

file_slot file_slot_of(zrv_ast_node* node) {
    if (node->kind == ZRV_AST_OPEN_STMT)
        return {&node->as.open_stmt.file_number, &node->as.open_stmt.file};
    return {&node->as.close_stmt->file_number, &node->as.close_stmt->file};
}

void mark_file_written(zrv_ast_node* node) {
    if (node->kind == ZRV_AST_CLOSE_STMT)
        node->as.close_stmt->written = 1;
}

// The file number of OPEN ... AS and CLOSE: a literal is stored as a number without a node;
// anything else up to the statement end is an expression. Absent: file 1 stays.
zrv_status parse_stored_file_number(zrv_parser* parser, zrv_node_id stmt) {
    zrv_builtin_match_hash(parser);
    if (zrv_builtin_at_file_literal(parser)) {
        uint32_t number = zrv_parser_literal_u32(parser, zrv_parser_consume(parser));
        *file_slot_of(zrv_parser_node(parser, stmt)).number = number;
        mark_file_written(zrv_parser_node(parser, stmt));
        return ZRV_STATUS_OK;
    }
    if (zrv_builtin_at_end(parser))
        return ZRV_STATUS_OK;
    zrv_node_id file = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_expression(parser, &file));
    *file_slot_of(zrv_parser_node(parser, stmt)).expression = file;
    mark_file_written(zrv_parser_node(parser, stmt));
    return ZRV_STATUS_OK;
}

// After '#': the file number unless the statement ends or a ',' comes first.
bool file_number_follows(const zrv_parser* parser) {
    return !zrv_builtin_at_end(parser) && !zrv_parser_check(parser, ZRV_TOK_COMMA);
}

// The file number as the statement's first argument: parsed when written, else number 1.
zrv_status push_file_number_or_one(zrv_parser* parser, zrv_node_id stmt, zrv_source_span keyword_span,
                                   bool written) {
    zrv_node_id file = ZRV_NODE_NONE;
    if (written)
        ZRV_TRY(zrv_builtin_parse_file_number(parser, keyword_span, &file));
    else
        ZRV_TRY(zrv_builtin_make_number(parser, 1, keyword_span, &file));
    return zrv_builtin_push_arg(parser, stmt, file);
}

// The file number after the '#' of LINE INPUT # and WRITE #, pushed only when written.
zrv_status push_file_number_after_hash(zrv_parser* parser, zrv_node_id stmt, zrv_source_span keyword_span) {
    if (!file_number_follows(parser))
        return ZRV_STATUS_OK;
    zrv_node_id file = ZRV_NODE_NONE;
    ZRV_TRY(zrv_builtin_parse_file_number(parser, keyword_span, &file));
    return zrv_builtin_push_arg(parser, stmt, file);
}

// The leading file number of GET, PUT and SEEK ([#][n][,]), always made as the first argument
// (number 1 when none is written). Without '#' only a literal counts, unless a ',' follows later
// in the statement: then what stands before it is the file number (GET f, rec).
zrv_status push_leading_file_number(zrv_parser* parser, zrv_node_id stmt, zrv_source_span keyword_span) {
    bool hash = zrv_builtin_match_hash(parser);
    bool written = zrv_builtin_at_file_literal(parser) ||
                   (file_number_follows(parser) && (hash || zrv_builtin_comma_ahead(parser)));
    ZRV_TRY(push_file_number_or_one(parser, stmt, keyword_span, written));
    zrv_parser_match(parser, ZRV_TOK_COMMA);
    return ZRV_STATUS_OK;
}

// PUT and SEEK: the file number, then one optional expression; PUT may give a position first
// (PUT #n, position, value).
zrv_status parse_file_value_call(zrv_parser* parser, const char* callee, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_node_id stmt = ZRV_NODE_NONE;
    ZRV_TRY(zrv_builtin_begin_keyword_call(parser, callee, &keyword, &stmt));
    ZRV_TRY(push_leading_file_number(parser, stmt, zrv_parser_span(parser, &keyword)));
    ZRV_TRY(zrv_builtin_push_optional_arg(parser, stmt));
    if (zrv_parser_match(parser, ZRV_TOK_COMMA))
        ZRV_TRY(zrv_builtin_push_optional_arg(parser, stmt));
    *out = stmt;
    return ZRV_STATUS_OK;
}

// Whether the variable at the current name stands alone (the statement or the list goes on
// with ',' or ends after it), so that it is the target rather than the start of an expression.
bool variable_stands_alone(const zrv_parser* parser) {
    if (!zrv_builtin_at_optional_name(parser))
        return false;
    if (zrv_builtin_at_designator(parser))
        return true;
    const zrv_token_entry* next = zrv_parser_peek_token(parser, 1, false);
    return next == nullptr || next->kind == ZRV_TOK_EOF || next->kind == ZRV_TOK_COMMA ||
           next->kind == ZRV_TOK_KW_ELSE || next->kind == ZRV_TOK_KW_ELSEIF ||
           zrv_parser_is_statement_separator_kind(next->kind);
}

}  // namespace

// OPEN [path] [FOR mode] [AS [#]n]; what follows is left to the statement dispatcher.
zrv_status zrv_parser_parse_open_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_node_id stmt = ZRV_NODE_NONE;
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_builtin_begin_stmt(parser, ZRV_AST_OPEN_STMT, &keyword, &node, &stmt));
    node->as.open_stmt.path = ZRV_NODE_NONE;
    node->as.open_stmt.file_number = 1;
    node->as.open_stmt.file = ZRV_NODE_NONE;
    if (!zrv_builtin_at_end(parser)) {
        zrv_node_id path = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_parse_expression(parser, &path));
        zrv_parser_node(parser, stmt)->as.open_stmt.path = path;
    }
    if (zrv_parser_match(parser, ZRV_TOK_KW_FOR)) {
        const zrv_token_entry* word = zrv_parser_current(parser);
        if (word != nullptr && zrv_parser_is_name_kind(word->kind)) {
            zrv_parser_consume(parser);
            node = zrv_parser_node(parser, stmt);
            node->as.open_stmt.mode = open_mode_from_word(zrv_parser_text(parser, word));
            node->as.open_stmt.is_output = node->as.open_stmt.mode == ZRV_AST_OPEN_MODE_OUTPUT ? 1 : 0;
        }
    }
    if (zrv_parser_match(parser, ZRV_TOK_KW_AS))
        ZRV_TRY(parse_stored_file_number(parser, stmt));
    *out = stmt;
    return ZRV_STATUS_OK;
}

// CLOSE [#][n] {, [#]n}; CLOSE alone closes every file.
zrv_status zrv_parser_parse_close_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_node_id stmt = ZRV_NODE_NONE;
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_builtin_begin_stmt(parser, ZRV_AST_CLOSE_STMT, &keyword, &node, &stmt));
    node->as.close_stmt->file_number = 1;
    node->as.close_stmt->file = ZRV_NODE_NONE;
    ZRV_TRY(parse_stored_file_number(parser, stmt));
    // CLOSE #1, #2: every further number is an expression of the list.
    while (zrv_parser_node(parser, stmt)->as.close_stmt->written && zrv_parser_match(parser, ZRV_TOK_COMMA)) {
        zrv_builtin_match_hash(parser);
        if (zrv_builtin_at_end(parser))
            break;
        zrv_node_id file = ZRV_NODE_NONE;
        ZRV_TRY(zrv_builtin_parse_file_number(parser, zrv_parser_span(parser, &keyword), &file));
        ZRV_TRY(zrv_buffer_push<zrv_node_id>(&zrv_parser_node(parser, stmt)->as.close_stmt->more, file));
    }
    *out = stmt;
    return ZRV_STATUS_OK;
}

// INPUT #[n][,] var {, var}
zrv_status zrv_parser_parse_input_file_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_node_id stmt = ZRV_NODE_NONE;
    ZRV_TRY(zrv_builtin_begin_keyword_call(parser, "__ziva32_file_input_multi", &keyword, &stmt));
    bool hash = zrv_builtin_match_hash(parser);
    bool written = zrv_builtin_at_file_literal(parser) || (hash && file_number_follows(parser));
    ZRV_TRY(push_file_number_or_one(parser, stmt, zrv_parser_span(parser, &keyword), written));
    zrv_parser_match(parser, ZRV_TOK_COMMA);
    while (zrv_builtin_at_optional_name(parser)) {
        ZRV_TRY(zrv_builtin_push_name_arg(parser, stmt));
        if (!zrv_parser_match(parser, ZRV_TOK_COMMA))
            break;
    }
    *out = stmt;
    return ZRV_STATUS_OK;
}

// LINE INPUT [#n[,]] [var]
zrv_status zrv_parser_parse_lineinput_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    ZRV_TRY(zrv_builtin_take_keyword(parser, &keyword));
    if (!zrv_parser_match(parser, ZRV_TOK_KW_INPUT))
        return zrv_parser_emit_error(parser, zrv_parser_current(parser), ZRV_PARSE_ERR_STRUCTURE,
                                     "expected INPUT after LINE");
    bool hash = zrv_builtin_match_hash(parser);
    const char* callee = hash ? "__ziva32_line_input_file" : "__ziva32_line_input";
    zrv_node_id stmt = ZRV_NODE_NONE;
    ZRV_TRY(zrv_builtin_begin_call(parser, ZRV_AST_CALL_STMT, zrv_parser_span(parser, &keyword), zrv_sv(callee), &stmt));
    if (hash) {
        ZRV_TRY(push_file_number_after_hash(parser, stmt, zrv_parser_span(parser, &keyword)));
        zrv_parser_match(parser, ZRV_TOK_COMMA);
    }
    if (zrv_builtin_at_optional_name(parser))
        ZRV_TRY(zrv_builtin_push_name_arg(parser, stmt));
    *out = stmt;
    return ZRV_STATUS_OK;
}

// WRITE [#n[,]] expr {, expr}; an item that fails to parse ends the list.
zrv_status zrv_parser_parse_write_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    ZRV_TRY(zrv_builtin_take_keyword(parser, &keyword));
    bool hash = zrv_builtin_match_hash(parser);
    const char* callee = hash ? "__ziva32_file_write" : "__ziva32_write_stmt";
    zrv_node_id stmt = ZRV_NODE_NONE;
    ZRV_TRY(zrv_builtin_begin_call(parser, ZRV_AST_CALL_STMT, zrv_parser_span(parser, &keyword), zrv_sv(callee), &stmt));
    *out = stmt;
    if (hash) {
        zrv_status status = push_file_number_after_hash(parser, stmt, zrv_parser_span(parser, &keyword));
        if (zrv_builtin_ends_list(status))
            return ZRV_STATUS_OK;
        ZRV_TRY(status);
        zrv_parser_match(parser, ZRV_TOK_COMMA);
    }
    return zrv_builtin_parse_command_args(parser, stmt, false);
}

// GET [#][n][,] [[position,] var]
zrv_status zrv_parser_parse_get_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_node_id stmt = ZRV_NODE_NONE;
    ZRV_TRY(zrv_builtin_begin_keyword_call(parser, "GET", &keyword, &stmt));
    ZRV_TRY(push_leading_file_number(parser, stmt, zrv_parser_span(parser, &keyword)));
    if (variable_stands_alone(parser))
        ZRV_TRY(zrv_builtin_push_name_arg(parser, stmt));
    else if (!zrv_builtin_at_end(parser) && !zrv_parser_check(parser, ZRV_TOK_COMMA))
        ZRV_TRY(zrv_builtin_push_optional_arg(parser, stmt));  // the position of GET #n, position, var
    if (zrv_parser_match(parser, ZRV_TOK_COMMA) && zrv_builtin_at_optional_name(parser))
        ZRV_TRY(zrv_builtin_push_name_arg(parser, stmt));
    *out = stmt;
    return ZRV_STATUS_OK;
}

zrv_status zrv_parser_parse_put_stmt(zrv_parser* parser, zrv_node_id* out) {
    return parse_file_value_call(parser, "PUT", out);
}

zrv_status zrv_parser_parse_seek_stmt(zrv_parser* parser, zrv_node_id* out) {
    return parse_file_value_call(parser, "SEEK", out);
}

// LOCK [#][n] and UNLOCK [#][n]: the file number is the only argument (1 when none).
zrv_status zrv_parser_make_file_io_call_stmt(zrv_parser* parser, zrv_node_id* out_id, const char* name) {
    if (parser == nullptr || out_id == nullptr || name == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    zrv_node_id stmt = ZRV_NODE_NONE;
    ZRV_TRY(zrv_builtin_begin_keyword_call(parser, name, &keyword, &stmt));
    zrv_builtin_match_hash(parser);
    ZRV_TRY(push_file_number_or_one(parser, stmt, zrv_parser_span(parser, &keyword), file_number_follows(parser)));
    *out_id = stmt;
    return ZRV_STATUS_OK;
}

zrv_status zrv_parser_parse_lock_stmt(zrv_parser* parser, zrv_node_id* out) {
    return zrv_parser_make_file_io_call_stmt(parser, out, "LOCK");
}

zrv_status zrv_parser_parse_unlock_stmt(zrv_parser* parser, zrv_node_id* out) {
    return zrv_parser_make_file_io_call_stmt(parser, out, "UNLOCK");
}
