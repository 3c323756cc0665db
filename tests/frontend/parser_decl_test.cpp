// The module, the declaration dispatcher and every declaration form.
#include <gtest/gtest.h>

#include "parser_tree_render.h"

namespace {

using namespace zrv_parser_test;

// Checks the module parser and each declaration form by parsing whole source texts and comparing
// rendered tree shapes, node creation orders, spans and diagnostics. Most tests fill a table and
// hand it to a shared helper, so each row is an independent parse on its own fixture. The shapes
// pin down rules the parser keeps: procedure kinds picked by keyword or entry name, default return
// types taken from the name suffix, one type per DIM statement, array bounds carried across
// declarators, and nesting of namespaces. A procedure body renders inside braces, and a DECLARE or
// IMPORT header renders with "declare" and no body.
TEST(ParserDeclarations, Procedures) {
    // Header items may come in any order: STDCALL leaves no mark, CDECL shows right after the
    // name, and EXPORT may stand before the keyword or after the header. Entry names such as
    // WinMain force a builtin(3) return even on a SUB.
    const shape_case cases[] = {
        {"#COMPILE EXE\nFUNCTION ZRMAIN\nEND FUNCTION", "directive45[EXE]; proc6 ZRMAIN() -> builtin(3) {}"},
        {"DECLARE FUNCTION MessageBox LIB \"user32.dll\" ALIAS \"MessageBoxA\" (BYVAL h AS DWORD, t AS ASCIIZ) AS LONG",
         "proc0 MessageBox(BYVAL h builtin(9), t builtin(17)) -> builtin(3) lib user32.dll alias MessageBoxA declare"},
        {"SUB s(a() AS LONG, OPTIONAL b AS STRING, c = 5)\nEND SUB",
         "proc1 s(a() array(builtin(3), <none>, <none>, ()), b builtin(15) opt, c - = 5 opt) -> builtin(0) {}"},
        {"SUB s(BYREF a, BYVAL b AS LONG OPTIONAL, n%())\nEND SUB",
         "proc1 s(BYREF a -, BYVAL b builtin(3) opt, n%() array(builtin(2), <none>, <none>, ())) -> builtin(0) {}"},
        // Default return types: the suffix, else LONG; nothing for SUB-like procedures.
        {"FUNCTION f$\nEND FUNCTION\nFUNCTION g\nEND FUNCTION\nSUB h\nEND SUB",
         "proc0 f$() -> builtin(15) {}; proc0 g() -> builtin(3) {}; proc1 h() -> builtin(0) {}"},
        {"PROPERTY GET p\nEND PROPERTY\nPROPERTY SET q\nEND PROPERTY\nPROPERTY r AS STRING\nEND PROPERTY",
         "proc4 p() -> builtin(3) {}; proc5 q() -> builtin(0) {}; proc4 r() -> builtin(15) {}"},
        {"CALLBACK FUNCTION cb\nEND FUNCTION\nCALLBACK SUB cs\nEND SUB",
         "proc2 cb() -> builtin(3) {}; proc3 cs() -> builtin(0) {}"},
        // The entry names decide the kind whatever the keyword.
        {"SUB WinMain\nEND SUB\nsub zrmain()\nend sub", "proc7 WinMain() -> builtin(3) {}; proc6 zrmain() -> builtin(3) {}"},
        // Header items in any order.
        {"FUNCTION f AS LONG CDECL EXPORT (x AS LONG)\nEND FUNCTION", "proc0 f cdecl(x builtin(3)) -> builtin(3) export {}"},
        {"EXPORT SUB e STDCALL\nEND SUB", "proc1 e() -> builtin(0) export {}"},
        {"IMPORT FUNCTION f LIB kernel32 ALIAS W.x () AS DWORD",
         "proc0 f() -> builtin(9) lib kernel32 alias W.x declare"},
        {"FUNCTION ns.f() AS Foo.Bar PTR\nEND FUNCTION", "proc0 ns.f() -> ptr(named(Foo.Bar)) {}"},
        {"FUNCTION ZRMAIN() AS LONG\nx = 1\nIF x THEN y = 2\nEND FUNCTION",
         "proc6 ZRMAIN() -> builtin(3) {x = 1; if x then y = 2}"},
    };
    // expect_shapes parses each source as a whole module through parse_module_text and compares
    // the rendered top-level declarations, joined by "; ".
    expect_shapes(parse_module_text, cases);
}

// DIM, LOCAL, STATIC, GLOBAL and SHARED become var_decl nodes numbered by storage class, and CONST
// becomes a const_decl. A statement keeps one type, the first one written or inferred from a
// suffix, or builtin(10) when none is given.
TEST(ParserDeclarations, Variables) {
    // Only the first dimension's bounds are kept, as DIM m shows. A trailing () marks empty
    // parentheses, and DIM a(1 TO 5), b(7) keeps lower bound 1 from a and takes upper bound 7 from
    // b. LINE is accepted as a variable name.
    const shape_case cases[] = {
        {"DIM x(1 TO 10) AS LONG", "var1 array(builtin(3), 1, 10) [x()]"},
        {"DIM y()", "var1 array(builtin(10), <none>, <none>, ()) [y()]"},
        {"DIM z(5)", "var1 array(builtin(10), <none>, 5) [z()]"},
        {"DIM m(1 TO 3, 4 TO 6) AS LONG", "var1 array(builtin(3), 1, 3) [m()]"},
        // One type for the whole statement: the first one written or inferred.
        {"DIM a, b AS LONG", "var1 builtin(3) [a, b]"},
        {"DIM a AS LONG, b AS STRING", "var1 builtin(3) [a, b]"},
        {"DIM a$, b%", "var1 builtin(15) [a$, b%]"},
        {"DIM a = 5 AS LONG", "var1 builtin(3) [a = 5]"},
        {"DIM a AS LONG = 5, b", "var1 builtin(3) [a = 5, b]"},
        {"DIM a, b", "var1 builtin(10) [a, b]"},
        // Bounds are kept across declarators: the last upper bound, the last lower bound written.
        {"DIM a(5), b(1 TO 3) AS LONG", "var1 array(builtin(3), 1, 3) [a(), b()]"},
        {"DIM a(1 TO 5), b(7)", "var1 array(builtin(10), 1, 7) [a(), b()]"},
        {"DIM a(), b(2)", "var1 array(builtin(10), <none>, 2, ()) [a(), b()]"},
        {"LOCAL l AS WORD\nSTATIC s AS BYTE\nGLOBAL g AS QUAD\nSHARED h AS DWORD",
         "var2 builtin(8) [l]; var3 builtin(7) [s]; var4 builtin(4) [g]; var5 builtin(9) [h]"},
        {"EXPORT GLOBAL g", "var4 export builtin(10) [g]"},
        {"DIM line AS STRING * 20", "var1 fixed(builtin(15), 20) [line]"},
        {"CONST x = 5\nCONST s$ = \"a\"\nCONST y AS LONG = 1 + 2",
         "const x - = 5; const s$ builtin(15) = \"a\"; const y builtin(3) = (1 + 2)"},
    };
    expect_shapes(parse_module_text, cases);
}

// TYPE and UNION bodies become fields. A name after a comma shares the line's type, so "a AS LONG,
// b" gives b builtin(3); otherwise a field takes its suffix type or builtin(10). ENUM members take
// optional values and may be comma-separated, NAMESPACE blocks nest, and a dotted TYPE name is
// kept whole.
TEST(ParserDeclarations, TypesEnumsNamespaces) {
    // An unnamed ENUM renders with an empty name, hence the two spaces after "enum".
    const shape_case cases[] = {
        {"TYPE t\na AS LONG, b\nc AS STRING * 10\nd\ne%\nEND TYPE",
         "type t [a builtin(3), b builtin(3), c fixed(builtin(15), 10), d builtin(10), e% builtin(2)]"},
        {"UNION u\nx AS LONG\ny AS WORD\nEND UNION", "union u [x builtin(3), y builtin(8)]"},
        {"TYPE p.q\nEND TYPE", "type p.q []"},
        {"ENUM e\na\nb = 5\nc\nEND ENUM", "enum e [a, b = 5, c]"},
        {"ENUM e\na, b = 5, c\nEND ENUM", "enum e [a, b = 5, c]"},
        {"ENUM\nx = 1 + 1\nEND ENUM", "enum  [x = (1 + 1)]"},
        {"NAMESPACE A.B\nCONST x = 1\nNAMESPACE C\nSUB s\nEND SUB\nEND NAMESPACE\nEND NAMESPACE\nGLOBAL g",
         "namespace A.B {const x - = 1; namespace C {proc1 s() -> builtin(0) {}}}; var4 builtin(10) [g]"},
        // Separators and comments between declarations, also at the very end.
        {"\n\n' comment\n : CONST a = 1 : CONST b = 2 :\n\n", "const a - = 1; const b - = 2"},
        {"", ""},
    };
    // The empty source parses to a module without declarations, so its render is empty.
    expect_shapes(parse_module_text, cases);
}

// expect_node_orders lists node kinds by id, which is the order the parser appends them to the
// module's node buffer, and every row starts with the module.
TEST(ParserDeclarations, NodesAreCreatedInGrammarOrder) {
    // Forms differ: a procedure or var_decl node is made before its parts, while a const_decl is
    // made only after its type and value. Changing the parse order therefore shifts every later
    // node id.
    const order_case cases[] = {
        // The procedure before its header types and its body; the body block is left behind.
        {"FUNCTION ZRMAIN() AS LONG\nx = 1\nEND FUNCTION",
         "module proc_decl type_ref block_stmt identifier_expr literal_expr assign_stmt"},
        {"SUB s\nEND SUB", "module proc_decl type_ref"},
        {"SUB s(a AS LONG, b = 1)\nEND SUB", "module proc_decl type_ref literal_expr type_ref"},
        // A var_decl first; every declarator's own type; the default and array types last.
        {"DIM a$(3), b%", "module var_decl literal_expr type_ref type_ref type_ref"},
        {"DIM a", "module var_decl type_ref"},
        // A constant after its value.
        {"CONST c AS LONG = 1", "module type_ref literal_expr const_decl"},
        {"TYPE t\na\nb AS LONG\nEND TYPE", "module aggregate_decl type_ref type_ref"},
        {"ENUM e\na = 1\nEND ENUM\nNAMESPACE n\nCONST k = 2\nEND NAMESPACE",
         "module enum_decl literal_expr namespace_decl literal_expr const_decl"},
        {"#INCLUDE \"x.inc\"", "module directive_decl"},
    };
    expect_node_orders(cases);
}

// parse_module returns the root id through its out pointer and also stores it in the AST. The dump
// labels nodes by id, and #6 is the assign_stmt after module, proc_decl, type_ref, block_stmt,
// identifier_expr and literal_expr; the block itself is not printed.
TEST(ParserDeclarations, AstDumpOfTheEntryProcedure) {
    fixture f("FUNCTION ZRMAIN() AS LONG\nx = 1\nEND FUNCTION\n");
    zrv_node_id root = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_parser_parse_module(f.parser(), &root), ZRV_STATUS_OK);
    EXPECT_EQ(root, 0u);
    EXPECT_EQ(f.ast()->root, 0u);
    // The dump fills an owned string, which the test releases afterwards.
    zrv_owned_string dump{};
    ASSERT_EQ(zrv_compiler_dump_ast(f.ast(), &dump), ZRV_STATUS_OK);
    EXPECT_EQ(std::string(dump.data, dump.length), "ZIVA32 AST dump\n#0 module\n  #1 proc_decl ZRMAIN\n    #6 assign_stmt\n");
    zrv_owned_string_release(&dump);
}

