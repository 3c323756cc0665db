// Statement blocks, the statement dispatcher and the control-flow statements.
#include <gtest/gtest.h>

#include "parser_tree_render.h"

namespace {

using namespace zrv_parser_test;

// The shape cases below are lines of a SUB body and the body's statements rendered.

TEST(ParserStatements, IfForms) {
    // Single-line branches render bare and multi-line branches as brace blocks, which is how the
    // table tells the two forms apart. A comment or a colon right after THEN still selects the
    // block form, which then needs END IF. Expressions are fully parenthesized, so ((a = 1) AND b)
    // shows the comparison binding tighter than AND.
    const shape_case cases[] = {
        {"IF a THEN b = 1 ELSE b = 2", "if a then b = 1 else b = 2"},
        {"IF a THEN b = 1", "if a then b = 1"},
        // Only one statement belongs to each single-line part.
        {"IF c THEN a = 1 : b = 2", "if c then a = 1; b = 2"},
        {"IF a THEN RETURN ELSE x = 1", "if a then jump0 else x = 1"},
        {"IF a THEN IF b THEN x = 1 ELSE x = 2", "if a then if b then x = 1 else x = 2"},
        {"IF a THEN\n b = 1\nELSEIF c THEN\n b = 2\nELSEIF d THEN\n b = 3\nELSE\n b = 4\nEND IF",
         "if a then {b = 1} else if c then {b = 2} else if d then {b = 3} else {b = 4}"},
        {"IF a THEN ' why\n b = 1\nEND IF", "if a then {b = 1}"},
        {"IF a THEN : b = 1 : END IF", "if a then {b = 1}"},
        {"IF a THEN\nELSE\nEND IF", "if a then {} else {}"},
        {"IF a = 1 AND b THEN\n IF c THEN\n  d = 1\n END IF\nEND IF", "if ((a = 1) AND b) then {if c then {d = 1}}"},
    };
    // expect_shapes asserts a successful parse before comparing, so a case that stops parsing
    // reports its first diagnostic message instead of a rendering mismatch, and the rest of the
    // table is not run.
    expect_shapes(parse_body_text, cases);
}

TEST(ParserStatements, SelectCase) {
    // Arms render as "case" with their values joined by commas, and an arm with no values renders
    // as "else". A SELECT with no arm renders the subject alone, and CASE after SELECT may be left
    // out, as "SELECT x" shows. A colon after the CASE values lets the arm's first statement share
    // that line.
    const shape_case cases[] = {
        {"SELECT CASE x\nCASE 1, 2\n y = 1\nCASE ELSE\n y = 2\nEND SELECT",
         "select x case 1, 2 {y = 1} case else {y = 2}"},
        {"SELECT x\nCASE 1\nEND SELECT", "select x case 1 {}"},
        // Ranges and IS have no syntax of their own: TO 5 becomes a call statement in the arm,
        // IS an ordinary name.
        {"SELECT CASE x\nCASE 1 TO 5\n y = 1\nEND SELECT", "select x case 1 {callstmt(TO, [5]); y = 1}"},
        {"SELECT CASE x\nCASE IS > 5\n y = 1\nEND SELECT", "select x case (IS > 5) {y = 1}"},
        {"SELECT CASE x\n' nothing yet\nEND SELECT", "select x"},
        {"SELECT CASE s$\nCASE \"a\" : y = 1\nCASE \"b\"\nEND SELECT", "select s$ case \"a\" {y = 1} case \"b\" {}"},
    };
    expect_shapes(parse_body_text, cases);
}

TEST(ParserStatements, Loops) {
    // A DO without any condition renders "forever"; otherwise pre or post tells whether the test
    // sits on the DO line or on the LOOP line. STEP -1 renders (-1) because the minus is a unary
    // expression node, not part of the literal. NEXT with or without the variable's name renders
    // the same.
    const shape_case cases[] = {
        {"FOR i = 1 TO 10 STEP 2\n s = s + i\nNEXT i", "for i = 1 to 10 step 2 {s = (s + i)}"},
        {"FOR i = 10 TO 1 STEP -1 : NEXT", "for i = 10 to 1 step (-1) {}"},
        {"FOR i = 1 TO 2\n FOR j = 1 TO 2\n NEXT j\nNEXT i", "for i = 1 to 2 {for j = 1 to 2 {}}"},
        {"DO\n x = x + 1\nLOOP UNTIL x > 5", "do post until (x > 5) {x = (x + 1)}"},
        {"DO\nLOOP WHILE x", "do post while x {}"},
        {"DO WHILE x < 3\n x = x + 1\nLOOP", "do pre while (x < 3) {x = (x + 1)}"},
        {"DO UNTIL x\nLOOP", "do pre until x {}"},
        {"DO\nLOOP", "do forever {}"},
        // A pre-test loop takes no second condition: UNTIL y starts the next statement.
        {"DO WHILE x\nLOOP UNTIL y", "do pre while x {}; callstmt(UNTIL, [y])"},
        {"WHILE x < 3\n x = x + 1\nWEND", "while (x < 3) {x = (x + 1)}"},
    };
    expect_shapes(parse_body_text, cases);
}

TEST(ParserStatements, Jumps) {
    // Jumps render as "jump" plus their kind number, then a label and a value when present, so the
    // table pins which keywords share a number: EXIT and EXIT LOOP, ITERATE and ITERATE LOOP, EXIT
    // FUNCTION and EXIT SUB. GOTO takes only a name as its label: with 100 the jump has none, and
    // the number starts a call statement with no arguments.
    const shape_case cases[] = {
        {"FOR i = 1 TO 2\nEXIT FOR\nITERATE FOR\nNEXT", "for i = 1 to 2 {jump4; jump9}"},
        {"EXIT DO : EXIT WHILE : EXIT LOOP : EXIT", "jump5; jump6; jump3; jump3"},
        {"ITERATE DO : ITERATE WHILE : ITERATE LOOP : ITERATE", "jump10; jump11; jump8; jump8"},
        {"EXIT FUNCTION", "jump7"},
        // EXIT SUB and EXIT PROPERTY leave the procedure but keep their keyword, which then
        // makes the usual (skipped) declaration node.
        {"EXIT SUB", "jump7; directive110[]"},
        {"EXIT PROPERTY", "jump7; directive100[]"},
        {"GOTO done", "jump1 done"},
        {"GOSUB work", "jump2 work"},
        {"GOTO 100", "jump1; callstmt(100, [])"},
        {"RETURN", "jump0"},
        {"RETURN x + 1", "jump0 (x + 1)"},
        {"THROW 11", "jump12 11"},
    };
    expect_shapes(parse_body_text, cases);
}

TEST(ParserStatements, TryRedimAsm) {
    // REDIM bounds render as one flat list, so 1 TO 5, 3 becomes 1, 5, 3. REDIM c without
    // parentheses renders the same empty list as REDIM b(), and a missing AS type renders as a
    // dash. ASM lines keep their tokens joined by single spaces; a comment line leaves no entry,
    // and a colon between instructions splits them into separate lines.
    const shape_case cases[] = {
        {"TRY\n x = 1\nCATCH\n x = 2\nEND TRY", "try {x = 1} catch {x = 2}"},
        {"TRY\n x = 1\nEND TRY", "try {x = 1} catch -"},
        {"REDIM PRESERVE a(1 TO 5, 3) AS LONG", "redim preserve a(1, 5, 3) builtin(3)"},
        {"REDIM b()", "redim b() -"},
        {"REDIM c", "redim c() -"},
        {"REDIM ns.arr(n)", "redim ns.arr(n) -"},
        {"ASM\n mov eax,[ebx+4]\n ' comment\n nop : int 3\nEND ASM", "asm[mov eax , [ ebx + 4 ], nop, int 3]"},
        {"ASM\nEND ASM", "asm[]"},
    };
    expect_shapes(parse_body_text, cases);
}

TEST(ParserStatements, DispatcherForms) {
    // A name followed by a colon parses as a label, so CLS before the separator becomes label CLS.
    // Built-in statements render as "builtin" plus their node kind and their children in walk
    // order, with no parentheses when there are none, as with the bare PRINT. With a prompt, INPUT
    // shows only the prompt as a child; with a file number it becomes a call statement to an
    // internal procedure.
    const shape_case cases[] = {
        {"x = 5", "x = 5"},
        {"x += 1 : y MOD= 2", "x += 1; y MOD= 2"},
        {"FUNCTION = 5", "FUNCTION = 5"},
        {"p.x = 3", "member(p, x) = 3"},
        {"MySub 1, 2", "callstmt(MySub, [1, 2])"},
        {"MySub(1, 2)", "callstmt(MySub, [1, 2])"},
        // END alone is not a terminator.
        {"END", "callstmt(END, [])"},
        {"done:", "label done"},
        {"CLS : PRINT", "label CLS; builtin25"},
        {"PRINT a; b", "builtin25(a, b)"},
        {"INPUT \"Name\"; n$", "builtin30(\"Name\")"},
        {"INPUT #1, a$", "callstmt(__ziva32_file_input_multi, [, a$])"},  // a file-number literal has no text
        // Declarations inside a body keep their tokens (their side trees: parser_body_decl_test.cpp).
        {"DIM x AS LONG", "directive71[x AS LONG]"},
        {"LOCAL a, b AS STRING : STATIC c", "directive89[a , b AS STRING]; directive107[c]"},
        {"CONST k = 3", "directive69[k = 3]"},
        {"#DIM ALL", "directive48[ALL]"},
        {"IF a THEN DIM q ELSE x = 1", "if a then directive71[q] else x = 1"},
        {"GLOBALMEM ALLOC 10 TO h", "directive149[ALLOC 10 TO h]"},
    };
    expect_shapes(parse_body_text, cases);
}

TEST(ParserStatements, NodesAreCreatedInGrammarOrder) {
    // Each string lists node kinds by creation order, which fixes node ids. Every case opens with
    // module, proc_decl, type_ref and block_stmt before any body node. In the ELSEIF case the
    // inner if_stmt is made before the outer one, as the outer IF's else branch. A lone name such
    // as c becomes a call_stmt after its identifier. A FOR variable and a CASE arm make no node of
    // their own: only the bound literals, the arm's value and its block appear.
    const order_case cases[] = {
        // A statement node follows its parts; a jump precedes its value.
        {"SUB t\nIF a THEN b = 1 ELSE c\nEND SUB",
         "module proc_decl type_ref block_stmt identifier_expr identifier_expr literal_expr assign_stmt "
         "identifier_expr call_stmt if_stmt"},
        {"SUB t\nIF a THEN\nELSEIF b THEN\nEND IF\nEND SUB",
         "module proc_decl type_ref block_stmt identifier_expr block_stmt identifier_expr block_stmt if_stmt if_stmt"},
        {"SUB t\nFOR i = 1 TO 2\nNEXT\nEND SUB",
         "module proc_decl type_ref block_stmt literal_expr literal_expr block_stmt for_stmt"},
        {"SUB t\nRETURN x\nEND SUB", "module proc_decl type_ref block_stmt jump_stmt identifier_expr"},
        {"SUB t\nREDIM a(n)\nEND SUB", "module proc_decl type_ref block_stmt redim_stmt identifier_expr"},
        {"SUB t\nSELECT CASE x\nCASE 1\nEND SELECT\nEND SUB",
         "module proc_decl type_ref block_stmt identifier_expr literal_expr block_stmt select_stmt"},
        {"SUB t\nTRY\nCATCH\nEND TRY\nDO\nLOOP\nWHILE 1\nWEND\nEND SUB",
         "module proc_decl type_ref block_stmt block_stmt block_stmt try_stmt block_stmt do_stmt literal_expr "
         "block_stmt while_stmt"},
    };
    // These are whole-module parses, so the wrapper's nodes belong to every expected string.
    expect_node_orders(cases);
}

TEST(ParserStatements, Errors) {
    const error_case cases[] = {
        {"SUB t\nNEXT\nEND SUB", 1007, "unexpected block terminator", 2, 1},
        {"SUB t\nELSE\nEND SUB", 1007, "unexpected block terminator", 2, 1},
        {"SUB t\nCASE 1\nEND SUB", 1007, "unexpected block terminator", 2, 1},
        {"SUB t\nEND FUNCTION\nEND SUB", 1007, "unexpected block terminator", 2, 1},
        {"SUB t\nWHILE 1\nEND SUB", 1007, "unexpected block terminator", 3, 1},
        {"SUB t\nIF a b = 1\nEND SUB", 1001, "expected THEN after IF condition", 2, 6},
        {"SUB t\nIF a THEN\nx = 1", 1001, "expected END IF", 3, 6},
        {"SUB t\nIF a THEN\nELSEIF b\nEND IF\nEND SUB", 1001, "expected THEN after ELSEIF condition", 3, 9},
        // A single-line IF takes no ELSEIF.
        {"SUB t\nIF a THEN x = 1 ELSEIF b THEN x = 2\nEND SUB", 1007, "unexpected block terminator", 2, 17},
        {"SUB t\nSELECT CASE x\ny = 1\nEND SELECT\nEND SUB", 1001, "expected CASE in SELECT block", 3, 1},
        {"SUB t\nSELECT CASE x\nCASE 1", 1001, "expected END SELECT", 3, 7},
        {"SUB t\nFOR = 1 TO 2\nNEXT\nEND SUB", 1002, "expected FOR loop variable", 2, 5},
        {"SUB t\nFOR i 1 TO 2\nNEXT\nEND SUB", 1001, "expected '=' in FOR statement", 2, 7},
        {"SUB t\nFOR i = 1 2\nNEXT\nEND SUB", 1001, "expected TO in FOR statement", 2, 11},
        {"SUB t\nFOR i = 1 TO 2\nx = 1\n", 1001, "expected NEXT to close FOR loop", 4, 1},
        // Only one name may follow NEXT; the comma then starts a statement.
        {"SUB t\nFOR i = 1 TO 2\nNEXT i, j\nEND SUB", 1003, "expected expression", 3, 7},
        {"SUB t\nDO\nx = 1", 1001, "expected LOOP to close DO block", 3, 6},
        {"SUB t\nWHILE x\n", 1001, "expected WEND", 3, 1},
        {"SUB t\nTRY\nCATCH\n", 1001, "expected END TRY", 4, 1},
        {"SUB t\nREDIM a(1\nEND SUB", 1001, "expected ')' after REDIM bounds", 2, 10},
        {"SUB t\nASM\nnop\n", 1001, "expected END ASM", 4, 1},
        {"SUB t\nMACRO m\nEND SUB", 1006, "unexpected top-level declaration", 2, 1},
        {"SUB t\nIF a THEN", 1003, "expected expression", 2, 10},
    };
    // Only the first diagnostic is compared, so any errors recorded after it do not change these
    // rows.
    expect_module_errors(cases);
}

// Each statement function checks its own opening keyword.
TEST(ParserStatements, WrongOpeningKeyword) {
    // Each function is called directly on a statement that starts with a name, so none finds its
    // keyword; the ELSEIF chain reports with a different code from the others.
    const opening_case cases[] = {
        {zrv_parser_parse_if_stmt, 1007, "expected IF"},
        {zrv_parser_parse_elseif_chain, 1008, "expected ELSEIF"},
        {zrv_parser_parse_select_stmt, 1007, "expected SELECT"},
        {zrv_parser_parse_for_stmt, 1007, "expected FOR"},
        {zrv_parser_parse_do_stmt, 1007, "expected DO"},
        {zrv_parser_parse_while_stmt, 1007, "expected WHILE"},
        {zrv_parser_parse_try_stmt, 1007, "expected TRY"},
        {zrv_parser_parse_redim_stmt, 1007, "expected REDIM"},
        {zrv_parser_parse_asm_stmt, 1007, "expected ASM"},
    };
    expect_wrong_opening_keyword(cases);
}

TEST(ParserStatements, BlockStopsAtTerminatorWithoutConsumingIt) {
    // parse_statement_block is given WEND as its only terminator. The colon ends b = 2 just as a
    // line end would, and the block returns with WEND still the current token, for the caller to
    // take.
    fixture f("a = 1\nb = 2 : WEND\n");
    const zrv_terminator_pair wend[] = {{ZRV_TOK_KW_WEND, ZRV_TERMINATOR_ANY}};
    zrv_node_id block = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_parser_parse_statement_block(f.parser(), wend, 1, &block), ZRV_STATUS_OK);
    EXPECT_EQ(render_tree(f.ast(), block), "{a = 1; b = 2}");
    EXPECT_TRUE(zrv_parser_check(f.parser(), ZRV_TOK_KW_WEND));
    // The block spans from its first statement to the end of its last.
    const zrv_ast_node* node = f.node(block);
    EXPECT_EQ(node->span.start_line, 1u);
    EXPECT_EQ(node->span.end_line, 2u);
    EXPECT_EQ(node->span.end_column, 6u);
}

