// Expressions and type references parsed from real token lists.
#include <gtest/gtest.h>

#include "parser_test_support.h"

using zrv_parser_test::fixture;
using zrv_parser_test::render;
using zrv_parser_test::text;

namespace {

// Parses one expression and requires that nothing but the line end is left.
std::string parse_expr(const std::string& source) {
    // Parses expressions from real token lists and checks that the trees follow precedence and
    // associativity. It also checks the errors reported at the offending token, the order in which
    // nodes are created and their spans, expression lists, and a nesting limit. parse_expr runs
    // one expression on a fresh fixture and reduces the outcome to a single string: the status
    // name on failure, a "left over" prefix when tokens remain, and otherwise the rendered tree.
    fixture f(source);
    zrv_node_id id = ZRV_NODE_NONE;
    zrv_status status = zrv_parser_parse_expression(f.parser(), &id);
    if (status != ZRV_STATUS_OK)
        return std::string("status ") + zrv_status_name(status);
    // Without this check, a parse that stopped early at an unexpected token would still compare
    // equal to the tree of its prefix.
    if (!zrv_parser_at_eof(f.parser()))
        return "left over: " + render(f.ast(), id);
    return render(f.ast(), id);
}

}  // namespace

// Unary minus binds tighter than ^, which groups right to left, and NOT binds tighter than '='.
// Comparisons chain left to right below arithmetic, AND binds tighter than OR, and ';' separates
// arguments like ','. Keywords such as LINE and PRINT act as names, and a keyword renders in upper
// case.
TEST(ParserExpr, TreesFollowPrecedenceAndAssociativity) {
    const struct {
        const char* source;
        const char* tree;
    } cases[] = {
        {"a + b * c ^ d ^ e", "(a + (b * (c ^ (d ^ e))))"},
        {"a - b - c", "((a - b) - c)"},
        {"x = y = 1", "((x = y) = 1)"},
        {"-2 ^ 2", "((-2) ^ 2)"},
        {"NOT a = b", "((NOT a) = b)"},
        {"- -a", "(-(-a))"},
        {"+a * b", "((+a) * b)"},
        {"a OR b AND c", "(a OR (b AND c))"},
        {"a AND b OR c XOR d", "(((a AND b) OR c) XOR d)"},
        {"a < b + 1 AND c <> d", "((a < (b + 1)) AND (c <> d))"},
        {"a <= b >= c", "((a <= b) >= c)"},
        {"10 MOD 3 \\ 2 / 4", "(((10 MOD 3) \\ 2) / 4)"},
        {"a & b + c", "((a & b) + c)"},
        {"(a + b) * c", "((a + b) * c)"},
        {"((a))", "a"},
        {"f(1; 2)", "call(f, [1, 2])"},
        {"f()", "call(f, [])"},
        {"f(g(1), -x, \"s\")", "call(f, [call(g, [1]), (-x), \"s\"])"},
        {"a.b.c(1).d", "member(call(member(member(a, b), c), [1]), d)"},
        {"m(1)(2)", "call(call(m, [1]), [2])"},
        {"x.LINE", "member(x, LINE)"},
        {"LINE + PRINT", "(LINE + PRINT)"},
        {"function + 1", "(FUNCTION + 1)"},
        {"a$ + b%", "(a$ + b%)"},
        {"&H10 * 2.5", "(&H10 * 2.5)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_expr(c.source), c.tree) << c.source;
}

// expect_single_errors checks that exactly one diagnostic is reported, at the given column. For
// f(1,) that is column 5, the ')' where the second argument should be.
TEST(ParserExpr, ErrorsRecordOneDiagnosticAtTheOffendingToken) {
    const zrv_parser_test::column_error_case cases[] = {
        {"f(1,)", 1003, "expected expression", 5},
        {"f(1;)", 1003, "expected expression", 5},
        {"(a", 1003, "expected ')' to close expression", 3},
        {"f(1 2)", 1003, "expected ')' after argument list", 5},
        {"a.", 1002, "expected member name after '.'", 3},
        {"a.(b)", 1002, "expected member name after '.'", 3},
        {"* 2", 1003, "expected expression", 1},
        {"a + ,", 1003, "expected expression", 5},
        {"", 1003, "expected expression", 1},
    };
    zrv_parser_test::expect_single_errors(zrv_parser_parse_expression, cases);
}

// Node ids follow creation order, and no node has a type id assigned yet.
TEST(ParserExpr, NodesAreMadeInSourceOrderWithSpans) {
    // The call node is made before its arguments; operators after both operands.
    fixture f("f(1) + -2");
    zrv_node_id id = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_parser_parse_expression(f.parser(), &id), ZRV_STATUS_OK);
    // For "f(1) + -2" the ids are f 0, the call 1, the literals 1 and 2 at ids 2 and 3, the unary
    // minus 4 and the sum 5, so the root is 5.
    const uint32_t kinds[] = {ZRV_AST_IDENTIFIER_EXPR, ZRV_AST_CALL_EXPR, ZRV_AST_LITERAL_EXPR,
                              ZRV_AST_LITERAL_EXPR, ZRV_AST_UNARY_EXPR, ZRV_AST_BINARY_EXPR};
    ASSERT_EQ(f.node_count(), std::size(kinds));
    for (uint32_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(f.node(i)->kind, kinds[i]) << i;
        EXPECT_EQ(f.node(i)->type_id, ZRV_AST_TYPE_ID_NONE);
    }
    EXPECT_EQ(id, 5u);
    const zrv_source_span& call = f.node(1)->span;
    EXPECT_EQ(call.start_column, 1u);
    EXPECT_EQ(call.end_column, 5u);  // just after ')'
    const zrv_source_span& whole = f.node(5)->span;
    EXPECT_EQ(whole.start_offset, 0u);
    // The sum covers all 9 characters of the source, offsets 0 to 9.
    EXPECT_EQ(whole.end_offset, 9u);
    EXPECT_EQ(f.node(4)->span.start_column, 8u);  // the unary starts at its operator

    // A literal keeps its whole token; an identifier views the source text.
    const zrv_ast_literal_token& literal = f.node(2)->as.literal_expr.token;
    EXPECT_EQ(literal.kind, static_cast<uint32_t>(ZRV_TOK_INTEGER_LITERAL));
    EXPECT_EQ(literal.value.integer, 1u);
}

TEST(ParserExpr, MemberSpanRunsFromObjectToName) {
    fixture f("a.b.c(1).d");
    zrv_node_id id = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_parser_parse_expression(f.parser(), &id), ZRV_STATUS_OK);
    EXPECT_EQ(f.node(id)->span.start_column, 1u);
    // The source has 10 characters, so end column 11 is one past the final d.
    EXPECT_EQ(f.node(id)->span.end_column, 11u);
    EXPECT_EQ(f.node(id)->as.member_expr.member_offset, 0u);
}

