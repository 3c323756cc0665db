// Control-flow statements: IF with ELSEIF chains, SELECT CASE, FOR, DO, WHILE, jumps, TRY,
// REDIM and ASM.
//
// Node order matters (--emit-ast prints ids): a jump or REDIM node is made right after its
// keyword, every other statement node after all of its parts, so its id follows theirs.
#include "frontend/parser.h"

namespace {

// The opening keyword; a missing one is error 1007 with the statement's own message.
const zrv_token_entry* expect_keyword(zrv_parser* parser, uint32_t kind, const char* message) {
    // Returns the keyword's token, or nullptr once the error is reported. Every caller below turns
    // nullptr into ZRV_STATUS_PARSE_ERROR and keeps the token for the node's span.
    return zrv_parser_expect_token(parser, kind, ZRV_PARSE_ERR_STATEMENT, message);
}

// Every required word or symbol after the opening keyword goes through here: THEN, CASE, '=', TO,
// NEXT, LOOP, WEND and ')'. Those failures therefore report ZRV_PARSE_ERR_STRUCTURE, not the
// statement error that expect_keyword uses.
zrv_status expect_structure(zrv_parser* parser, uint32_t kind, const char* message) {
    return zrv_parser_expect(parser, kind, ZRV_PARSE_ERR_STRUCTURE, message);
}

// END <closing> where both halves share one message ("expected END SELECT").
zrv_status expect_end(zrv_parser* parser, uint32_t closing, const char* message) {
    // SELECT, IF, TRY and ASM all close through this helper.
    return zrv_parser_expect_end_pair(parser, closing, message, message, nullptr);
}

// A block form starts when the line ends right after THEN.
bool at_separator(const zrv_parser* parser) {
    // A colon counts as a line end here. So IF x THEN: y takes the block form and must be closed
    // by END IF, while IF x THEN y is the single-line form.
    return zrv_parser_check(parser, ZRV_TOK_EOL) || zrv_parser_check(parser, ZRV_TOK_COLON);
}

// A block starts after the separators that end its header line, so that its span starts at its
// first statement.
template <size_t N>
zrv_status parse_block(zrv_parser* parser, const zrv_terminator_pair (&terminators)[N], zrv_node_id* out) {
    zrv_parser_skip_statement_separators(parser);
    // N is the table's length, deduced from the array reference, so callers pass their constexpr
    // tables without a separate count.
    return zrv_parser_parse_statement_block(parser, terminators, N, out);
}

// The THEN block of the block form stops at ELSEIF or ELSE whatever follows them, or at END
// followed by IF. parse_conditional then checks which one it stopped on.
constexpr zrv_terminator_pair kThenTerminators[] = {
    {ZRV_TOK_KW_ELSEIF, ZRV_TERMINATOR_ANY}, {ZRV_TOK_KW_ELSE, ZRV_TERMINATOR_ANY}, {ZRV_TOK_KW_END, ZRV_TOK_KW_IF}};
// Used for the ELSE block, the last part of an IF chain, so only END IF ends it.
constexpr zrv_terminator_pair kEndIf[] = {{ZRV_TOK_KW_END, ZRV_TOK_KW_IF}};

// What IF and ELSEIF share: the condition and the parts after THEN.
struct conditional {
    zrv_node_id condition = ZRV_NODE_NONE;
    zrv_node_id then_part = ZRV_NODE_NONE;
    // Holds one of three things: the ELSE block, the IF node built from an ELSEIF chain, or the
    // single-line ELSE statement. It stays ZRV_NODE_NONE when there is none.
    zrv_node_id else_part = ZRV_NODE_NONE;
    // Set from the token right after THEN. zrv_parser_parse_if_stmt reads it to decide whether END
    // IF must follow.
    bool block_form = false;
};

// The condition, THEN, and then the parts: the block form reads the THEN block and then an
// ELSEIF chain or an ELSE block; the single-line form one statement for each part.
zrv_status parse_conditional(zrv_parser* parser, const char* then_message, conditional* out) {
    ZRV_TRY(zrv_parser_parse_expression(parser, &out->condition));
    ZRV_TRY(expect_structure(parser, ZRV_TOK_KW_THEN, then_message));
    out->block_form = at_separator(parser);
    if (out->block_form) {
        ZRV_TRY(parse_block(parser, kThenTerminators, &out->then_part));
        // An ELSEIF turns the rest of the chain into one nested IF node stored as else_part. The
        // nested call reads its own ELSEIF or ELSE, so IF a ... ELSEIF b ... ELSE ... END IF nests
        // as IF(a, then, IF(b, then, ELSE block)).
        if (zrv_parser_check(parser, ZRV_TOK_KW_ELSEIF))
            return zrv_parser_parse_elseif_chain(parser, &out->else_part);
        if (zrv_parser_match(parser, ZRV_TOK_KW_ELSE))
            return parse_block(parser, kEndIf, &out->else_part);
        // With neither ELSEIF nor ELSE, else_part stays ZRV_NODE_NONE and the caller expects END
        // IF next.
        return ZRV_STATUS_OK;
    }
    // The single-line form reads exactly one statement after THEN and, if ELSE follows, exactly
    // one after ELSE.
    ZRV_TRY(zrv_parser_parse_statement_ex(parser, &out->then_part, true));
    if (zrv_parser_match(parser, ZRV_TOK_KW_ELSE))
        return zrv_parser_parse_statement_ex(parser, &out->else_part, true);
    return ZRV_STATUS_OK;
}

// Shared by IF and ELSEIF, so every link of a chain is an ordinary ZRV_AST_IF_STMT node.
zrv_status make_if_node(zrv_parser* parser, zrv_source_span span, const conditional& parts, zrv_node_id* out) {
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_IF_STMT, span, &node, out));
    node->as.if_stmt.condition = parts.condition;
    node->as.if_stmt.then_branch = parts.then_part;
    node->as.if_stmt.else_branch = parts.else_part;
    return ZRV_STATUS_OK;
}

