// Statement blocks and the statement dispatcher.
//
// The dispatcher decides the statement form from the first token, in a fixed order: an
// assignment to FUNCTION, stray block terminators (errors), the control-flow keywords, the
// built-in statement families, declarations (skipped inside bodies), labels, and finally the
// assignment-or-call statement. The control-flow statements themselves are in
// parser_stmt_control.cpp.
#include <initializer_list>

#include "frontend/parser.h"
#include "frontend/parser_builtin_internal.h"

namespace {

// A block keyword that only a surrounding construct may consume; reaching the dispatcher means
// that construct did not expect it here.
bool at_block_terminator(const zrv_parser* parser, uint32_t kind) {
    switch (kind) {
    case ZRV_TOK_KW_ELSE:
    case ZRV_TOK_KW_ELSEIF:
    case ZRV_TOK_KW_CASE:
    case ZRV_TOK_KW_WEND:
    case ZRV_TOK_KW_NEXT:
    case ZRV_TOK_KW_LOOP:
        return true;
    case ZRV_TOK_KW_END:
        for (uint32_t closing : {ZRV_TOK_KW_IF, ZRV_TOK_KW_SELECT, ZRV_TOK_KW_TRY, ZRV_TOK_KW_PROPERTY,
                                 ZRV_TOK_KW_SUB, ZRV_TOK_KW_FUNCTION}) {
            if (zrv_parser_check_sequence(parser, ZRV_TOK_KW_END, closing))
                return true;
        }
        return false;
    default:
        return false;
    }
}

// Declarations that may appear inside a body; the parser records them as a directive_decl of
// the keyword's kind holding the statement's tokens (variables and constants are also parsed,
// see parse_on_side).
bool is_skipped_declaration(uint32_t kind) {
    if (zrv_parser_is_directive_kind(kind))
        return true;
    switch (kind) {
    case ZRV_TOK_KW_CALLBACK:
    case ZRV_TOK_KW_CONST:
    case ZRV_TOK_KW_DECLARE:
    case ZRV_TOK_KW_DIM:
    case ZRV_TOK_KW_ENUM:
    case ZRV_TOK_KW_FUNCTION:
    case ZRV_TOK_KW_GLOBAL:
    case ZRV_TOK_KW_IMPORT:
    case ZRV_TOK_KW_LOCAL:
    case ZRV_TOK_KW_NAMESPACE:
    case ZRV_TOK_KW_PROPERTY:
    case ZRV_TOK_KW_SHARED:
    case ZRV_TOK_KW_STATIC:
    case ZRV_TOK_KW_SUB:
    case ZRV_TOK_KW_TYPE:
    case ZRV_TOK_KW_UNION:
    case ZRV_TOK_KW_CLASS:
    case ZRV_TOK_KW_INTERFACE:
    case ZRV_TOK_KW_OBJECT:
    case ZRV_TOK_KW_COMMON:
    case ZRV_TOK_KW_DEFINT:
    case ZRV_TOK_KW_DEFLNG:
    case ZRV_TOK_KW_DEFDBL:
    case ZRV_TOK_KW_DEFSTR:
    case ZRV_TOK_KW_EXPLICIT:
    case ZRV_TOK_KW_GLOBALMEM:
        return true;
    default:
        return false;
    }
}

// The declarations whose statement the module-level declaration parsers read whole: variables
// and constants. The others are block declarations (TYPE, SUB, ...) or have no parser of their
// own; they keep only their tokens.
bool parses_on_side(uint32_t kind) {
    switch (kind) {
    case ZRV_TOK_KW_CONST:
    case ZRV_TOK_KW_DIM:
    case ZRV_TOK_KW_GLOBAL:
    case ZRV_TOK_KW_LOCAL:
    case ZRV_TOK_KW_SHARED:
    case ZRV_TOK_KW_STATIC:
    case ZRV_TOK_KW_GLOBALMEM:  // a statement: GLOBALMEM ALLOC size TO handle, ...
        return true;
    default:
        return false;
    }
}

// Parses the declaration at the cursor with the module-level declaration parsers, building into
// the side pool so that the printed tree keeps exactly its nodes. A malformed declaration is the
// parse error that those parsers report. The declaration must end where the statement ends (the
// token at `end`): tokens left before it, or an ELSE read as a name, are an error too.
zrv_status parse_on_side(zrv_parser* parser, uint32_t end, zrv_node_id* out) {
    zrv_buffer* side = &parser->ast->side_nodes;
    if (side->element_size == 0)
        ZRV_TRY(zrv_buffer_init_for<zrv_ast_node>(side, 0));
    const uint8_t was_on_side = parser->on_side;
    parser->on_side = 1;
    const zrv_token_entry* keyword = zrv_parser_current(parser);
    zrv_status status = keyword != nullptr && keyword->kind == ZRV_TOK_KW_GLOBALMEM
                            ? zrv_builtin_parse_globalmem_stmt(parser, out)
                            : zrv_parser_parse_declaration(parser, out);
    parser->on_side = was_on_side;
    ZRV_TRY(status);
    if (parser->position != end) {
        const zrv_token_entry* stray = zrv_parser_token_at(parser, parser->position < end ? parser->position : end);
        return zrv_parser_emit_error(parser, stray, ZRV_PARSE_ERR_STRUCTURE, "expected end of statement");
    }
    return ZRV_STATUS_OK;
}

zrv_status parse_skipped_declaration(zrv_parser* parser, zrv_node_id* out) {
    const uint32_t start = parser->position;
    const zrv_token_entry* keyword = nullptr;
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_begin_keyword_node(parser, ZRV_AST_DIRECTIVE_DECL, &keyword, &node, out));
    node->as.directive_decl->directive_kind = keyword->kind;
    node->as.directive_decl->side_root = ZRV_NODE_NONE;
    // No node is made while the tokens are copied, so the node pointer stays valid.
    while (!zrv_parser_is_effective_eos(parser, true))
        ZRV_TRY(zrv_parser_keep_token(parser, &node->as.directive_decl->tokens, zrv_parser_consume(parser)));
    if (!parses_on_side(keyword->kind))
        return ZRV_STATUS_OK;

