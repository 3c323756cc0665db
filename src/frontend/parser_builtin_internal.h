// Helpers shared by the built-in statement parsers (parser_builtin*.cpp); not a public interface.
#pragma once
#include <cstdint>

#include "frontend/parser.h"

// The statement's first keyword: consumed and returned. Records an error when no token is left
// (the dispatcher always calls at a keyword, so this only guards direct calls).
zrv_status zrv_builtin_take_keyword(zrv_parser* parser, zrv_token_entry* out_keyword);

// End of the statement for the argument lists of the built-in statements. ELSE and ELSEIF always
// end it: a keyword ELSE can never start an argument, and taking it as one would swallow the
// ELSE branch of a single-line IF.
bool zrv_builtin_at_end(const zrv_parser* parser);

// A name that may follow optionally (a variable, a label) and is not ELSE / ELSEIF.
bool zrv_builtin_at_optional_name(const zrv_parser* parser);

// The '#' that may precede a file number: an unknown token whose text starts with '#'.
bool zrv_builtin_at_hash(const zrv_parser* parser);
bool zrv_builtin_match_hash(zrv_parser* parser);

// An integer literal that stands alone as a file number (no operator continues it); its value
// is taken with zrv_parser_literal_u32.
bool zrv_builtin_at_file_literal(const zrv_parser* parser);

// Whether a ',' outside parentheses follows before the end of the statement.
bool zrv_builtin_comma_ahead(const zrv_parser* parser);

// The word's text equals text, compared without regard to case; false for no word.
bool zrv_builtin_word_is(const zrv_parser* parser, const zrv_token_entry* word, const char* text);

// An expression failure inside PRINT, WRITE and the command families ends the argument list;
// the diagnostic is already recorded and the statement node is still returned. Other failures
// (allocation) are passed up.
inline bool zrv_builtin_ends_list(zrv_status status) { return status == ZRV_STATUS_PARSE_ERROR; }

// Node makers. Names given as views are stored as they are (static texts or source views).
// The statement keyword, then the statement node of the kind at the keyword's span, before any
// node below it; out_node may be null.
zrv_status zrv_builtin_begin_stmt(zrv_parser* parser, uint32_t kind, zrv_token_entry* out_keyword, zrv_ast_node** out_node,
                                  zrv_node_id* out);
// An integer literal node without text, as made for file numbers.
zrv_status zrv_builtin_make_number(zrv_parser* parser, uint64_t value, zrv_source_span span, zrv_node_id* out);
// A statement node with the call layout (call_stmt or kinds 32-36) and its callee identifier.
zrv_status zrv_builtin_begin_call(zrv_parser* parser, uint32_t kind, zrv_source_span span, zrv_string_view callee,
                                  zrv_node_id* out);
// The statement keyword, then a call_stmt of a fixed callee at the keyword's span.
zrv_status zrv_builtin_begin_keyword_call(zrv_parser* parser, const char* callee, zrv_token_entry* out_keyword,
                                          zrv_node_id* out);
zrv_status zrv_builtin_push_arg(zrv_parser* parser, zrv_node_id stmt, zrv_node_id arg);
// One more argument unless the statement ends; a failed expression fails the statement.
zrv_status zrv_builtin_push_optional_arg(zrv_parser* parser, zrv_node_id stmt);
// One argument of a tolerant list: a failed expression sets *ended instead of failing (see
// zrv_builtin_ends_list).
zrv_status zrv_builtin_push_list_arg(zrv_parser* parser, zrv_node_id stmt, bool* ended);
// A variable written where a statement stores a value (INPUT, READ, LINE INPUT, GET): the
// current name token, and when '(' or '.' follows it, the whole element or member designator.
bool zrv_builtin_at_designator(const zrv_parser* parser);
// An argument for the variable at the current name token: an identifier made from the token
// (its text and span), or the designator expression for an element or member.
zrv_status zrv_builtin_push_name_arg(zrv_parser* parser, zrv_node_id stmt);
// The variable of INPUT and READ: a name is required (the error names the statement); out_target
// receives the designator for an element or member, none for a plain name.
zrv_status zrv_builtin_parse_variable(zrv_parser* parser, const char* message, zrv_string_view* out_name,
                                      zrv_node_id* out_target);

// The file number after '#' (or where one is expected): a lone integer literal becomes a number
// node without text; anything else is parsed as an expression.
zrv_status zrv_builtin_parse_file_number(zrv_parser* parser, zrv_source_span keyword_span, zrv_node_id* out);

// Arguments separated by ',' (and TO when allow_to) until the statement ends; an expression
// failure ends the list and is not passed up.
zrv_status zrv_builtin_parse_command_args(zrv_parser* parser, zrv_node_id stmt, bool allow_to);
// An optional `TO target {, target}` ending a statement: the targets become its last arguments and
// the statement counts them (to_args).
zrv_status zrv_builtin_parse_to_targets(zrv_parser* parser, zrv_node_id stmt);

// Name selectors of THREAD and TCP/UDP, and the second word of DIALOG SET (null: the default).
zrv_string_view zrv_builtin_thread_helper(const zrv_parser* parser, const zrv_token_entry* word);
zrv_string_view zrv_builtin_net_helper(const zrv_parser* parser, bool is_udp, const zrv_token_entry* word);
zrv_string_view zrv_builtin_dialog_set_helper(const zrv_parser* parser, const zrv_token_entry* second);

// ARRAY SORT / SCAN / INSERT / DELETE: target is the designator already read at the statement's
// start (the identifier ARRAY), and the current token is the word.
// GLOBALMEM ALLOC / FREE / LOCK / UNLOCK args [TO target], read again into the side pool from
// the keyword of a GLOBALMEM statement (the main tree keeps it as a skipped declaration).
zrv_status zrv_builtin_parse_globalmem_stmt(zrv_parser* parser, zrv_node_id* out);
bool zrv_builtin_at_array_stmt(const zrv_parser* parser, zrv_node_id target);
zrv_status zrv_builtin_parse_array_stmt(zrv_parser* parser, zrv_node_id target, zrv_node_id* out);