// One CASE arm: the values (none for CASE ELSE) and the body up to the next CASE or END SELECT.
zrv_status parse_case_arm(zrv_parser* parser, zrv_ast_case_arm* arm) {
    // CASE is required at the start of every arm, so a line inside the SELECT block that does not
    // begin with CASE is a structure error.
    ZRV_TRY(expect_structure(parser, ZRV_TOK_KW_CASE, "expected CASE in SELECT block"));
    // CASE ELSE leaves arm->values empty, and that empty list is what tells an ELSE arm apart from
    // an arm with values.
    if (!zrv_parser_match(parser, ZRV_TOK_KW_ELSE)) {
        do {
            zrv_node_id value = ZRV_NODE_NONE;
            ZRV_TRY(zrv_parser_parse_expression(parser, &value));
            // Values are pushed in source order: CASE 1, 2, 3 gives three entries.
            ZRV_TRY(zrv_buffer_push(&arm->values, value));
        } while (zrv_parser_match(parser, ZRV_TOK_COMMA));
    }
    static constexpr zrv_terminator_pair kArmTerminators[] = {{ZRV_TOK_KW_CASE, ZRV_TERMINATOR_ANY},
                                                              {ZRV_TOK_KW_END, ZRV_TOK_KW_SELECT}};
    // The body stops at any CASE, which starts the next arm, or at END SELECT, so one arm never
    // takes in the next.
    return parse_block(parser, kArmTerminators, &arm->body);
}

// The test of a DO loop: WHILE or UNTIL and its condition, after DO or after LOOP (a loop has at
// most one).
bool at_loop_test(const zrv_parser* parser) {
    return zrv_parser_check(parser, ZRV_TOK_KW_WHILE) || zrv_parser_check(parser, ZRV_TOK_KW_UNTIL);
}

