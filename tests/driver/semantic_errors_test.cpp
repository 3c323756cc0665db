// Errors that the analysis finds in a program reach the user as the driver prints diagnostics:
// the record with its code, then where it stands, the line and a caret under the column.
#include <gtest/gtest.h>

#include <string>

#include "common/test_support.h"

namespace {

zrv_test::command_result compile(const std::string& source) {
    zrv_test::temp_dir dir;
    zrv_test::write_file(dir.file("prog.bas"), source);
    return zrv_test::run_compiler({"prog.bas"}, dir.path());
}

}  // namespace

TEST(SemanticErrors, AnErrorIsPrintedWithItsPlaceAndEndsTheRun) {
    zrv_test::command_result result = compile(
        "FUNCTION ZRMAIN() AS LONG\n"
        "    DIM n AS LONG\n"
        "    Frobnicate n\n"
        "END FUNCTION\n");
    EXPECT_EQ(result.exit_code, 11);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "error[semantic] call of undefined procedure 'Frobnicate' (code 2005, file 1:3:5)\n"
              "  --> prog.bas:3:5\n"
              "        Frobnicate n\n"
              "        ^\n"
              "zrv_compiler_run: ZRV_STATUS_SEMANTIC_ERROR\n");
}

TEST(SemanticErrors, EveryErrorOfTheProgramIsPrinted) {
    zrv_test::command_result result = compile(
        "GLOBAL w AS Widget\n"
        "FUNCTION ZRMAIN() AS LONG\n"
        "    GOTO done\n"
        "END FUNCTION\n");
    EXPECT_EQ(result.exit_code, 11);
    size_t type = result.err.find("error[semantic] unknown type name 'Widget' (code 2003, file 1:1:13)\n");
    size_t label = result.err.find(
        "error[semantic] label 'done' is not defined in 'ZRMAIN' (code 2006, file 1:3:5)\n"
        "  --> prog.bas:3:5\n");
    EXPECT_NE(type, std::string::npos) << result.err;
    EXPECT_NE(label, std::string::npos) << result.err;
    EXPECT_LT(type, label);
}

// A FUNCTION returning a TYPE that is declared further down still ends the run with
// ZRV_STATUS_NOT_FOUND, but says which type and where.
TEST(SemanticErrors, ResultTypeDeclaredLaterIsNamedBeforeTheStatus) {
    zrv_test::command_result result = compile(
        "FUNCTION ZRMAIN() AS LONG\n"
        "END FUNCTION\n"
        "FUNCTION Origin() AS Point\n"
        "END FUNCTION\n"
        "TYPE Point\n"
        "  x AS LONG\n"
        "END TYPE\n");
    EXPECT_EQ(result.exit_code, 6);
    EXPECT_EQ(result.err,
              "error[semantic] type 'Point' is used before its declaration (code 2008, file 1:3:22)\n"
              "  --> prog.bas:3:22\n"
              "    FUNCTION Origin() AS Point\n"
              "                         ^\n"
              "zrv_compiler_run: ZRV_STATUS_NOT_FOUND\n");
}
