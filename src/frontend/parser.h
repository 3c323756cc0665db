// Recursive-descent parser over the lexer's token list, building nodes into an AST module.
//
// Parsing stops at the first error: the failing operation records one diagnostic with
// zrv_parser_emit_error and returns ZRV_STATUS_PARSE_ERROR, which every caller passes straight
// up. There is no recovery.
//
// Where each family lives:
//   parser_core.cpp          setup, token cursor, kind classification, errors, node helpers
//   parser_core_types.cpp    names, qualified names and type references
//   parser_expr.cpp          expressions (primary, postfix, precedence climbing, expression lists)
//   parser_decl.cpp          module, declaration dispatcher and every declaration
//   parser_stmt.cpp          statement blocks and the statement dispatcher
//   parser_stmt_control.cpp  control-flow statements
//   parser_builtin.cpp       assignment-or-call, command-style calls, helpers of the built-in families
//   parser_builtin_*.cpp     the built-in statement families (console, file, flow, commands, tables)
//
// Node pointers are valid only until the next node is created (the node array moves when it
// grows), so build lists in a local buffer and move them into the node afterwards, and fetch a
// node again by id after parsing anything below it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/diagnostics.h"
#include "support/memory.h"
#include "support/strings.h"
#include "frontend/ast.h"
#include "frontend/token.h"
#include "frontend/token_list.h"

struct zrv_build_options;

struct zrv_parser {
    const zrv_build_options* options;
    zrv_diag_engine* diag;
    const zrv_token_list* tokens;  // ending with ZRV_TOK_EOF
    uint32_t position;         // next token; always on a non-comment token or past the end
    zrv_ast_module* ast;
    uint32_t depth;  // current nesting of recursive parse operations
    // New nodes go to the module's side pool: a declaration inside a body is being parsed a
    // second time by the declaration parsers, next to the printed tree (see zrv_ast_module).
    uint8_t on_side;
};

// Deeper nesting than this is reported as an error instead of exhausting the stack.
inline constexpr uint32_t ZRV_PARSER_MAX_DEPTH = 1000;

// A pair of token kinds that ends a block; second == ZRV_TERMINATOR_ANY compares only the first.
struct zrv_terminator_pair {
    uint32_t first;
    uint32_t second;
};
inline constexpr uint32_t ZRV_TERMINATOR_ANY = 0xFFFF;

// Diagnostic codes of the parser.
inline constexpr uint32_t ZRV_PARSE_ERR_STRUCTURE = 1001;    // a structural token or terminator is missing
inline constexpr uint32_t ZRV_PARSE_ERR_NAME = 1002;         // a name is missing
inline constexpr uint32_t ZRV_PARSE_ERR_EXPRESSION = 1003;   // an expression problem
inline constexpr uint32_t ZRV_PARSE_ERR_TYPE = 1004;         // a type problem
inline constexpr uint32_t ZRV_PARSE_ERR_DECLARATION = 1006;  // declaration keyword / top-level item
inline constexpr uint32_t ZRV_PARSE_ERR_STATEMENT = 1007;    // statement keyword / stray block terminator
inline constexpr uint32_t ZRV_PARSE_ERR_ELSEIF = 1008;       // "expected ELSEIF"

// ==== parser_core.cpp ==============================================================

// Setup. Initialises the AST module when it has not been initialised.
zrv_status zrv_parser_init(zrv_parser* parser, const zrv_build_options* options, zrv_diag_engine* diag,
                           const zrv_token_list* tokens, zrv_ast_module* ast);
void zrv_parser_release(zrv_parser* parser);

// What a token of the list stands for (entries copied out of the list work too); a null token
// gives an empty text and a zero span.
inline zrv_string_view zrv_parser_text(const zrv_parser* parser, const zrv_token_entry* token) {
    return parser == nullptr ? zrv_string_view{} : zrv_token_list_text(parser->tokens, token);
}
inline zrv_source_span zrv_parser_span(const zrv_parser* parser, const zrv_token_entry* token) {
    return parser == nullptr ? zrv_source_span{} : zrv_token_list_span(parser->tokens, token);
}
// The whole token with its decoded value, for nodes that keep a copy; the token must be in the list.
zrv_status zrv_parser_whole_token(const zrv_parser* parser, const zrv_token_entry* token, zrv_token* out);
// Appends the whole token to a node's list of zrv_token.
zrv_status zrv_parser_keep_token(const zrv_parser* parser, zrv_buffer* list, const zrv_token_entry* token);