    // Read the same statement again, from its keyword.
    const uint32_t end = parser->position;
    parser->position = start;
    zrv_node_id side_root = ZRV_NODE_NONE;
    ZRV_TRY(parse_on_side(parser, end, &side_root));
    node = zrv_parser_node(parser, *out);
    if (node == nullptr)
        return ZRV_STATUS_INTERNAL_ERROR;
    node->as.directive_decl->side_root = side_root;
    return ZRV_STATUS_OK;
}

zrv_status parse_label(zrv_parser* parser, zrv_node_id* out) {
    const zrv_token_entry* name = zrv_parser_consume(parser);
    zrv_source_span span = zrv_parser_span(parser, name);
    if (name->kind != ZRV_TOK_LABEL_IDENTIFIER) {
        const zrv_token_entry* colon = zrv_parser_consume(parser);
        zrv_source_span colon_span = zrv_parser_span(parser, colon);
        zrv_parser_span_extend(&span, &colon_span);
    }
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_LABEL_STMT, span, &node, out));
    node->as.label_stmt.name = zrv_parser_text(parser, name);
    return ZRV_STATUS_OK;
}

using builtin_parser = zrv_status (*)(zrv_parser*, zrv_node_id*);

// The built-in statement family that a keyword starts (INPUT is decided separately).
builtin_parser builtin_for(uint32_t kind) {
    switch (kind) {
    case ZRV_TOK_KW_PRINT: return zrv_parser_parse_print_stmt;
    case ZRV_TOK_KW_SLEEP: return zrv_parser_parse_sleep_stmt;
    case ZRV_TOK_KW_MSGBOX: return zrv_parser_parse_msgbox_stmt;
    case ZRV_TOK_KW_OPEN: return zrv_parser_parse_open_stmt;
    case ZRV_TOK_KW_CLOSE: return zrv_parser_parse_close_stmt;
    case ZRV_TOK_KW_LINE: return zrv_parser_parse_lineinput_stmt;
    case ZRV_TOK_KW_WRITE: return zrv_parser_parse_write_stmt;
    case ZRV_TOK_KW_GET: return zrv_parser_parse_get_stmt;
    case ZRV_TOK_KW_PUT: return zrv_parser_parse_put_stmt;
    case ZRV_TOK_KW_SEEK: return zrv_parser_parse_seek_stmt;
    case ZRV_TOK_KW_LOCK: return zrv_parser_parse_lock_stmt;
    case ZRV_TOK_KW_UNLOCK: return zrv_parser_parse_unlock_stmt;
    case ZRV_TOK_KW_ON: return zrv_parser_parse_on_stmt;
    case ZRV_TOK_KW_ERROR: return zrv_parser_parse_error_stmt;
    case ZRV_TOK_KW_THREAD: return zrv_parser_parse_thread_stmt;
    case ZRV_TOK_KW_DIALOG: return zrv_parser_parse_dialog_stmt;
    case ZRV_TOK_KW_CONTROL: return zrv_parser_parse_control_stmt;
    case ZRV_TOK_KW_GRAPHIC: return zrv_parser_parse_graphic_stmt;
    case ZRV_TOK_KW_COLOR: return zrv_parser_parse_color_stmt;
    case ZRV_TOK_KW_LOCATE: return zrv_parser_parse_locate_stmt;
    case ZRV_TOK_KW_WIDTH: return zrv_parser_parse_width_stmt;
    case ZRV_TOK_KW_TCP:
    case ZRV_TOK_KW_UDP: return zrv_parser_parse_tcp_stmt;
    case ZRV_TOK_KW_DATA: return zrv_parser_parse_data_stmt;
    case ZRV_TOK_KW_READ: return zrv_parser_parse_read_stmt;
    case ZRV_TOK_KW_RESTORE: return zrv_parser_parse_restore_stmt;
    default: return nullptr;
    }
}