zrv_status parse_loop_test(zrv_parser* parser, bool* is_until, zrv_node_id* condition) {
    *is_until = zrv_parser_consume(parser)->kind == ZRV_TOK_KW_UNTIL;
    return zrv_parser_parse_expression(parser, condition);
}

// EXIT and ITERATE may name the construct they leave.
uint32_t exit_kind(zrv_parser* parser) {
    const zrv_token_entry* next = zrv_parser_current(parser);
    // A missing current token is treated as end-of-file and falls to the default: a plain EXIT
    // with nothing consumed.
    switch (next != nullptr ? uint32_t{next->kind} : uint32_t{ZRV_TOK_EOF}) {
    // Each named construct here is consumed, so after EXIT FOR the parser stands past FOR and the
    // jump's span ends at FOR.
    case ZRV_TOK_KW_FOR: zrv_parser_consume(parser); return ZRV_AST_JUMP_EXIT_FOR;
    case ZRV_TOK_KW_DO: zrv_parser_consume(parser); return ZRV_AST_JUMP_EXIT_DO;
    case ZRV_TOK_KW_WHILE: zrv_parser_consume(parser); return ZRV_AST_JUMP_EXIT_WHILE;
    case ZRV_TOK_KW_FUNCTION: zrv_parser_consume(parser); return ZRV_AST_JUMP_EXIT_PROC;
    // EXIT LOOP consumes LOOP but gives the same kind as a bare EXIT.
    case ZRV_TOK_KW_LOOP: zrv_parser_consume(parser); return ZRV_AST_JUMP_EXIT;
    // EXIT SUB and EXIT PROPERTY leave the procedure too. The keyword stays, so the statement
    // after it is still the (skipped) declaration the tree has always held.
    case ZRV_TOK_KW_SUB:
    // Nothing is consumed for these two: EXIT SUB gives ZRV_AST_JUMP_EXIT_PROC with SUB still
    // current.
    case ZRV_TOK_KW_PROPERTY: return ZRV_AST_JUMP_EXIT_PROC;
    default: return ZRV_AST_JUMP_EXIT;
    }
}

uint32_t iterate_kind(zrv_parser* parser) {
    const zrv_token_entry* next = zrv_parser_current(parser);
    switch (next != nullptr ? uint32_t{next->kind} : uint32_t{ZRV_TOK_EOF}) {
    case ZRV_TOK_KW_FOR: zrv_parser_consume(parser); return ZRV_AST_JUMP_ITERATE_FOR;
    case ZRV_TOK_KW_DO: zrv_parser_consume(parser); return ZRV_AST_JUMP_ITERATE_DO;
    case ZRV_TOK_KW_WHILE: zrv_parser_consume(parser); return ZRV_AST_JUMP_ITERATE_WHILE;
    case ZRV_TOK_KW_LOOP: zrv_parser_consume(parser); return ZRV_AST_JUMP_ITERATE;
    // A token not listed above, or end of input, consumes nothing. ITERATE LOOP and a bare ITERATE
    // give the same kind.
    default: return ZRV_AST_JUMP_ITERATE;
    }
}

zrv_status parse_redim_bounds(zrv_parser* parser, zrv_buffer* bounds) {
    // A ')' right after '(' gives an empty list, so REDIM a() has no bounds.
    if (!zrv_parser_check(parser, ZRV_TOK_RPAREN)) {
        do {
            zrv_node_id bound = ZRV_NODE_NONE;
            ZRV_TRY(zrv_parser_parse_expression(parser, &bound));
            ZRV_TRY(zrv_buffer_push(bounds, bound));
            // Bounds go into one flat list: a dimension adds one expression, or two when it has
            // TO. For example, (10, 1 TO 5) gives three entries: 10, 1 and 5.
            if (zrv_parser_match(parser, ZRV_TOK_KW_TO)) {
                ZRV_TRY(zrv_parser_parse_expression(parser, &bound));
                ZRV_TRY(zrv_buffer_push(bounds, bound));
            }
        } while (zrv_parser_match(parser, ZRV_TOK_COMMA));
    }
    // The caller consumed the '(' before this call, so only the closing ')' is checked here.
    return expect_structure(parser, ZRV_TOK_RPAREN, "expected ')' after REDIM bounds");
}

