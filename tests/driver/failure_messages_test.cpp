// A run that fails on a file says which file and why before its status line; the status is the
// same as without the message.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/test_support.h"

// Each case runs in a fresh directory holding a valid prog.bas and a subdirectory "taken". Exit
// code 6 goes with NOT_FOUND, 5 with IO_ERROR and 7 with ALREADY_EXISTS. Reading a directory as
// input and writing a dump onto a directory are both I/O errors. Writing to a path under prog.bas,
// which is a file, is ALREADY_EXISTS.
TEST(FailureMessages, UnreadableInputAndUnwritableOutputsNameTheirPaths) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exit_code;
        std::string err;
    } cases[] = {
        {"missing input",
         {"missing.bas"},
         6,
         "error[driver] cannot read input file 'missing.bas': not found (code 1)\n"
         "zrv_compiler_run: ZRV_STATUS_NOT_FOUND\n"},
        {"input is a directory",
         {"taken"},
         5,
         "error[driver] cannot read input file 'taken': input/output error (code 1)\n"
         "zrv_compiler_run: ZRV_STATUS_IO_ERROR\n"},
        {"token dump onto a directory",
         {"prog.bas", "--emit-tokens", "-o", "taken"},
         5,
         "error[driver] cannot write output file 'taken': input/output error (code 4)\n"
         "zrv_compiler_run: ZRV_STATUS_IO_ERROR\n"},
        {"AST dump onto a directory",
         {"prog.bas", "--emit-ast", "-o", "taken"},
         5,
         "error[driver] cannot write output file 'taken': input/output error (code 4)\n"
         "zrv_compiler_run: ZRV_STATUS_IO_ERROR\n"},
        {"IR report under a file",
         {"prog.bas", "--emit-ir", "-o", "prog.bas/ir.txt"},
         7,
         "error[driver] cannot write output file 'prog.bas/ir.txt': a file is in the way (code 4)\n"
         "zrv_compiler_run: ZRV_STATUS_ALREADY_EXISTS\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zrv_test::temp_dir dir;
        zrv_test::write_file(dir.file("prog.bas"), "FUNCTION ZRMAIN() AS LONG\nEND FUNCTION\n");
        // "taken" must exist before the run so that the directory cases find it.
        ASSERT_EQ(mkdir(dir.file("taken").c_str(), 0755), 0);
        zrv_test::command_result r = zrv_test::run_compiler(c.arguments, dir.path());
        EXPECT_EQ(r.exit_code, c.exit_code);
        // Every failure is reported on stderr only, and nothing goes to stdout.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}