// INPUT #n reads from a file; the '#' is the first byte of the next token (an unknown '#' or a
// date literal that starts at it).
bool input_names_file(const zrv_parser* parser) {
    const zrv_token_entry* next = zrv_parser_peek_token(parser, 1, false);
    return next != nullptr && zrv_parser_text(parser, next).length != 0 && zrv_parser_text(parser, next).data[0] == '#';
}

}  // namespace

// ---- blocks ---------------------------------------------------------------------------

zrv_status zrv_parser_parse_statement_block(zrv_parser* parser, const zrv_terminator_pair* terminators, size_t count,
                                            zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* first = zrv_parser_current(parser);
    zrv_node_id block_id = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_BLOCK_STMT, first != nullptr ? zrv_parser_span(parser, first) : zrv_source_span{},
                                 nullptr, &block_id));
    while (!zrv_parser_at_eof(parser)) {
        zrv_parser_skip_statement_separators(parser);
        const zrv_token_entry* token = zrv_parser_current(parser);
        if (token == nullptr || token->kind == ZRV_TOK_EOF)
            break;
        if (count != 0 && zrv_parser_matches_any_terminator(parser, terminators, count))
            break;
        zrv_node_id statement = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_parse_statement_ex(parser, &statement, false));
        const zrv_ast_node* parsed = zrv_parser_node(parser, statement);
        zrv_ast_node* block = zrv_parser_node(parser, block_id);
        if (parsed == nullptr || block == nullptr)
            return ZRV_STATUS_INTERNAL_ERROR;
        ZRV_TRY(zrv_buffer_push(&block->as.block_stmt.statements, statement));
        zrv_parser_span_extend(&block->span, &parsed->span);
        zrv_parser_skip_statement_separators(parser);
    }
    *out = block_id;
    return ZRV_STATUS_OK;
}