// One source line of an ASM block: its tokens joined by single spaces, interned, and where it
// stands. A colon ends the line as it ends any statement; the mark says how it did.
zrv_status parse_asm_line(zrv_parser* parser, zrv_string_view* out, zrv_ast_asm_line* mark) {
    // The guard releases the builder on every return path, including each ZRV_TRY failure below.
    zrv_string_builder line{};
    zrv_scope_guard release_line([&] { zrv_string_builder_release(&line); });
    ZRV_TRY(zrv_string_builder_init(&line, 64));
    *mark = zrv_ast_asm_line{};
    const zrv_token_entry* last = nullptr;
    uint32_t count = 0;
    // Tokens are taken one at a time until the statement ends. No expression parsing happens here,
    // so any token kind is accepted as text.
    while (!zrv_parser_is_effective_eos(parser, false)) {
        const zrv_token_entry* token = zrv_parser_consume(parser);
        // The first token sets where the span starts, and a label identifier in that first place
        // marks the line as a label.
        if (last == nullptr) {
            mark->span = zrv_parser_span(parser, token);
            if (token->kind == ZRV_TOK_LABEL_IDENTIFIER)
                mark->flags |= ZRV_AST_ASM_LINE_LABEL;
        } else {
            // The separator goes only between tokens, so the tokens mov and eax become "mov eax"
            // with no leading or trailing space.
            ZRV_TRY(zrv_string_builder_append_cstr(&line, " "));
        }
        // Each token moves the span's end, so after the loop the span runs from the first token to
        // the end of the last.
        mark->span.end_line = zrv_parser_span(parser, token).end_line;
        mark->span.end_column = zrv_parser_span(parser, token).end_column;
        mark->span.end_offset = zrv_parser_span(parser, token).end_offset;
        ZRV_TRY(zrv_string_builder_append(&line, zrv_parser_text(parser, token)));
        last = token;
        ++count;
    }
    const zrv_token_entry* end = zrv_parser_current(parser);
    // A colon counts here only when it touches the last token: it must start at the offset where
    // that token ends and be in the same file.
    if (last != nullptr && end != nullptr && end->kind == ZRV_TOK_COLON &&
        zrv_parser_span(parser, end).start_offset == zrv_parser_span(parser, last).end_offset && zrv_parser_span(parser, end).file_id == zrv_parser_span(parser, last).file_id)
        mark->flags |= count == 1 ? ZRV_AST_ASM_LINE_LABEL : ZRV_AST_ASM_LINE_SPLIT;
    // The joined text goes into the tree's interned storage, and out receives the interned view.
    return zrv_ast_intern_builder(parser->ast, &line, out);
}

}  // namespace

// ---- IF ---------------------------------------------------------------------------------

zrv_status zrv_parser_parse_if_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword = expect_keyword(parser, ZRV_TOK_KW_IF, "expected IF");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    conditional parts;
    ZRV_TRY(parse_conditional(parser, "expected THEN after IF condition", &parts));
    // Only the outermost IF of a chain consumes END IF.
    if (parts.block_form)
        ZRV_TRY(expect_end(parser, ZRV_TOK_KW_IF, "expected END IF"));
    // The IF's span runs from the keyword through the THEN part only; it does not cover the ELSE
    // part or END IF.
    zrv_source_span span = zrv_parser_span(parser, keyword);
    zrv_source_span then_span = zrv_parser_node_span(parser, parts.then_part);
    zrv_parser_span_extend(&span, &then_span);
    return make_if_node(parser, span, parts, out);
}