// Columns count from 1, and end columns point one past the last character.
TEST(ParserDeclarations, RecordsAndSpans) {
    fixture f("DECLARE SUB s LIB \"k.dll\" (BYVAL a AS LONG)\n#COMPILE EXE ' why\nDIM v AS LONG, w = 2\n");
    zrv_node_id root = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_parser_parse_module(f.parser(), &root), ZRV_STATUS_OK);
    const zrv_buffer& children = f.node(root)->as.module->children;
    ASSERT_EQ(children.count, 3u);

    const zrv_ast_node* proc = f.node(*zrv_buffer_at<zrv_node_id>(&children, 0));
    // No calling convention is written, so the declaration gets STDCALL, and without ALIAS the
    // alias stays empty.
    EXPECT_EQ(proc->as.proc_decl->callconv, (uint32_t)ZRV_AST_CALLCONV_STDCALL);
    EXPECT_EQ(proc->as.proc_decl->alias.length, 0u);
    EXPECT_EQ(proc->span.start_column, 1u);  // from DECLARE
    EXPECT_EQ(proc->span.end_column, 44u);   // to the end of the header
    const zrv_ast_parameter* param = zrv_buffer_at<zrv_ast_parameter>(&proc->as.proc_decl->params, 0);
    // Column 34 is the name a, so a parameter's span begins at its name, after BYVAL.
    EXPECT_EQ(param->span.start_column, 34u);

    // Directive arguments are whole tokens; the comment is not one of them.
    const zrv_ast_node* directive = f.node(*zrv_buffer_at<zrv_node_id>(&children, 1));
    EXPECT_EQ(directive->as.directive_decl->directive_kind, (uint32_t)ZRV_TOK_HASH_COMPILE);
    ASSERT_EQ(directive->as.directive_decl->tokens.count, 1u);
    // #COMPILE EXE is 12 characters long, so end column 13 stops before the comment.
    EXPECT_EQ(directive->span.end_column, 13u);

    const zrv_ast_node* var = f.node(*zrv_buffer_at<zrv_node_id>(&children, 2));
    EXPECT_EQ(var->span.start_column, 1u);
    EXPECT_EQ(var->span.end_column, 21u);  // to the end of the last initialiser
    const zrv_ast_declarator* second = zrv_buffer_at<zrv_ast_declarator>(&var->as.var_decl->declarators, 1);
    // w starts at column 16, and without parentheses it is not an array.
    EXPECT_EQ(second->span.start_column, 16u);
    EXPECT_FALSE(second->is_array);
}

