// Parser setup, token cursor, kind classification and error reporting.
#include <cstring>

#include "frontend/parser.h"

// ---- setup ------------------------------------------------------------------------

zrv_status zrv_parser_init(zrv_parser* parser, const zrv_build_options* options, zrv_diag_engine* diag,
                           const zrv_token_list* tokens, zrv_ast_module* ast) {
    // diag is not checked: with a null engine, errors are still returned as a status but nothing
    // is recorded.
    if (parser == nullptr || options == nullptr || tokens == nullptr || ast == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *parser = zrv_parser{};
    parser->options = options;
    parser->diag = diag;
    parser->tokens = tokens;
    parser->ast = ast;
    // The cursor starts past any leading comments, so the first current token is never a comment.
    parser->position = static_cast<uint32_t>(zrv_parser_skip_comments_index(parser, 0));
    // The module is set up only while its node buffer has no element size; a module that is
    // already set up is kept and its nodes are added to.
    if (ast->nodes.element_size == 0)
        return zrv_ast_module_init(ast);
    return ZRV_STATUS_OK;
}

// Only the parser's own fields are cleared; the options, tokens, diagnostics engine and AST it
// points to are left untouched.
void zrv_parser_release(zrv_parser* parser) {
    if (parser != nullptr)
        *parser = zrv_parser{};
}

// ---- token cursor -----------------------------------------------------------------

zrv_status zrv_parser_whole_token(const zrv_parser* parser, const zrv_token_entry* token, zrv_token* out) {
    if (parser == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Token entries are compact records; zrv_token_list_expand fills in the full token that the
    // entry describes.
    return zrv_token_list_expand(parser->tokens, token, out);
}

// Stores a full copy of the token in list. An expansion failure is passed up before anything is
// pushed.
zrv_status zrv_parser_keep_token(const zrv_parser* parser, zrv_buffer* list, const zrv_token_entry* token) {
    zrv_token whole{};
    ZRV_TRY(zrv_parser_whole_token(parser, token, &whole));
    return zrv_buffer_push(list, whole);
}

const zrv_token_entry* zrv_parser_token_at(const zrv_parser* parser, size_t index) {
    return parser == nullptr ? nullptr : zrv_token_list_at(parser->tokens, index);
}

// Returns the index of the first non-comment token at or after index, or the first index past the
// list when only comments remain.
size_t zrv_parser_skip_comments_index(const zrv_parser* parser, size_t index) {
    const zrv_token_entry* token = nullptr;
    while ((token = zrv_parser_token_at(parser, index)) != nullptr && token->kind == ZRV_TOK_COMMENT)
        ++index;
    return index;
}

// n counts tokens ahead of the cursor, skipping comments always and EOLs only when skip_eol is
// set. For example, with COMMENT, EOL, NAME at the cursor, n = 0 gives NAME when skipping EOLs and
// EOL otherwise. Running off the list gives null.
const zrv_token_entry* zrv_parser_peek_token(const zrv_parser* parser, uint32_t n, bool skip_eol) {
    if (parser == nullptr)
        return nullptr;
    size_t index = zrv_parser_skip_comments_index(parser, parser->position);
    for (;;) {
        const zrv_token_entry* token = zrv_parser_token_at(parser, index);
        if (token == nullptr)
            return nullptr;
        if (!(skip_eol && token->kind == ZRV_TOK_EOL)) {
            if (n == 0)
                return token;
            --n;
        }
        index = zrv_parser_skip_comments_index(parser, index + 1);
    }
}

const zrv_token_entry* zrv_parser_current_after_comments(const zrv_parser* parser) {
    return zrv_parser_peek_token(parser, 0, false);
}

// Returns the raw previous entry, which may be a comment; zrv_parser_last_consumed_token skips
// those.
const zrv_token_entry* zrv_parser_previous_token(const zrv_parser* parser) {
    if (parser == nullptr || parser->position == 0)
        return nullptr;
    return zrv_parser_token_at(parser, parser->position - 1);
}

// Walks back from the cursor past comments; null when nothing but comments, or nothing at all,
// precedes it.
const zrv_token_entry* zrv_parser_last_consumed_token(const zrv_parser* parser) {
    if (parser == nullptr)
        return nullptr;
    for (size_t index = parser->position; index > 0; --index) {
        const zrv_token_entry* token = zrv_parser_token_at(parser, index - 1);
        if (token != nullptr && token->kind != ZRV_TOK_COMMENT)
            return token;
    }
    return nullptr;
}

bool zrv_parser_match(zrv_parser* parser, uint32_t kind) {
    if (!zrv_parser_check(parser, kind))
        return false;
    zrv_parser_consume(parser);
    return true;
}

// The second token is peeked without skipping EOL, so END at the end of one line followed by IF on
// the next is not the pair END IF. ZRV_TERMINATOR_ANY accepts any follower, or none.
bool zrv_parser_check_sequence(const zrv_parser* parser, uint32_t first, uint32_t second) {
    if (!zrv_parser_check(parser, first))
        return false;
    if (second == ZRV_TERMINATOR_ANY)
        return true;
    const zrv_token_entry* next = zrv_parser_peek_token(parser, 1, false);
    return next != nullptr && next->kind == second;
}

// A null table matches nothing; the first pair that matches ends the search.
bool zrv_parser_matches_any_terminator(const zrv_parser* parser, const zrv_terminator_pair* pairs, size_t count) {
    if (pairs == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (zrv_parser_check_sequence(parser, pairs[i].first, pairs[i].second))
            return true;
    }
    return false;
}

void zrv_parser_skip_statement_separators(zrv_parser* parser) {
    const zrv_token_entry* token = nullptr;
    while ((token = zrv_parser_current(parser)) != nullptr &&
           zrv_parser_is_statement_separator_kind(token->kind))
        zrv_parser_consume(parser);
}

// A missing token, EOF or a separator always ends the statement; ELSE and ELSEIF end it only when
// else_ends is set.
bool zrv_parser_is_effective_eos(const zrv_parser* parser, bool else_ends) {
    const zrv_token_entry* token = zrv_parser_current(parser);
    if (token == nullptr || token->kind == ZRV_TOK_EOF || zrv_parser_is_statement_separator_kind(token->kind))
        return true;
    return else_ends && (token->kind == ZRV_TOK_KW_ELSE || token->kind == ZRV_TOK_KW_ELSEIF);
}

bool zrv_parser_at_eof(const zrv_parser* parser) {
    // EOLs are skipped here, so trailing blank lines already count as end of file.
    const zrv_token_entry* token = zrv_parser_peek_token(parser, 0, true);
    return token == nullptr || token->kind == ZRV_TOK_EOF;
}

// Steps over separators, then reports whether another body line follows: false at end of file or
// at END followed by closing (END IF when closing is the IF keyword).
bool zrv_parser_next_block_line(zrv_parser* parser, uint32_t closing) {
    zrv_parser_skip_statement_separators(parser);
    return !zrv_parser_at_eof(parser) && !zrv_parser_check_sequence(parser, ZRV_TOK_KW_END, closing);
}

// ---- kind classification ----------------------------------------------------------

bool zrv_parser_is_directive_kind(uint32_t kind) { return kind >= ZRV_TOK_HASH_COMPILE && kind <= ZRV_TOK_HASH_PRAGMA; }

// A higher number binds tighter, and 0 marks a token that is not a binary operator. In a + b * c,
// STAR (5) outranks PLUS (4), so b * c groups first; ASSIGN sits with the comparisons, so = inside
// an expression compares.
uint32_t zrv_parser_binary_precedence(uint32_t kind) {
    switch (kind) {
    case ZRV_TOK_CARET:
        return 6;
    case ZRV_TOK_STAR:
    case ZRV_TOK_SLASH:
    case ZRV_TOK_BACKSLASH:
    case ZRV_TOK_KW_MOD:
        return 5;
    case ZRV_TOK_PLUS:
    case ZRV_TOK_MINUS:
    case ZRV_TOK_AMPERSAND:
        return 4;
    case ZRV_TOK_ASSIGN:
    case ZRV_TOK_LT:
    case ZRV_TOK_GT:
    case ZRV_TOK_LE:
    case ZRV_TOK_GE:
    case ZRV_TOK_NE:
        return 3;
    case ZRV_TOK_KW_AND:
        return 2;
    case ZRV_TOK_KW_OR:
    case ZRV_TOK_KW_XOR:
        return 1;
    default:
        return 0;
    }
}

bool zrv_parser_is_binary_operator_kind(uint32_t kind) { return zrv_parser_binary_precedence(kind) != 0; }

uint32_t zrv_parser_storage_class_from_token(uint32_t kind) {
    switch (kind) {
    case ZRV_TOK_KW_DIM:
        return ZRV_AST_STORAGE_DIM;
    case ZRV_TOK_KW_LOCAL:
        return ZRV_AST_STORAGE_LOCAL;
    case ZRV_TOK_KW_STATIC:
        return ZRV_AST_STORAGE_STATIC;
    case ZRV_TOK_KW_GLOBAL:
        return ZRV_AST_STORAGE_GLOBAL;
    case ZRV_TOK_KW_SHARED:
        return ZRV_AST_STORAGE_SHARED;
    default:
        return ZRV_AST_STORAGE_NONE;
    }
}

// The options are not consulted; every build gets stdcall.
uint32_t zrv_parser_default_callconv(const zrv_build_options*) { return ZRV_AST_CALLCONV_STDCALL; }

// A null text never equals anything, including an empty view.
bool zrv_parser_sv_ieq_cstr(zrv_string_view view, const char* text) {
    if (text == nullptr)
        return false;
    return zrv_string_view_iequals(view, zrv_sv(text));
}

// The start comes from first and the end from last. out may be the same object as first, because
// the merged span is built in a local before it is stored.
void zrv_parser_span_merge(zrv_source_span* out, const zrv_source_span* first, const zrv_source_span* last) {
    if (out == nullptr || first == nullptr || last == nullptr)
        return;
    zrv_source_span merged = *first;
    merged.end_line = last->end_line;
    merged.end_column = last->end_column;
    merged.end_offset = last->end_offset;
    *out = merged;
}

void zrv_parser_span_extend(zrv_source_span* span, const zrv_source_span* last) {
    zrv_parser_span_merge(span, span, last);
}

zrv_source_span zrv_parser_span_join(const zrv_source_span* first, const zrv_source_span* last) {
    zrv_source_span span{};
    zrv_parser_span_merge(&span, first, last);
    return span;
}

// Non-integer kinds yield 0, and values above UINT32_MAX are clamped: 5000000000 becomes
// 4294967295.
uint32_t zrv_parser_literal_u32(const zrv_parser* parser, const zrv_token_entry* token) {
    zrv_token_value decoded{};
    zrv_token_decode_value(token->kind, zrv_parser_text(parser, token), &decoded);
    uint64_t value = token->kind == ZRV_TOK_INTEGER_LITERAL ? decoded.integer : 0;
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// ---- errors -----------------------------------------------------------------------

zrv_status zrv_parser_emit_error(zrv_parser* parser, const zrv_token_entry* token, uint32_t code, const char* message) {
    // Without an engine nothing is recorded, but the caller still gets the parse error status.
    zrv_diag_engine* engine = parser != nullptr ? parser->diag : nullptr;
    if (engine == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    // A records buffer that was never set up is given diagnostic elements, with room for 4, on
    // first use.
    if (engine->records.element_size == 0)
        zrv_buffer_init_for<zrv_diagnostic>(&engine->records, 4);
    // If the buffer holds some other element type, the error is only counted and nothing is
    // appended to it.
    if (!zrv_buffer_holds<zrv_diagnostic>(&engine->records)) {
        engine->error_count += 1;
        return ZRV_STATUS_PARSE_ERROR;
    }
    zrv_diag_request request{};
    request.severity = ZRV_DIAG_ERROR;
    request.category = ZRV_DIAG_PARSER;
    request.code = code;
    if (token != nullptr)
        request.span = zrv_parser_span(parser, token);
    request.message = zrv_sv(message != nullptr ? message : "parse error");
    // A failed append leaves nothing to count; the parse fails either way.
    zrv_diag_report(engine, &request);
    return ZRV_STATUS_PARSE_ERROR;
}

// On a match the token is consumed and returned; otherwise a diagnostic is recorded, nothing is
// consumed and null comes back.
const zrv_token_entry* zrv_parser_expect_token(zrv_parser* parser, uint32_t kind, uint32_t code, const char* message) {
    if (zrv_parser_check(parser, kind))
        return zrv_parser_consume(parser);
    zrv_parser_emit_error(parser, zrv_parser_current(parser), code, message);
    return nullptr;
}

const zrv_token_entry* zrv_parser_expect_name_token(zrv_parser* parser, uint32_t code, const char* message) {
    const zrv_token_entry* token = zrv_parser_current(parser);
    if (token != nullptr && zrv_parser_is_name_kind(token->kind))
        return zrv_parser_consume(parser);
    zrv_parser_emit_error(parser, token, code, message);
    return nullptr;
}

zrv_status zrv_parser_expect(zrv_parser* parser, uint32_t kind, uint32_t code, const char* message) {
    return zrv_parser_expect_token(parser, kind, code, message) != nullptr ? ZRV_STATUS_OK : ZRV_STATUS_PARSE_ERROR;
}

// END and then the closing keyword must both follow; span, when given, is extended to end at the
// closing token.
zrv_status zrv_parser_expect_end_pair(zrv_parser* parser, uint32_t closing, const char* end_message,
                                      const char* closing_message, zrv_source_span* span) {
    ZRV_TRY(zrv_parser_expect(parser, ZRV_TOK_KW_END, ZRV_PARSE_ERR_STRUCTURE, end_message));
    const zrv_token_entry* token = zrv_parser_expect_token(parser, closing, ZRV_PARSE_ERR_STRUCTURE, closing_message);
    if (token == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    if (span != nullptr) {
        zrv_source_span closing = zrv_parser_span(parser, token);
        zrv_parser_span_extend(span, &closing);
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_parser_nesting_too_deep(zrv_parser* parser, uint32_t code) {
    return zrv_parser_emit_error(parser, zrv_parser_current(parser), code, "nesting too deep");
}

// ---- AST conveniences ---------------------------------------------------------------

zrv_status zrv_parser_begin_keyword_node(zrv_parser* parser, uint32_t kind, const zrv_token_entry** out_keyword,
                                         zrv_ast_node** out_node, zrv_node_id* out_id) {
    // Running out of tokens gives a parse error with no diagnostic, and *out_keyword is not
    // written in that case.
    const zrv_token_entry* keyword = zrv_parser_consume(parser);
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    *out_keyword = keyword;
    return zrv_parser_make_node(parser, kind, zrv_parser_span(parser, keyword), out_node, out_id);
}

// An id with no node gives an empty span rather than failing.
zrv_source_span zrv_parser_node_span(zrv_parser* parser, zrv_node_id id) {
    const zrv_ast_node* node = zrv_parser_node(parser, id);
    return node != nullptr ? node->span : zrv_source_span{};
}

zrv_status zrv_parser_make_identifier(zrv_parser* parser, zrv_string_view name, zrv_source_span span,
                                      zrv_node_id* out) {
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_IDENTIFIER_EXPR, span, &node, out));
    node->as.identifier_expr.name = name;
    return ZRV_STATUS_OK;
}

zrv_status zrv_parser_intern(zrv_parser* parser, zrv_string_view view, zrv_string_view* out) {
    if (parser == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return zrv_ast_intern_string(parser->ast, view, out);
}

// The target's old storage is released first, and the source is emptied so the moved storage has a
// single holder.
void zrv_parser_move_list(zrv_buffer* target, zrv_buffer* source) {
    if (target == nullptr || source == nullptr)
        return;
    zrv_buffer_release(target);
    *target = *source;
    *source = zrv_buffer{};
}
