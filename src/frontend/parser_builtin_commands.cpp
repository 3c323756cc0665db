// The command families THREAD, DIALOG, CONTROL, GRAPHIC, TCP and UDP: the keyword, a word that
// selects the runtime entry point (the callee), then the arguments. An argument that fails to
// parse ends the list; the statement is still returned.
#include "frontend/parser.h"
#include "frontend/parser_builtin_internal.h"

namespace {

// The word after the keyword when it is a name (the selectors give their default for null).
const zrv_token_entry* current_word(const zrv_parser* parser) {
    const zrv_token_entry* token = zrv_parser_current(parser);
    return token != nullptr && zrv_parser_is_name_kind(token->kind) ? token : nullptr;
}

// Consumes the deciding word when there is one.
void take_word(zrv_parser* parser, const zrv_token_entry* word) {
    if (word != nullptr)
        zrv_parser_consume(parser);
}

// CONTROL and GRAPHIC: SET / GET are consumed and the word after them decides together with them.
using pair_selector = zrv_string_view (*)(const zrv_parser*, const zrv_token_entry*, const zrv_token_entry*);
using word_selector = zrv_string_view (*)(const zrv_parser*, const zrv_token_entry*);

zrv_status parse_family(zrv_parser* parser, uint32_t kind, zrv_string_view (*select)(zrv_parser*, const zrv_token_entry&),
                        bool allow_to, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    ZRV_TRY(zrv_builtin_take_keyword(parser, &keyword));
    zrv_string_view callee = select(parser, keyword);
    zrv_node_id stmt = ZRV_NODE_NONE;
    ZRV_TRY(zrv_builtin_begin_call(parser, kind, zrv_parser_span(parser, &keyword), callee, &stmt));
    *out = stmt;
    return zrv_builtin_parse_command_args(parser, stmt, allow_to);
}

// DIALOG, CONTROL and GRAPHIC remember the words that chose the callee (the statement node does
// not exist yet while they are read).
struct gui_words {
    const zrv_token_entry* word;
    const zrv_token_entry* second;
};

zrv_string_view word_text(const zrv_parser* parser, const zrv_token_entry* word) { return zrv_parser_text(parser, word); }

zrv_string_view select_dialog(zrv_parser* parser, gui_words* words) {
    const zrv_token_entry* word = current_word(parser);
    take_word(parser, word);
    words->word = word;
    if (zrv_builtin_word_is(parser, word, "SHOW")) {
        const zrv_token_entry* mode = current_word(parser);
        if (zrv_builtin_word_is(parser, mode, "MODAL") || zrv_builtin_word_is(parser, mode, "MODELESS")) {
            take_word(parser, mode);
            words->second = mode;
        }
    }
    if (!zrv_builtin_word_is(parser, word, "SET"))
        return zrv_parser_get_dialog_helper(parser, word);
    const zrv_token_entry* second = current_word(parser);
    take_word(parser, second);
    words->second = second;
    return zrv_builtin_dialog_set_helper(parser, second);
}

zrv_string_view select_set_get_words(zrv_parser* parser, word_selector single, pair_selector pair, gui_words* words) {
    const zrv_token_entry* word = current_word(parser);
    words->word = word;
    if (zrv_builtin_word_is(parser, word, "SET") || zrv_builtin_word_is(parser, word, "GET")) {
        zrv_parser_consume(parser);
        words->second = current_word(parser);
        take_word(parser, words->second);
        return pair(parser, word, words->second);
    }
    take_word(parser, word);
    return single(parser, word);
}

zrv_string_view select_control(zrv_parser* parser, gui_words* words) {
    return select_set_get_words(parser, zrv_parser_get_control_helper, zrv_parser_get_control_double_helper, words);
}

zrv_string_view select_graphic(zrv_parser* parser, gui_words* words) {
    return select_set_get_words(parser, zrv_parser_get_graphic_helper, zrv_parser_get_graphic_double_helper, words);
}

// `CALL name` passes a procedure (a dialog's or control's CALLBACK): the word CALL is dropped.
void skip_call_word(zrv_parser* parser) {
    const zrv_token_entry* word = current_word(parser);
    const zrv_token_entry* next = zrv_parser_peek_token(parser, 1, false);
    if (zrv_builtin_word_is(parser, word, "CALL") && next != nullptr && zrv_parser_is_name_kind(next->kind))
        zrv_parser_consume(parser);
}

// Arguments separated by ',' or TO. An argument after TO that ends the statement is the target
// that receives the statement's result: a variable, element or member. Without TO the arguments
// are exactly the ','-separated list.
zrv_status parse_gui_args(zrv_parser* parser, zrv_node_id stmt) {
    bool after_to = zrv_parser_match(parser, ZRV_TOK_KW_TO);
    while (!zrv_builtin_at_end(parser)) {
        bool ended = false;
        if (after_to && zrv_builtin_at_optional_name(parser)) {
            ZRV_TRY(zrv_builtin_push_name_arg(parser, stmt));
        } else {
            skip_call_word(parser);
            ZRV_TRY(zrv_builtin_push_list_arg(parser, stmt, &ended));
        }
        if (ended)
            return ZRV_STATUS_OK;
        zrv_parser_node(parser, stmt)->as.call_stmt->form.target_last = after_to && zrv_builtin_at_end(parser);
        if (zrv_parser_match(parser, ZRV_TOK_COMMA))
            after_to = false;
        else if (zrv_parser_match(parser, ZRV_TOK_KW_TO))
            after_to = true;
        else
            break;
    }
    return ZRV_STATUS_OK;
}

zrv_status parse_gui_family(zrv_parser* parser, uint32_t kind, zrv_string_view (*select)(zrv_parser*, gui_words*),
                            zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    ZRV_TRY(zrv_builtin_take_keyword(parser, &keyword));
    gui_words words{};
    zrv_string_view callee = select(parser, &words);
    zrv_node_id stmt = ZRV_NODE_NONE;
    ZRV_TRY(zrv_builtin_begin_call(parser, kind, zrv_parser_span(parser, &keyword), callee, &stmt));
    *out = stmt;
    zrv_ast_command_form& form = zrv_parser_node(parser, stmt)->as.call_stmt->form;
    form.word = word_text(parser, words.word);
    form.second_word = word_text(parser, words.second);
    return parse_gui_args(parser, stmt);
}

zrv_string_view select_net(zrv_parser* parser, const zrv_token_entry& keyword) {
    const zrv_token_entry* word = current_word(parser);
    take_word(parser, word);
    return zrv_builtin_net_helper(parser, keyword.kind == ZRV_TOK_KW_UDP, word);
}

// A plain name directly before the statement end.
bool at_trailing_name(const zrv_parser* parser) {
    const zrv_token_entry* name = zrv_parser_current(parser);
    if (name == nullptr || !zrv_parser_is_name_kind(name->kind) || zrv_builtin_at_end(parser))
        return false;
    const zrv_token_entry* next = zrv_parser_peek_token(parser, 1, false);
    return next == nullptr || next->kind == ZRV_TOK_EOF || zrv_parser_is_statement_separator_kind(next->kind) ||
           next->kind == ZRV_TOK_KW_ELSE || next->kind == ZRV_TOK_KW_ELSEIF;
}

// What is left of a TCP/UDP statement is dropped, except a trailing TO name, which names where
// the result goes.
void skip_net_rest(zrv_parser* parser, zrv_node_id stmt) {
    while (!zrv_builtin_at_end(parser)) {
        if (zrv_parser_match(parser, ZRV_TOK_KW_TO) && at_trailing_name(parser)) {
            zrv_parser_node(parser, stmt)->as.call_stmt->to_target = zrv_parser_text(parser, zrv_parser_consume(parser));
            continue;
        }
        zrv_parser_consume(parser);
    }
}

}  // namespace

