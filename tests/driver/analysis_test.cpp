// The run analyses the program after parsing in the modes that go on to code; the emission modes
// that stop earlier never reach the analysis.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "driver/compiler.h"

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

// The front end alone (the benchmark's tool): a sound program comes through the analysis with
// nothing written; an error of any front-end stage stops it with that stage's status and
// diagnostic, as a whole run would.
TEST(Analysis, FrontEndAloneStopsAfterTheAnalysis) {
    struct front_case {
        const char* source;
        zrv_status status;
        uint32_t code;  // of the one diagnostic, 0 for none
    };
    const front_case cases[] = {
        {"#COMPILE EXE\nFUNCTION ZRMAIN() AS LONG\n  PRINT 42\nEND FUNCTION\n", ZRV_STATUS_OK, 0},
        {"FUNCTION ZRMAIN() AS LONG\n  DIM p AS Pointt\nEND FUNCTION\n", ZRV_STATUS_SEMANTIC_ERROR, 2003},
        {"FUNCTION ZRMAIN() AS LONG\n  x = (1\nEND FUNCTION\n", ZRV_STATUS_PARSE_ERROR, 0},
        {"#INCLUDE \"missing.bas\"\n", ZRV_STATUS_NOT_FOUND, 0},
    };
    for (const front_case& c : cases) {
        SCOPED_TRACE(c.source);
        zrv_test::temp_dir dir;
        std::string path = dir.file("prog.bas");
        zrv_test::write_file(path, c.source);
        zrv_build_options options{};
        zrv_build_options_init_defaults(&options);
        ASSERT_EQ(zrv_buffer_init_for<zrv_string_view>(&options.inputs, 1), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_buffer_push(&options.inputs, zrv_sv(path.c_str())), ZRV_STATUS_OK);
        auto context = std::make_unique<zrv_compiler>();
        ASSERT_EQ(zrv_compiler_init(context.get(), &options), ZRV_STATUS_OK);
        zrv_status status = zrv_compiler_run_front_end(context.get());
        EXPECT_EQ(status, c.status) << zrv_status_name(status);
        EXPECT_EQ(context->diag.records.count != 0, c.status != ZRV_STATUS_OK);  // a failure says why
        if (c.code != 0 && context->diag.records.count != 0) {
            EXPECT_EQ(zrv_buffer_at<zrv_diagnostic>(&context->diag.records, 0)->code, c.code);
        }
        EXPECT_EQ(zrv_test::run("ls " + zrv_test::quote(dir.path())).out, "prog.bas\n");
        zrv_compiler_release(context.get());
        zrv_build_options_release(&options);
    }
}