// ---- dispatcher ------------------------------------------------------------------------

namespace {

zrv_status dispatch_statement(zrv_parser* parser, zrv_node_id* out, bool else_ends) {
    zrv_parser_skip_statement_separators(parser);
    const zrv_token_entry* token = zrv_parser_current(parser);
    if (token == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    uint32_t kind = token->kind;

    // FUNCTION = value sets the function result; any other FUNCTION is a declaration.
    if (kind == ZRV_TOK_KW_FUNCTION) {
        const zrv_token_entry* next = zrv_parser_peek_token(parser, 1, false);
        if (next != nullptr && zrv_parser_is_assignment_kind(next->kind))
            return zrv_parser_parse_assignment_or_call_stmt(parser, out, else_ends);
    }
    if (at_block_terminator(parser, kind))
        return zrv_parser_emit_error(parser, token, ZRV_PARSE_ERR_STATEMENT, "unexpected block terminator");

    switch (kind) {
    case ZRV_TOK_KW_IF: return zrv_parser_parse_if_stmt(parser, out);
    case ZRV_TOK_KW_SELECT: return zrv_parser_parse_select_stmt(parser, out);
    case ZRV_TOK_KW_FOR: return zrv_parser_parse_for_stmt(parser, out);
    case ZRV_TOK_KW_DO: return zrv_parser_parse_do_stmt(parser, out);
    case ZRV_TOK_KW_WHILE: return zrv_parser_parse_while_stmt(parser, out);
    case ZRV_TOK_KW_EXIT:
    case ZRV_TOK_KW_GOSUB:
    case ZRV_TOK_KW_GOTO:
    case ZRV_TOK_KW_ITERATE:
    case ZRV_TOK_KW_RETURN:
    case ZRV_TOK_KW_THROW: return zrv_parser_parse_jump_stmt(parser, out, else_ends);
    case ZRV_TOK_KW_TRY: return zrv_parser_parse_try_stmt(parser, out);
    case ZRV_TOK_KW_REDIM: return zrv_parser_parse_redim_stmt(parser, out);
    case ZRV_TOK_KW_ASM: return zrv_parser_parse_asm_stmt(parser, out);
    case ZRV_TOK_KW_INPUT:
        return input_names_file(parser) ? zrv_parser_parse_input_file_stmt(parser, out)
                                        : zrv_parser_parse_input_stmt(parser, out);
    // Not allowed anywhere; the declaration dispatcher reports them.
    case ZRV_TOK_KW_MACRO:
    case ZRV_TOK_HASH_PRAGMA + 1: return zrv_parser_parse_declaration(parser, out);
    default: break;
    }
    if (builtin_parser parse = builtin_for(kind))
        return parse(parser, out);
    if (is_skipped_declaration(kind))
        return parse_skipped_declaration(parser, out);
    if (kind == ZRV_TOK_LABEL_IDENTIFIER)
        return parse_label(parser, out);
    if (zrv_parser_is_name_kind(kind)) {
        const zrv_token_entry* next = zrv_parser_peek_token(parser, 1, false);
        if (next != nullptr && next->kind == ZRV_TOK_COLON)
            return parse_label(parser, out);
    }
    return zrv_parser_parse_assignment_or_call_stmt(parser, out, else_ends);
}

}  // namespace

zrv_status zrv_parser_parse_statement(zrv_parser* parser, zrv_node_id* out) {
    return zrv_parser_parse_statement_ex(parser, out, false);
}

zrv_status zrv_parser_parse_statement_ex(zrv_parser* parser, zrv_node_id* out, bool else_ends) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Statements nest through blocks and single-line IFs; bound the recursion so that hostile
    // input ends with a diagnostic instead of exhausting the stack.
    ZRV_TRY(zrv_parser_enter_nesting(parser, ZRV_PARSE_ERR_STATEMENT));
    zrv_status status = dispatch_statement(parser, out, else_ends);
    zrv_parser_leave_nesting(parser);
    return status;
}
