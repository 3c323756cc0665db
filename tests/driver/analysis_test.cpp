// The run analyses the program after parsing in the modes that go on to code; the emission modes
// that stop earlier never reach the analysis.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "common/test_support.h"

namespace {

const char* const kLaterType =
    "FUNCTION ZRMAIN() AS LONG\n"
    "END FUNCTION\n"
    "FUNCTION f() AS Point\n"
    "END FUNCTION\n"
    "TYPE Point\n"
    "  x AS LONG\n"
    "END TYPE\n";

TEST(Analysis, ReturnTypeDeclaredLaterEndsTheRun) {
    zrv_test::temp_dir dir;
    zrv_test::write_file(dir.file("prog.bas"), kLaterType);
    // --emit-ir lowers the analysed program, so it stops at the same error.
    for (const char* mode : {"", "-S", "--dll", "--emit-ir"}) {
        std::vector<std::string> arguments{"prog.bas"};
        if (*mode != '\0')
            arguments.push_back(mode);
        zrv_test::command_result result = zrv_test::run_compiler(arguments, dir.path());
        EXPECT_EQ(result.exit_code, 6) << mode;
        EXPECT_EQ(result.err,
                  "error[semantic] type 'Point' is used before its declaration (code 2008, file 1:3:17)\n"
                  "  --> prog.bas:3:17\n"
                  "    FUNCTION f() AS Point\n"
                  "                    ^\n"
                  "zrv_compiler_run: ZRV_STATUS_NOT_FOUND\n")
            << mode;
    }
    EXPECT_FALSE(zrv_test::file_exists(dir.file("a.ir.txt")));
}

TEST(Analysis, AnalysedProgramReachesTheNextStage) {
    zrv_test::temp_dir dir;
    zrv_test::write_file(dir.file("prog.bas"),
                         "TYPE Point\n  x AS LONG\nEND TYPE\n"
                         "FUNCTION f() AS Point\nEND FUNCTION\n"
                         "FUNCTION ZRMAIN() AS LONG\n  PRINT 42\nEND FUNCTION\n");
    zrv_test::command_result result = zrv_test::run_compiler({"prog.bas"}, dir.path());
    // The analysis finds nothing to report; the run goes on to the stages after it.
    EXPECT_EQ(result.err.find("error[semantic]"), std::string::npos) << result.err;
    for (const char* status : {"ZRV_STATUS_NOT_FOUND", "ZRV_STATUS_SEMANTIC_ERROR"})
        EXPECT_EQ(result.err.find(status), std::string::npos) << result.err;
}

TEST(Analysis, UnknownLocalTypeIsASemanticError) {
    zrv_test::temp_dir dir;
    zrv_test::write_file(dir.file("prog.bas"), "FUNCTION ZRMAIN() AS LONG\n  DIM p AS Pointt\nEND FUNCTION\n");
    zrv_test::command_result result = zrv_test::run_compiler({"prog.bas"}, dir.path());
    EXPECT_EQ(result.exit_code, 11);
    EXPECT_EQ(result.err,
              "error[semantic] unknown type name 'Pointt' (code 2003, file 1:2:12)\n"
              "  --> prog.bas:2:12\n"
              "      DIM p AS Pointt\n"
              "               ^\n"
              "zrv_compiler_run: ZRV_STATUS_SEMANTIC_ERROR\n");
}

}  // namespace
