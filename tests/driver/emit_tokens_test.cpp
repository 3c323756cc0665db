// --emit-tokens end to end: the dump file byte for byte, output paths and a missing input.
#include <gtest/gtest.h>

#include "common/test_support.h"

namespace {

// Compiles `source` with --emit-tokens plus extra arguments and returns the dump at `output`.
std::string dump_of(const std::string& source, std::vector<std::string> extra = {},
                    const std::string& output = "a.tokens.txt") {
    std::vector<std::string> arguments = {"prog.bas", "--emit-tokens"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    zrv_test::compile_result r = zrv_test::compile_source(source, arguments, output);
    EXPECT_EQ(r.command.exit_code, 0) << r.command.err;
    EXPECT_EQ(r.command.out, "");
    EXPECT_EQ(r.command.err, "");
    return r.output;
}

}  // namespace

TEST(EmitTokens, SampleDumpIsExact) {
    EXPECT_EQ(dump_of("x = 1\n"),
              "0000 ZRV_TOK_IDENTIFIER           [1:1-1:2] `x`\n"
              "0001 ZRV_TOK_ASSIGN               [1:3-1:4] `=`\n"
              "0002 ZRV_TOK_INTEGER_LITERAL      [1:5-1:6] `1`\n"
              "0003 ZRV_TOK_EOL                  [1:6-2:1] `\n`\n"
              "0004 ZRV_TOK_EOF                  [2:1-2:1] ``\n");
}

TEST(EmitTokens, UnnamedKindsLineEndsAndOutputPaths) {
    // PRINT has no kind name in the dump; CR LF and lone CR line ends show their raw bytes.
    EXPECT_EQ(dump_of("PRINT 1\r\n\rREM x", {"-o", "out/t.txt"}, "out/t.txt"),
              "0000 ZRV_TOK_<unknown>            [1:1-1:6] `PRINT`\n"
              "0001 ZRV_TOK_INTEGER_LITERAL      [1:7-1:8] `1`\n"
              "0002 ZRV_TOK_EOL                  [1:8-2:1] `\r\n`\n"
              "0003 ZRV_TOK_EOL                  [2:1-3:1] `\r`\n"
              "0004 ZRV_TOK_COMMENT              [3:1-3:6] `REM x`\n"
              "0005 ZRV_TOK_EOF                  [3:6-3:6] ``\n");
    // -o a.exe means "the mode's default".
    EXPECT_EQ(dump_of("lbl:", {"-o", "a.exe"}),
              "0000 ZRV_TOK_LABEL_IDENTIFIER     [1:1-1:5] `lbl`\n"
              "0001 ZRV_TOK_EOF                  [1:5-1:5] ``\n");
}

TEST(EmitTokens, NulByteDoesNotCutTheDumpShort) {
    std::string dump = dump_of(std::string("a\0b", 3));
    EXPECT_EQ(dump, std::string("0000 ZRV_TOK_IDENTIFIER           [1:1-1:2] `a`\n"
                                "0001 ZRV_TOK_UNKNOWN              [1:2-1:3] `\0`\n"
                                "0002 ZRV_TOK_IDENTIFIER           [1:3-1:4] `b`\n"
                                "0003 ZRV_TOK_EOF                  [1:4-1:4] ``\n",
                                4 * 48 - 1));
}

TEST(EmitTokens, MissingInputIsNotFound) {
    zrv_test::temp_dir dir;
    zrv_test::command_result r = zrv_test::run_compiler({"absent.bas", "--emit-tokens"}, dir.path());
    EXPECT_EQ(r.exit_code, 6);
    EXPECT_EQ(r.err,
              "error[driver] cannot read input file 'absent.bas': not found (code 1)\n"
              "zrv_compiler_run: ZRV_STATUS_NOT_FOUND\n");
    EXPECT_FALSE(zrv_test::file_exists(dir.file("a.tokens.txt")));
}