// Token cursor; every operation tolerates a null parser.
const zrv_token_entry* zrv_parser_token_at(const zrv_parser* parser, size_t index);
size_t zrv_parser_skip_comments_index(const zrv_parser* parser, size_t index);
// The n-th non-comment token from position (0 = current); line ends are not counted either when
// skip_eol is true. Null past the end.
const zrv_token_entry* zrv_parser_peek_token(const zrv_parser* parser, uint32_t n, bool skip_eol);
// The current token (peek 0, line ends counted); null at the end. The parser asks for it all
// the time, and the position normally stands on it already, so that case is inline.
const zrv_token_entry* zrv_parser_current_after_comments(const zrv_parser* parser);
inline const zrv_token_entry* zrv_parser_current(const zrv_parser* parser) {
    if (parser == nullptr)
        return nullptr;
    const zrv_token_entry* token = zrv_token_list_at(parser->tokens, parser->position);
    if (token == nullptr || token->kind != ZRV_TOK_COMMENT)
        return token;
    return zrv_parser_current_after_comments(parser);
}
const zrv_token_entry* zrv_parser_previous_token(const zrv_parser* parser);
// The last token consumed, skipping comments (for spans that end at it); null at the start.
const zrv_token_entry* zrv_parser_last_consumed_token(const zrv_parser* parser);
// The current token; moves past it and the comments after it. Null at the end.
inline const zrv_token_entry* zrv_parser_consume(zrv_parser* parser) {
    const zrv_token_entry* token = zrv_parser_current(parser);
    if (token == nullptr)
        return nullptr;
    // The entries are contiguous: the comments after the token are skipped in place.
    const zrv_token_entry* first = zrv_buffer_items<zrv_token_entry>(&parser->tokens->entries);
    const zrv_token_entry* end = first + parser->tokens->entries.count;
    const zrv_token_entry* next = token + 1;
    while (next != end && next->kind == ZRV_TOK_COMMENT)
        ++next;
    parser->position = static_cast<uint32_t>(next - first);
    return token;
}
inline bool zrv_parser_check(const zrv_parser* parser, uint32_t kind) {
    const zrv_token_entry* token = zrv_parser_current(parser);
    return token != nullptr && token->kind == kind;
}
bool zrv_parser_match(zrv_parser* parser, uint32_t kind);
bool zrv_parser_check_sequence(const zrv_parser* parser, uint32_t first, uint32_t second);
bool zrv_parser_matches_any_terminator(const zrv_parser* parser, const zrv_terminator_pair* pairs, size_t count);
void zrv_parser_skip_statement_separators(zrv_parser* parser);
// End of list, ZRV_TOK_EOF, a line end or colon; with else_ends also ELSE / ELSEIF.
bool zrv_parser_is_effective_eos(const zrv_parser* parser, bool else_ends);
// Only line ends remain before the end of file.
bool zrv_parser_at_eof(const zrv_parser* parser);
// The loops over the lines of a TYPE, UNION, ENUM, SELECT or ASM block: skips statement
// separators, then false when only line ends remain or END <closing> is next.
bool zrv_parser_next_block_line(zrv_parser* parser, uint32_t closing);

// Kind classification.
// The parser asks these for nearly every token, so the small ones are inline.
inline bool zrv_parser_is_name_kind(uint32_t kind) {  // identifiers and every keyword
    return kind == ZRV_TOK_IDENTIFIER || kind == ZRV_TOK_TYPED_IDENTIFIER || kind == ZRV_TOK_LABEL_IDENTIFIER ||
           kind >= ZRV_TOK_FIRST_KEYWORD;
}
inline bool zrv_parser_is_literal_kind(uint32_t kind) {
    return kind >= ZRV_TOK_INTEGER_LITERAL && kind <= ZRV_TOK_DATE_LITERAL;
}
bool zrv_parser_is_directive_kind(uint32_t kind);  // #COMPILE ... #PRAGMA
inline bool zrv_parser_is_statement_separator_kind(uint32_t kind) {
    return kind == ZRV_TOK_EOL || kind == ZRV_TOK_COLON;
}
inline bool zrv_parser_is_assignment_kind(uint32_t kind) {
    return kind == ZRV_TOK_ASSIGN || (kind >= ZRV_TOK_PLUS_ASSIGN && kind <= ZRV_TOK_MOD_ASSIGN);
}
bool zrv_parser_is_binary_operator_kind(uint32_t kind);
uint32_t zrv_parser_binary_precedence(uint32_t kind);  // 0 for non-operators
inline bool zrv_parser_is_right_associative(uint32_t kind) { return kind == ZRV_TOK_CARET; }
uint32_t zrv_parser_storage_class_from_token(uint32_t kind);
uint32_t zrv_parser_default_callconv(const zrv_build_options* options);
bool zrv_parser_sv_ieq_cstr(zrv_string_view view, const char* text);
void zrv_parser_span_merge(zrv_source_span* out, const zrv_source_span* first, const zrv_source_span* last);
// Moves the end of span to the end of last.
void zrv_parser_span_extend(zrv_source_span* span, const zrv_source_span* last);
// The span from the start of first to the end of last.
zrv_source_span zrv_parser_span_join(const zrv_source_span* first, const zrv_source_span* last);
// An integer literal's value in 32 bits (file numbers, fixed string lengths); a value that does
// not fit saturates, so that it stays out of range instead of wrapping into a valid one.
uint32_t zrv_parser_literal_u32(const zrv_parser* parser, const zrv_token_entry* token);