// Each row gives a source, a code, a message, and the line and column of the one diagnostic.
// Statements at top level are rejected with 1006, even inside a NAMESPACE, and after EXPORT the
// error is placed at the token that follows it.
TEST(ParserDeclarations, Errors) {
    const error_case cases[] = {
        {"x = 1", 1006, "unexpected top-level declaration", 1, 1},
        {"PRINT 1", 1006, "unexpected top-level declaration", 1, 1},
        {"COMMON x", 1006, "unexpected top-level declaration", 1, 1},
        {"MACRO m", 1006, "unexpected top-level declaration", 1, 1},
        {"EXPORT x", 1006, "unexpected top-level declaration", 1, 8},
        {"END NAMESPACE", 1006, "unexpected top-level declaration", 1, 1},
        {"CONST = 5", 1002, "expected constant name", 1, 7},
        {"CONST x 5", 1001, "expected '=' in CONST declaration", 1, 9},
        {"DIM (x)", 1002, "expected variable name", 1, 5},
        {"DIM a, ", 1002, "expected variable name", 1, 8},
        {"DIM a(1 TO 2", 1001, "expected ')' after array bounds", 1, 13},
        {"SUB s(a(1))\nEND SUB", 1001, "expected ')' in parameter array suffix", 1, 9},
        {"SUB s(a b)\nEND SUB", 1001, "expected ')' after parameter list", 1, 9},
        {"SUB s(BYVAL)\nEND SUB", 1002, "expected parameter name", 1, 12},
        {"FUNCTION f\nx = 1", 1001, "expected END to close procedure", 2, 6},
        {"FUNCTION f\nx = 1\nEND SUB", 1007, "unexpected block terminator", 3, 1},
        {"DECLARE x", 1006, "expected FUNCTION, SUB, or PROPERTY", 1, 9},
        {"SUB\nEND SUB", 1002, "expected identifier", 1, 4},
        {"TYPE t\na AS LONG", 1001, "expected END to close TYPE/UNION", 2, 10},
        {"TYPE t\n5\nEND TYPE", 1002, "expected field name", 2, 1},
        {"TYPE t\na, 5\nEND TYPE", 1002, "expected field name after comma", 2, 4},
        {"TYPE t\na AS\nEND TYPE", 1004, "expected type name", 2, 5},
        {"ENUM e\na", 1001, "expected END to close ENUM", 2, 2},
        {"ENUM e\n5\nEND ENUM", 1002, "expected enum member name", 2, 1},
        {"NAMESPACE n\nCONST a = 1\n", 1001, "expected END to close NAMESPACE", 3, 1},
        {"NAMESPACE n\nx = 1\nEND NAMESPACE", 1006, "unexpected top-level declaration", 2, 1},
    };
    // expect_module_errors parses each source as a module and checks the single diagnostic it
    // records.
    expect_module_errors(cases);
}

// A specific declaration parser called on a token that is not its keyword reports code 1006, with
// a message naming the keyword it wanted.
TEST(ParserDeclarations, WrongOpeningKeyword) {
    const opening_case cases[] = {
        {zrv_parser_parse_const_decl, 1006, "expected CONST"},
        {zrv_parser_parse_enum_decl, 1006, "expected ENUM"},
        {zrv_parser_parse_namespace_decl, 1006, "expected NAMESPACE"},
    };
    expect_wrong_opening_keyword(cases);
}

}  // namespace
