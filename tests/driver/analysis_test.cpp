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
    for (const char* mode : {"", "-S", "--dll"}) {
        std::vector<std::string> arguments{"prog.bas"};
        if (*mode != '\0')
            arguments.push_back(mode);
        zrv_test::command_result result = zrv_test::run_compiler(arguments, dir.path());
        EXPECT_EQ(result.exit_code, 6) << mode;
        EXPECT_NE(result.err.find("zrv_compiler_run: ZRV_STATUS_NOT_FOUND\n"), std::string::npos) << mode;
    }
    zrv_test::command_result ir = zrv_test::run_compiler({"prog.bas", "--emit-ir"}, dir.path());
    EXPECT_EQ(ir.exit_code, 0) << ir.err;
    EXPECT_TRUE(zrv_test::file_exists(dir.file("a.ir.txt")));
}

TEST(Analysis, AnalysedProgramReachesTheNextStage) {
    zrv_test::temp_dir dir;
    zrv_test::write_file(dir.file("prog.bas"),
                         "TYPE Point\n  x AS LONG\nEND TYPE\n"
                         "FUNCTION f() AS Point\nEND FUNCTION\n"
                         "FUNCTION ZRMAIN() AS LONG\n  PRINT 42\nEND FUNCTION\n");
    zrv_test::command_result result = zrv_test::run_compiler({"prog.bas"}, dir.path());
    EXPECT_NE(result.exit_code, 6) << result.err;
    EXPECT_EQ(result.err.find("ZRV_STATUS_NOT_FOUND"), std::string::npos) << result.err;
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