// THREAD word args... [TO target {, target}]: arguments follow one another, with or without a
// ',' between them; the targets after TO are counted in the statement's to_args.
zrv_status zrv_parser_parse_thread_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_token_entry keyword{};
    ZRV_TRY(zrv_builtin_take_keyword(parser, &keyword));
    const zrv_token_entry* word = current_word(parser);
    take_word(parser, word);
    zrv_node_id stmt = ZRV_NODE_NONE;
    ZRV_TRY(zrv_builtin_begin_call(parser, ZRV_AST_THREAD_STMT, zrv_parser_span(parser, &keyword), zrv_builtin_thread_helper(parser, word), &stmt));
    *out = stmt;
    while (!zrv_builtin_at_end(parser) && !zrv_parser_check(parser, ZRV_TOK_KW_TO)) {
        bool ended = false;
        ZRV_TRY(zrv_builtin_push_list_arg(parser, stmt, &ended));
        if (ended)
            return ZRV_STATUS_OK;
        zrv_parser_match(parser, ZRV_TOK_COMMA);
    }
    return zrv_builtin_parse_to_targets(parser, stmt);
}

zrv_status zrv_parser_parse_dialog_stmt(zrv_parser* parser, zrv_node_id* out) {
    return parse_gui_family(parser, ZRV_AST_DIALOG_STMT, select_dialog, out);
}

zrv_status zrv_parser_parse_control_stmt(zrv_parser* parser, zrv_node_id* out) {
    return parse_gui_family(parser, ZRV_AST_CONTROL_STMT, select_control, out);
}

zrv_status zrv_parser_parse_graphic_stmt(zrv_parser* parser, zrv_node_id* out) {
    return parse_gui_family(parser, ZRV_AST_GRAPHIC_STMT, select_graphic, out);
}

// TCP and UDP (the keyword tells which).
zrv_status zrv_parser_parse_tcp_stmt(zrv_parser* parser, zrv_node_id* out) {
    ZRV_TRY(parse_family(parser, ZRV_AST_NET_STMT, select_net, false, out));
    skip_net_rest(parser, *out);
    return ZRV_STATUS_OK;
}