zrv_status zrv_parser_parse_elseif_chain(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // ELSEIF reports ZRV_PARSE_ERR_ELSEIF, not the statement error that expect_keyword uses.
    const zrv_token_entry* keyword =
        zrv_parser_expect_token(parser, ZRV_TOK_KW_ELSEIF, ZRV_PARSE_ERR_ELSEIF, "expected ELSEIF");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    conditional parts;
    ZRV_TRY(parse_conditional(parser, "expected THEN after ELSEIF condition", &parts));
    // An ELSEIF node's span is its keyword alone, unlike the outer IF, whose span reaches over its
    // THEN part.
    return make_if_node(parser, zrv_parser_span(parser, keyword), parts, out);
}

// ---- SELECT CASE --------------------------------------------------------------------------

zrv_status zrv_parser_parse_select_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword = expect_keyword(parser, ZRV_TOK_KW_SELECT, "expected SELECT");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    // CASE after SELECT is optional, so SELECT x and SELECT CASE x parse the same way.
    zrv_parser_match(parser, ZRV_TOK_KW_CASE);
    zrv_node_id subject = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_expression(parser, &subject));

    zrv_buffer arms{};
    // If any later step fails, the guard releases every arm already pushed.
    zrv_scope_guard release([&] { zrv_ast_case_arm_buffer_release(&arms); });
    ZRV_TRY(zrv_buffer_init_for<zrv_ast_case_arm>(&arms, 0));
    while (zrv_parser_next_block_line(parser, ZRV_TOK_KW_SELECT)) {
        zrv_ast_case_arm arm{};
        arm.body = ZRV_NODE_NONE;
        // Each arm owns its values buffer. The guard reaches only arms already in the list, so an
        // arm whose parse or push fails is released just below.
        ZRV_TRY(zrv_buffer_init_for<zrv_node_id>(&arm.values, 0));
        zrv_status status = parse_case_arm(parser, &arm);
        if (status == ZRV_STATUS_OK)
            status = zrv_buffer_push(&arms, arm);
        if (status != ZRV_STATUS_OK) {
            zrv_ast_case_arm_release(&arm);
            return status;
        }
    }
    // The node is made only after END SELECT, and its span is that of the SELECT keyword alone.
    ZRV_TRY(expect_end(parser, ZRV_TOK_KW_SELECT, "expected END SELECT"));

    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_SELECT_STMT, zrv_parser_span(parser, keyword), &node, out));
    node->as.select_stmt.subject = subject;
    zrv_parser_move_list(&node->as.select_stmt.arms, &arms);
    return ZRV_STATUS_OK;
}

// ---- loops --------------------------------------------------------------------------------

zrv_status zrv_parser_parse_for_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword = expect_keyword(parser, ZRV_TOK_KW_FOR, "expected FOR");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    const zrv_token_entry* variable = zrv_parser_expect_name_token(parser, ZRV_PARSE_ERR_NAME, "expected FOR loop variable");
    if (variable == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    ZRV_TRY(expect_structure(parser, ZRV_TOK_ASSIGN, "expected '=' in FOR statement"));
    zrv_node_id start = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_expression(parser, &start));
    ZRV_TRY(expect_structure(parser, ZRV_TOK_KW_TO, "expected TO in FOR statement"));
    zrv_node_id end = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_expression(parser, &end));
    zrv_node_id step = ZRV_NODE_NONE;
    // Without STEP, step stays ZRV_NODE_NONE.
    if (zrv_parser_match(parser, ZRV_TOK_KW_STEP))
        ZRV_TRY(zrv_parser_parse_expression(parser, &step));

    static constexpr zrv_terminator_pair kNext[] = {{ZRV_TOK_KW_NEXT, ZRV_TERMINATOR_ANY}};
    zrv_node_id body = ZRV_NODE_NONE;
    ZRV_TRY(parse_block(parser, kNext, &body));
    // The body stops in front of NEXT, and NEXT is required here.
    ZRV_TRY(expect_structure(parser, ZRV_TOK_KW_NEXT, "expected NEXT to close FOR loop"));
    // NEXT may repeat the variable's name; it is not compared.
    const zrv_token_entry* after = zrv_parser_current(parser);
    if (after != nullptr && zrv_parser_is_name_kind(after->kind))
        zrv_parser_consume(parser);

    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_FOR_STMT, zrv_parser_span(parser, keyword), &node, out));
    // The loop variable is stored as the name's text, not as a node.
    node->as.for_stmt.variable = zrv_parser_text(parser, variable);
    node->as.for_stmt.start = start;
    node->as.for_stmt.end = end;
    node->as.for_stmt.step = step;
    node->as.for_stmt.body = body;
    return ZRV_STATUS_OK;
}