TEST(ParserStatements, SkippedDeclarationsKeepWholeTokens) {
    // A DIM reached through parse_statement is kept as a directive node holding the declaration's
    // tokens, not as a variable declaration.
    fixture f("DIM s AS STRING * 8 ELSE\n");
    zrv_node_id id = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_parser_parse_statement(f.parser(), &id), ZRV_STATUS_OK);
    const zrv_ast_node* node = f.node(id);
    ASSERT_EQ(node->kind, ZRV_AST_DIRECTIVE_DECL);
    EXPECT_EQ(node->as.directive_decl->directive_kind, ZRV_TOK_KW_DIM);
    // The statement ends before ELSE, which stays for an enclosing single-line IF.
    ASSERT_EQ(node->as.directive_decl->tokens.count, 5u);
    const zrv_token* length = zrv_buffer_at<zrv_token>(&node->as.directive_decl->tokens, 4);
    EXPECT_EQ(length->kind, ZRV_TOK_INTEGER_LITERAL);
    EXPECT_EQ(length->value.integer, 8u);
    EXPECT_EQ(node->span.end_column, 4u);  // the keyword only
    EXPECT_TRUE(zrv_parser_check(f.parser(), ZRV_TOK_KW_ELSE));
}

// Hostile nesting ends with a diagnostic, not with a stack overflow.
TEST(ParserStatements, DeepNestingEndsWithDiagnostic) {
    auto repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    // Each source nests one construct 5000 times: single-line IFs on one line, DO blocks closed in
    // order, and NAMESPACE openings that are never closed, so the third case relies on the depth
    // check firing before the missing END is noticed.
    const std::string sources[] = {
        "SUB t\n" + repeat("IF a THEN ", 5000) + "x = 1\nEND SUB\n",
        "SUB t\n" + repeat("DO\n", 5000) + repeat("LOOP\n", 5000) + "END SUB\n",
        repeat("NAMESPACE n\n", 5000),
    };
    for (const std::string& source : sources) {
        auto parsed = parse_module_text(source);
        EXPECT_EQ(parsed.status, ZRV_STATUS_PARSE_ERROR);
        EXPECT_EQ(parsed.message, "nesting too deep");
    }
}

}  // namespace