// Errors. Records one parser error (message "parse error" when null; the text must be static)
// at the token's span (zero span when null) and returns ZRV_STATUS_PARSE_ERROR.
zrv_status zrv_parser_emit_error(zrv_parser* parser, const zrv_token_entry* token, uint32_t code, const char* message);
// The consumed token, or null after recording the error at the current token.
const zrv_token_entry* zrv_parser_expect_token(zrv_parser* parser, uint32_t kind, uint32_t code, const char* message);
const zrv_token_entry* zrv_parser_expect_name_token(zrv_parser* parser, uint32_t code, const char* message);
// zrv_parser_expect_token for callers that need only the status.
zrv_status zrv_parser_expect(zrv_parser* parser, uint32_t kind, uint32_t code, const char* message);
// "END <closing>" (both required, error 1001 with the message of the missing one); a non-null
// span is extended to the closing keyword.
zrv_status zrv_parser_expect_end_pair(zrv_parser* parser, uint32_t closing, const char* end_message,
                                      const char* closing_message, zrv_source_span* span);

// Recursive operations bracket themselves with these: entering fails with "nesting too deep"
// (under the given code) beyond ZRV_PARSER_MAX_DEPTH. Leave only after a successful enter.
// Every expression and statement enters and leaves, so both are inline.
zrv_status zrv_parser_nesting_too_deep(zrv_parser* parser, uint32_t code);
inline zrv_status zrv_parser_enter_nesting(zrv_parser* parser, uint32_t code) {
    if (parser == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (parser->depth >= ZRV_PARSER_MAX_DEPTH)
        return zrv_parser_nesting_too_deep(parser, code);
    parser->depth += 1;
    return ZRV_STATUS_OK;
}
inline void zrv_parser_leave_nesting(zrv_parser* parser) {
    if (parser != nullptr && parser->depth > 0)
        parser->depth -= 1;
}

// Conveniences over the AST module of the parser. Nodes are made in the pool the parser builds
// into (zrv_parser_pool) and fetched by id from either pool.
inline zrv_ast_pool zrv_parser_pool(zrv_parser* parser) {
    return parser->on_side ? zrv_ast_side_pool(parser->ast) : zrv_ast_main_pool(parser->ast);
}
inline zrv_status zrv_parser_make_node(zrv_parser* parser, uint32_t kind, zrv_source_span span,
                                       zrv_ast_node** out_node, zrv_node_id* out_id) {
    if (parser == nullptr || parser->ast == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return zrv_ast_make_node(zrv_parser_pool(parser), kind, span, out_node, out_id);
}
// Consumes the keyword a dispatcher has seen and makes a node of kind at its span, before any
// node below it. PARSE_ERROR without a diagnostic when no token is left (direct calls only).
zrv_status zrv_parser_begin_keyword_node(zrv_parser* parser, uint32_t kind, const zrv_token_entry** out_keyword,
                                         zrv_ast_node** out_node, zrv_node_id* out_id);
inline zrv_ast_node* zrv_parser_node(zrv_parser* parser, zrv_node_id id) {
    return parser == nullptr ? nullptr : zrv_ast_node_at(parser->ast, id);
}
// The node's span; a zero span for none.
zrv_source_span zrv_parser_node_span(zrv_parser* parser, zrv_node_id id);
zrv_status zrv_parser_intern(zrv_parser* parser, zrv_string_view view, zrv_string_view* out);
// An identifier_expr of the name (stored as it is: a static text or a view of the source).
zrv_status zrv_parser_make_identifier(zrv_parser* parser, zrv_string_view name, zrv_source_span span,
                                      zrv_node_id* out);
// Moves a list built outside the node array into a node's list (the target is released first).
void zrv_parser_move_list(zrv_buffer* target, zrv_buffer* source);

// Names and types.
zrv_status zrv_parser_parse_qualified_name(zrv_parser* parser, zrv_string_view* out_name, zrv_source_span* out_span);
zrv_status zrv_parser_parse_string_or_name(zrv_parser* parser, zrv_string_view* out_name, zrv_source_span* out_span);
int32_t zrv_parser_builtin_from_text(zrv_string_view name);  // built-in type id or -1
// A built-in type_ref from the name's type suffix; ZRV_STATUS_FALSE (out stays none) without one.
zrv_status zrv_parser_infer_type_from_name(zrv_parser* parser, zrv_string_view name, zrv_source_span span,
                                           zrv_node_id* out_type);
zrv_status zrv_parser_parse_type_ref(zrv_parser* parser, zrv_node_id* out_type);

// ==== parser_expr.cpp ==============================================================

zrv_status zrv_parser_parse_expression(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_expression_prec(zrv_parser* parser, uint32_t min_precedence, zrv_node_id* out);
zrv_status zrv_parser_parse_primary_expr(zrv_parser* parser, zrv_node_id* out);
// The left side of assignments and call statements (the same operation as a primary expression).
zrv_status zrv_parser_parse_designator_expr(zrv_parser* parser, zrv_node_id* out);
// Appends expression ids separated by ',' or ';' to a list of zrv_node_id (not inside a node).
zrv_status zrv_parser_parse_expression_list(zrv_parser* parser, zrv_buffer* list, uint32_t terminator_kind);

// ==== parser_decl.cpp ==============================================================

// Parses the whole module; out_root receives the module node's id (also stored in ast->root).
zrv_status zrv_parser_parse_module(zrv_parser* parser, zrv_node_id* out_root);
// Declarations into the children list of owner (module or namespace node) until only line ends
// remain, or until one of the terminator pairs matches (count 0: none).
zrv_status zrv_parser_parse_module_declaration_list(zrv_parser* parser, zrv_node_id owner,
                                                    const zrv_terminator_pair* terminators, size_t count);
zrv_status zrv_parser_parse_declaration(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_directive_decl(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_const_decl(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_var_decl(zrv_parser* parser, uint32_t storage_class, uint8_t exported, zrv_node_id* out);
// Appends zrv_ast_parameter records to params (not inside a node); entered at '('.
zrv_status zrv_parser_parse_parameter_list(zrv_parser* parser, zrv_buffer* params);
zrv_status zrv_parser_parse_proc_decl(zrv_parser* parser, uint8_t exported, zrv_node_id* out);
zrv_status zrv_parser_parse_aggregate_decl(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_enum_decl(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_namespace_decl(zrv_parser* parser, zrv_node_id* out);

// ==== parser_stmt.cpp ==============================================================

zrv_status zrv_parser_parse_statement_block(zrv_parser* parser, const zrv_terminator_pair* terminators, size_t count,
                                            zrv_node_id* out);
zrv_status zrv_parser_parse_statement(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_statement_ex(zrv_parser* parser, zrv_node_id* out, bool else_ends);
zrv_status zrv_parser_parse_if_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_elseif_chain(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_select_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_for_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_do_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_while_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_jump_stmt(zrv_parser* parser, zrv_node_id* out, bool else_ends);
zrv_status zrv_parser_parse_try_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_redim_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_asm_stmt(zrv_parser* parser, zrv_node_id* out);

// ==== parser_builtin.cpp ===========================================================

zrv_status zrv_parser_parse_print_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_sleep_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_msgbox_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_open_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_close_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_input_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_input_file_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_lineinput_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_write_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_get_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_put_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_seek_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_lock_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_unlock_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_on_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_error_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_thread_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_dialog_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_control_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_graphic_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_tcp_stmt(zrv_parser* parser, zrv_node_id* out);  // TCP and UDP
zrv_status zrv_parser_parse_color_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_locate_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_width_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_data_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_read_stmt(zrv_parser* parser, zrv_node_id* out);
zrv_status zrv_parser_parse_restore_stmt(zrv_parser* parser, zrv_node_id* out);

zrv_status zrv_parser_parse_assignment_or_call_stmt(zrv_parser* parser, zrv_node_id* out_id, bool else_ends);
zrv_status zrv_parser_make_call_stmt_from_expr(zrv_parser* parser, zrv_node_id expr_id, zrv_node_id* out_id);
// The shared form of LOCK and UNLOCK; name is the callee's static text.
zrv_status zrv_parser_make_file_io_call_stmt(zrv_parser* parser, zrv_node_id* out_id, const char* name);

// Name selectors of the command families; a null token gives the default.
zrv_string_view zrv_parser_get_dialog_helper(const zrv_parser* parser, const zrv_token_entry* word);
zrv_string_view zrv_parser_get_control_helper(const zrv_parser* parser, const zrv_token_entry* word);
zrv_string_view zrv_parser_get_control_double_helper(const zrv_parser* parser, const zrv_token_entry* first, const zrv_token_entry* second);
zrv_string_view zrv_parser_get_graphic_helper(const zrv_parser* parser, const zrv_token_entry* word);
zrv_string_view zrv_parser_get_graphic_double_helper(const zrv_parser* parser, const zrv_token_entry* first, const zrv_token_entry* second);
