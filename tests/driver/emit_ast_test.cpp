// Parsing through the driver: --emit-ast, --emit-ir and the printed diagnostics of a failed parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_support.h"

namespace {

using zrv_test::compile_result;
using zrv_test::compile_source;

}  // namespace

// "-o a.exe" stands for the mode's default, so the dump goes to a.ast.txt, and a successful dump
// prints nothing on stdout or stderr.
TEST(EmitAst, ProcedureDumpIsExact) {
    compile_result r = compile_source("FUNCTION ZRMAIN() AS LONG\nx = 1\nEND FUNCTION\n",
                                      {"prog.bas", "--emit-ast", "-o", "a.exe"}, "a.ast.txt");
    EXPECT_EQ(r.command.exit_code, 0) << r.command.err;
    EXPECT_EQ(r.command.err, "");
    EXPECT_EQ(r.command.out, "");
    EXPECT_EQ(r.output, "ZIVA32 AST dump\n#0 module\n  #1 proc_decl ZRMAIN\n    #6 assign_stmt\n");
}

// A parse failure exits with 10. The diagnostic and its excerpt come before the status line on
// stderr, and no dump file is written.
TEST(EmitAst, TopLevelStatementPrintsItsDiagnosticThenTheStatus) {
    compile_result r = compile_source("x = 1\n", {"prog.bas", "--emit-ast"}, "a.ast.txt");
    EXPECT_EQ(r.command.exit_code, 10);
    EXPECT_EQ(r.command.out, "");
    EXPECT_EQ(r.command.err,
              "error[parser] unexpected top-level declaration (code 1006, file 1:1:1)\n"
              "  --> prog.bas:1:1\n"
              "    x = 1\n"
              "    ^\n"
              "zrv_compiler_run: ZRV_STATUS_PARSE_ERROR\n");
    EXPECT_EQ(r.output, "");  // nothing is written on failure
}

// The column points just past the trailing space. "  y = (1 + " is 11 characters long, so column
// 12 puts the caret after 4 + 11 spaces.
TEST(EmitAst, ErrorInsideABodyPointsAtItsColumn) {
    compile_result r = compile_source("SUB s\n  y = (1 + \nEND SUB\n", {"prog.bas", "--emit-ast"}, "a.ast.txt");
    EXPECT_EQ(r.command.exit_code, 10);
    EXPECT_EQ(r.command.err,
              "error[parser] expected expression (code 1003, file 1:2:12)\n"
              "  --> prog.bas:2:12\n"
              "      y = (1 + \n"
              "               ^\n"
              "zrv_compiler_run: ZRV_STATUS_PARSE_ERROR\n");
}

// The same failure and exit code show up whether or not --emit-ast is given, so the default mode
// stops at parsing too. "DIM x AS" is 8 characters long, so column 9 is its end.
TEST(EmitAst, MalformedDeclarationInsideABodyIsAParseError) {
    for (const char* mode : {"--emit-ast", ""}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> arguments{"prog.bas"};
        if (*mode != '\0')
            arguments.push_back(mode);
        compile_result r =
            compile_source("FUNCTION ZRMAIN() AS LONG\nDIM x AS\nEND FUNCTION\n", arguments, "a.ast.txt");
        EXPECT_EQ(r.command.exit_code, 10);
        EXPECT_EQ(r.command.err,
                  "error[parser] expected type name (code 1004, file 1:2:9)\n"
                  "  --> prog.bas:2:9\n"
                  "    DIM x AS\n"
                  "            ^\n"
                  "zrv_compiler_run: ZRV_STATUS_PARSE_ERROR\n");
        EXPECT_EQ(r.output, "");
    }
}

TEST(EmitAst, ArgumentErrorThatKeepsItsStatementStillFailsTheRun) {
    // PRINT keeps its node when an argument fails, but the recorded error must fail the run.
    compile_result r = compile_source("SUB s\n  PRINT 1 +\nEND SUB\n", {"prog.bas", "--emit-ast"}, "a.ast.txt");
    // Only the first diagnostic and the status line are searched for, so any further records from
    // the same statement do not affect the test.
    EXPECT_EQ(r.command.exit_code, 10);
    EXPECT_NE(r.command.err.find("error[parser] expected expression (code 1003, file 1:2:12)\n"), std::string::npos)
        << r.command.err;
    EXPECT_NE(r.command.err.find("zrv_compiler_run: ZRV_STATUS_PARSE_ERROR\n"), std::string::npos);
    EXPECT_EQ(r.output, "");
}

TEST(EmitIr, FixedReportCountsInputsAfterLowering) {
    // The second input is never read; the report keeps its fixed text once the program is lowered.
    compile_result r = compile_source("TYPE Later\n  a AS LONG\nEND TYPE\nFUNCTION ZRMAIN() AS LONG\nEND FUNCTION\n",
                                      {"prog.bas", "missing.bas", "--emit-ir"}, "a.ir.txt");
    // The run succeeds with an empty stderr even though missing.bas does not exist.
    EXPECT_EQ(r.command.exit_code, 0) << r.command.err;
    EXPECT_EQ(r.command.err, "");
    EXPECT_EQ(r.output,
              "ZIVA32 IR placeholder\n"
              "version: ZIVA32 frontend merge 0.2\n"
              "input_count: 2\n"
              "root_ast_node: 0\n"
              "status: semantic/lowering pipeline not merged yet.\n");
}

// A program of many tokens has room for its tree reserved before parsing; the tree and its dump
// are those of any other program.
TEST(EmitAst, LargeProgramDumpsEveryStatement) {
    // The dump numbers the statements 6, 9, 12 and so on: statement i is #(6 + 3i), so i = 2 gives
    // #12.
    constexpr int kStatements = 20000;  // about 80,000 tokens
    std::string source = "FUNCTION ZRMAIN() AS LONG\n";
    std::string expected = "ZIVA32 AST dump\n#0 module\n  #1 proc_decl ZRMAIN\n";
    for (int i = 0; i < kStatements; ++i) {
        source += "x = " + std::to_string(i) + "\n";
        expected += "    #" + std::to_string(6 + 3 * i) + " assign_stmt\n";
    }
    source += "END FUNCTION\n";
    compile_result r = compile_source(source, {"prog.bas", "--emit-ast", "-o", "a.exe"}, "a.ast.txt");
    EXPECT_EQ(r.command.exit_code, 0) << r.command.err;
    EXPECT_EQ(r.output, expected);
}