// Each ASM line keeps where it stands and how a colon ended it, for the assembler's messages:
// a label (its colon taken by the lexer, or right after a lone name), an instruction cut by a
// colon right after its last word, or a colon with a space before it between instructions.
TEST(ParserStatements, AsmLinesKeepTheirPlaceAndColons) {
    // One ASM line, the flags expected on its mark, and its one-based start and end columns, the
    // end being one past the last character covered.
    struct mark_case {
        const char* line;
        uint32_t flags;
        uint32_t column;
        uint32_t end_column;
    };
    // "mov eax,[ebx+4]" fills columns 3 to 17, so it ends at 18. "again:" ends at 9, past its
    // colon, and with an instruction after it the mark covers the whole line to 17, while "exit:
    // nop" ends at 7, before the colon. The split mark ends at 14, right after fs and before its
    // colon, and "nop : int 3" ends its first line at 6 with no flag.
    const mark_case cases[] = {
        {"  mov eax,[ebx+4]", 0, 3, 18},
        {"  again:", ZRV_AST_ASM_LINE_LABEL, 3, 9},
        {"  again: inc eax", ZRV_AST_ASM_LINE_LABEL, 3, 17},
        {"  exit: nop", ZRV_AST_ASM_LINE_LABEL, 3, 7},
        {"  mov eax, fs:[0]", ZRV_AST_ASM_LINE_SPLIT, 3, 14},
        {"  nop : int 3", 0, 3, 6},
    };
    for (const mark_case& row : cases) {
        SCOPED_TRACE(row.line);
        zrv_parser_test::fixture f(std::string("ASM\n") + row.line + "\nEND ASM\n");
        zrv_node_id id = ZRV_NODE_NONE;
        ASSERT_EQ(zrv_parser_parse_asm_stmt(f.parser(), &id), ZRV_STATUS_OK);
        const zrv_ast_asm_stmt& block = *f.node(id)->as.asm_stmt;
        // line_marks runs parallel to lines, one mark per kept line; only the first mark is
        // checked.
        ASSERT_EQ(block.line_marks.count, block.lines.count);
        ASSERT_GE(block.line_marks.count, 1u);
        const zrv_ast_asm_line* mark = zrv_buffer_at<zrv_ast_asm_line>(&block.line_marks, 0);
        EXPECT_EQ(mark->flags, row.flags);
        EXPECT_EQ(mark->span.start_line, 2u);
        EXPECT_EQ(mark->span.start_column, row.column);
        EXPECT_EQ(mark->span.end_column, row.end_column);
    }
}