TEST(ParserExpr, ExpressionListSeparatorsAndTerminator) {
    fixture f("1, 2; 3 )");
    zrv_buffer list{};
    zrv_buffer_init_for<zrv_node_id>(&list, 0);
    // Commas and semicolons both separate items, one node id per expression is appended to the
    // caller's buffer, and the terminator is left unconsumed.
    EXPECT_EQ(zrv_parser_parse_expression_list(f.parser(), &list, ZRV_TOK_RPAREN), ZRV_STATUS_OK);
    EXPECT_EQ(list.count, 3u);
    EXPECT_TRUE(zrv_parser_check(f.parser(), ZRV_TOK_RPAREN));
    zrv_buffer_release(&list);
}

// Parentheses, unary minus and ^ chains all nest, and 5000 levels of any of them fail with one
// "nesting too deep" diagnostic, while 50 levels parse normally.
TEST(ParserExpr, DeepNestingFailsInsteadOfOverflowingTheStack) {
    std::string deep(5000, '(');
    fixture f(deep + "1");
    zrv_node_id id = ZRV_NODE_NONE;
    EXPECT_EQ(zrv_parser_parse_expression(f.parser(), &id), ZRV_STATUS_PARSE_ERROR);
    ASSERT_EQ(f.diagnostic_count(), 1u);
    EXPECT_EQ(text(f.diagnostic(0)->message), "nesting too deep");

    fixture g(std::string(5000, '-') + "1");
    EXPECT_EQ(zrv_parser_parse_expression(g.parser(), &id), ZRV_STATUS_PARSE_ERROR);

    std::string chain = "a";
    for (int i = 0; i < 5000; ++i)
        chain += "^a";
    fixture h(chain);
    EXPECT_EQ(zrv_parser_parse_expression(h.parser(), &id), ZRV_STATUS_PARSE_ERROR);
    // Nesting that real programs use is untouched.
    EXPECT_EQ(parse_expr(std::string(50, '(') + "1" + std::string(50, ')')), "1");
}
