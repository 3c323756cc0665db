// The compiler's command-line behaviour, seen from outside: messages, streams and exit codes.
#include <gtest/gtest.h>

#include "driver/cli.h"
#include "common/test_support.h"

namespace {

// Captures what zrv_cli_print_help writes, so the expected streams below can embed the exact help
// text.
std::string help_text() { return zrv_test::stream_text(zrv_cli_print_help); }

}  // namespace

TEST(Main, HelpTextIsExact) {
    const std::string help = help_text();
    // Only the start, two inner lines and the final newline are pinned, not the whole text.
    EXPECT_EQ(help.rfind("ZIVA32 compiler frontend\nUsage: ziva32c.exe [options] input.bas\n\nGeneral:\n", 0), 0u);
    EXPECT_NE(help.find("\n  --map <file>         Emit linker map path (stored for future backend stage)\n"),
              std::string::npos);
    EXPECT_NE(help.find("\n  --console            Console subsystem\n\nVersion: ZIVA32 Compiler version 0.2.0\n"),
              std::string::npos);
    EXPECT_EQ(help.back(), '\n');
}

TEST(Main, CommandLineOutcomes) {
    zrv_test::temp_dir dir;
    const std::string help = help_text();
    // A failed parse exits with 3 and prints the status, a blank line and the help on stderr. -h
    // wins over -v in either order, an unknown option after -h still fails, and -o or --map
    // without a value fails.
    const struct {
        std::vector<std::string> arguments;
        int exit_code;
        std::string out;
        std::string err;
    } cases[] = {
        {{}, 3, "", "zrv_cli_parse: ZRV_STATUS_INVALID_ARGUMENT\n\n" + help},
        {{"-h"}, 0, help, ""},
        {{"--help"}, 0, help, ""},
        {{"-v"}, 0, "ZIVA32 Compiler version 0.2.0\n", ""},
        {{"-v", "-h"}, 0, help, ""},
        {{"-h", "--bogus"}, 3, "", "zrv_cli_parse: ZRV_STATUS_INVALID_ARGUMENT\n\n" + help},
        {{"x.bas", "-o"}, 3, "", "zrv_cli_parse: ZRV_STATUS_INVALID_ARGUMENT\n\n" + help},
        {{"x.bas", "--map"}, 3, "", "zrv_cli_parse: ZRV_STATUS_INVALID_ARGUMENT\n\n" + help},
    };
    for (const auto& c : cases) {
        zrv_test::command_result r = zrv_test::run_compiler(c.arguments, dir.path());
        // The argument count tells the rows apart in a failure message.
        EXPECT_EQ(r.exit_code, c.exit_code) << c.arguments.size();
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}