zrv_status zrv_parser_parse_do_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword = expect_keyword(parser, ZRV_TOK_KW_DO, "expected DO");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_node_id condition = ZRV_NODE_NONE;
    bool is_until = false;
    // The test comes either right after DO or after LOOP. When DO already has one, a WHILE or
    // UNTIL after LOOP is not read here.
    bool test_first = at_loop_test(parser);
    if (test_first)
        ZRV_TRY(parse_loop_test(parser, &is_until, &condition));
    static constexpr zrv_terminator_pair kLoop[] = {{ZRV_TOK_KW_LOOP, ZRV_TERMINATOR_ANY}};
    zrv_node_id body = ZRV_NODE_NONE;
    ZRV_TRY(parse_block(parser, kLoop, &body));
    ZRV_TRY(expect_structure(parser, ZRV_TOK_KW_LOOP, "expected LOOP to close DO block"));
    // Example: DO ... LOOP UNTIL done gives test_first 0 and is_until 1. A DO ... LOOP with no
    // test leaves condition ZRV_NODE_NONE and both flags 0.
    if (!test_first && at_loop_test(parser))
        ZRV_TRY(parse_loop_test(parser, &is_until, &condition));

    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_DO_STMT, zrv_parser_span(parser, keyword), &node, out));
    node->as.do_stmt.condition = condition;
    node->as.do_stmt.body = body;
    node->as.do_stmt.test_first = test_first ? 1 : 0;
    node->as.do_stmt.is_until = is_until ? 1 : 0;
    return ZRV_STATUS_OK;
}

zrv_status zrv_parser_parse_while_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword = expect_keyword(parser, ZRV_TOK_KW_WHILE, "expected WHILE");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_node_id condition = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_expression(parser, &condition));
    static constexpr zrv_terminator_pair kWend[] = {{ZRV_TOK_KW_WEND, ZRV_TERMINATOR_ANY}};
    zrv_node_id body = ZRV_NODE_NONE;
    ZRV_TRY(parse_block(parser, kWend, &body));
    // WEND is the only closer; the body block stops in front of it.
    ZRV_TRY(expect_structure(parser, ZRV_TOK_KW_WEND, "expected WEND"));

    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_WHILE_STMT, zrv_parser_span(parser, keyword), &node, out));
    node->as.while_stmt.condition = condition;
    node->as.while_stmt.body = body;
    return ZRV_STATUS_OK;
}

// ---- jumps --------------------------------------------------------------------------------

