// The runtime on the real platform: a freestanding test program (wine/runtime_check.cpp) is
// compiled by clang for 32-bit Windows, linked with ziva32rt.o by our own linker and run under
// Wine with piped standard input and a variable set in its environment.
#include <gtest/gtest.h>

#include <string>

#include "common/test_support.h"

namespace {

using zrv_test::quote;

const std::string k_source_dir = ZIVA32_SOURCE_DIR;

// The lines the program prints before its checks: numbers, zones and joined items.
const char* const k_console_lines =
    "42\r\n"
    "-2147483648\r\n"
    "A             B             12345\r\n"
    "              zoned\r\n"
    "no zones;joined7\r\n";

TEST(RuntimeOnWindows, CheckProgramPasses) {
    const std::string runner = k_source_dir + "/scripts/wine-run.sh";
    ASSERT_TRUE(zrv_test::file_exists(runner)) << runner << " is needed to run Windows programs";
    zrv_test::temp_dir dir;
    const std::string object = dir.file("runtime_check.o"), program = dir.file("runtime_check.exe");

    zrv_test::command_result compiled = zrv_test::run(
        "clang++ --target=i686-w64-windows-gnu -std=c++17 -O1 -ffreestanding -nostdinc -nostdinc++ "
        "-fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -mno-stack-arg-probe -fno-addrsig -g0 -c " +
        quote(k_source_dir + "/tests/runtime/wine/runtime_check.cpp") + " -o " + quote(object));
    ASSERT_EQ(compiled.exit_code, 0) << compiled.err;

    zrv_test::command_result linked = zrv_test::run(quote(ZIVA32_LINK_PATH) + " --entry ZRMAIN -o " + quote(program) +
                                                    " " + quote(object) + " " + quote(ZIVA32_RUNTIME_OBJECT));
    ASSERT_EQ(linked.exit_code, 0) << linked.out << linked.err;

    // Lines end in CR LF, LF, then an over-long line whose rest INPUT must drop; then lines read
    // as strings, and the rest of the input that STDIN$ takes whole.
    const std::string input =
        "12\r\n-7\n 42 \r\n" + std::string(300, '9') + "\n8\nHello, world\r\n  a, b  \none\r\ntwo\r\n";
    zrv_test::command_result ran =
        zrv_test::run("cd " + quote(dir.path()) + " && ZIVA32_CHECK_VAR=wine-value " + quote(runner) +
                          " runtime_check.exe",
                      input);
    EXPECT_EQ(ran.out.rfind(k_console_lines, 0), 0u) << ran.out;
    EXPECT_NE(ran.out.find(" passed, 0 failed\r\n"), std::string::npos) << ran.out << ran.err;
    EXPECT_EQ(ran.out.find("FAIL"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
}

}  // namespace