zrv_status zrv_parser_parse_jump_stmt(zrv_parser* parser, zrv_node_id* out, bool else_ends) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword = nullptr;
    zrv_ast_node* node = nullptr;
    zrv_node_id id = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_begin_keyword_node(parser, ZRV_AST_JUMP_STMT, &keyword, &node, &id));
    // Defaults are written at once, so a node left behind by a failed parse below holds a RETURN
    // with no value.
    node->as.jump_stmt.jump_kind = ZRV_AST_JUMP_RETURN;
    node->as.jump_stmt.value = ZRV_NODE_NONE;

    uint32_t jump_kind = ZRV_AST_JUMP_RETURN;
    zrv_string_view label{};
    zrv_node_id value = ZRV_NODE_NONE;
    switch (keyword->kind) {
    case ZRV_TOK_KW_EXIT: jump_kind = exit_kind(parser); break;
    case ZRV_TOK_KW_ITERATE: jump_kind = iterate_kind(parser); break;
    case ZRV_TOK_KW_GOTO:
    case ZRV_TOK_KW_GOSUB: {
        jump_kind = keyword->kind == ZRV_TOK_KW_GOTO ? ZRV_AST_JUMP_GOTO : ZRV_AST_JUMP_GOSUB;
        // A line number is not a label: the label stays empty and the number is left alone.
        const zrv_token_entry* target = zrv_parser_current(parser);
        if (target != nullptr && zrv_parser_is_name_kind(target->kind))
            label = zrv_parser_text(parser, zrv_parser_consume(parser));
        break;
    }
    case ZRV_TOK_KW_RETURN:
        // Only RETURN uses else_ends, and only for this end-of-statement test. A RETURN at the end
        // of its statement keeps value as ZRV_NODE_NONE.
        if (!zrv_parser_is_effective_eos(parser, else_ends))
            ZRV_TRY(zrv_parser_parse_expression(parser, &value));
        break;
    case ZRV_TOK_KW_THROW:
        jump_kind = ZRV_AST_JUMP_THROW;
        // THROW always needs an expression.
        ZRV_TRY(zrv_parser_parse_expression(parser, &value));
        break;
    // Any other keyword keeps RETURN as the kind, with an empty label and no value.
    default: break;
    }

    // The node is fetched again by id after the operands are parsed, since that parsing makes
    // nodes of its own. The pointer from zrv_parser_begin_keyword_node is not reused past it.
    node = zrv_parser_node(parser, id);
    if (node == nullptr)
        return ZRV_STATUS_INTERNAL_ERROR;
    node->as.jump_stmt.jump_kind = jump_kind;
    node->as.jump_stmt.label = label;
    node->as.jump_stmt.value = value;
    // The span grows to the last consumed token. GOTO done ends at done, while EXIT SUB ends at
    // EXIT because SUB is left unconsumed.
    zrv_source_span last_span = zrv_parser_span(parser, zrv_parser_last_consumed_token(parser));
    zrv_parser_span_extend(&node->span, &last_span);
    *out = id;
    return ZRV_STATUS_OK;
}

// ---- TRY ----------------------------------------------------------------------------------

zrv_status zrv_parser_parse_try_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword = expect_keyword(parser, ZRV_TOK_KW_TRY, "expected TRY");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    static constexpr zrv_terminator_pair kTryTerminators[] = {{ZRV_TOK_KW_CATCH, ZRV_TERMINATOR_ANY},
                                                              {ZRV_TOK_KW_END, ZRV_TOK_KW_TRY}};
    static constexpr zrv_terminator_pair kEndTry[] = {{ZRV_TOK_KW_END, ZRV_TOK_KW_TRY}};
    zrv_node_id try_block = ZRV_NODE_NONE;
    ZRV_TRY(parse_block(parser, kTryTerminators, &try_block));
    zrv_node_id catch_block = ZRV_NODE_NONE;
    // CATCH is optional. Without it, catch_block stays ZRV_NODE_NONE and END TRY must follow the
    // try block.
    if (zrv_parser_match(parser, ZRV_TOK_KW_CATCH))
        ZRV_TRY(parse_block(parser, kEndTry, &catch_block));
    ZRV_TRY(expect_end(parser, ZRV_TOK_KW_TRY, "expected END TRY"));

    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_TRY_STMT, zrv_parser_span(parser, keyword), &node, out));
    node->as.try_stmt.try_block = try_block;
    node->as.try_stmt.catch_block = catch_block;
    node->as.try_stmt.reserved = ZRV_NODE_NONE;
    return ZRV_STATUS_OK;
}

// ---- REDIM --------------------------------------------------------------------------------

zrv_status zrv_parser_parse_redim_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword = expect_keyword(parser, ZRV_TOK_KW_REDIM, "expected REDIM");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_ast_node* node = nullptr;
    zrv_node_id id = ZRV_NODE_NONE;
    // The REDIM node is made right after its keyword, and its fields are filled in two stages
    // around the parsing below.
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_REDIM_STMT, zrv_parser_span(parser, keyword), &node, &id));
    node->as.redim_stmt->type = ZRV_NODE_NONE;
    // PRESERVE is optional and is recognised only straight after REDIM.
    node->as.redim_stmt->preserve = zrv_parser_match(parser, ZRV_TOK_KW_PRESERVE) ? 1 : 0;

    zrv_string_view name{};
    zrv_source_span name_span{};
    ZRV_TRY(zrv_parser_parse_qualified_name(parser, &name, &name_span));
    zrv_buffer bounds{};
    zrv_scope_guard release_bounds([&] { zrv_buffer_release(&bounds); });
    ZRV_TRY(zrv_buffer_init_for<zrv_node_id>(&bounds, 0));
    if (zrv_parser_match(parser, ZRV_TOK_LPAREN))
        ZRV_TRY(parse_redim_bounds(parser, &bounds));
    zrv_node_id type = ZRV_NODE_NONE;
    if (zrv_parser_match(parser, ZRV_TOK_KW_AS))
        ZRV_TRY(zrv_parser_parse_type_ref(parser, &type));

    // As in the jump parser, the node is looked up by id again because the name, bounds and type
    // parsing ran since it was made.
    node = zrv_parser_node(parser, id);
    if (node == nullptr)
        return ZRV_STATUS_INTERNAL_ERROR;
    node->as.redim_stmt->name = name;
    node->as.redim_stmt->type = type;
    zrv_parser_move_list(&node->as.redim_stmt->bounds, &bounds);
    *out = id;
    return ZRV_STATUS_OK;
}

// ---- ASM ----------------------------------------------------------------------------------

zrv_status zrv_parser_parse_asm_stmt(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword = expect_keyword(parser, ZRV_TOK_KW_ASM, "expected ASM");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_buffer lines{};
    // lines and marks are parallel: entry k of each describes the k-th line of the block.
    zrv_buffer marks{};
    zrv_scope_guard release_lines([&] {
        zrv_buffer_release(&lines);
        zrv_buffer_release(&marks);
    });
    ZRV_TRY(zrv_buffer_init_for<zrv_string_view>(&lines, 0));
    ZRV_TRY(zrv_buffer_init_for<zrv_ast_asm_line>(&marks, 0));
    // Each ASM line is read as raw tokens, not as statements, for as long as
    // zrv_parser_next_block_line finds another line in the ASM block.
    while (zrv_parser_next_block_line(parser, ZRV_TOK_KW_ASM)) {
        zrv_string_view line{};
        zrv_ast_asm_line mark{};
        ZRV_TRY(parse_asm_line(parser, &line, &mark));
        ZRV_TRY(zrv_buffer_push(&lines, line));
        ZRV_TRY(zrv_buffer_push(&marks, mark));
    }
    // The node is made only after END ASM, with the span of the ASM keyword.
    ZRV_TRY(expect_end(parser, ZRV_TOK_KW_ASM, "expected END ASM"));

    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_ASM_STMT, zrv_parser_span(parser, keyword), &node, out));
    zrv_parser_move_list(&node->as.asm_stmt->lines, &lines);
    zrv_parser_move_list(&node->as.asm_stmt->line_marks, &marks);
    return ZRV_STATUS_OK;
}
