// Console output through the host shim: numbers, strings and print zones.
#include <gtest/gtest.h>

#include <climits>

#include "runtime/host_runtime.h"

namespace {

std::string printed() { return host_win32::shim().stdout_text; }

TEST(ConsoleOutput, Numbers) {
    host_win32::reset();
    __ziva32_print(42);
    __ziva32_print_i32(INT_MIN);
    __ziva32_print_crlf();
    __ziva32_print(0);
    __ziva32_print(-7);
    EXPECT_EQ(printed(), "42\r\n-2147483648\r\n0\r\n-7\r\n");
}

TEST(ConsoleOutput, ZonesFollowTheColumn) {
    host_win32::reset();
    __ziva32_print_crlf();
    host_win32::reset();
    __ziva32_print_str("A");
    __ziva32_print_zone();
    __ziva32_print_i32(12345);
    __ziva32_print_zone();
    __ziva32_print_str("exactly 14 chr");  // ends on a zone boundary: the next zone is a full one
    __ziva32_print_zone();
    __ziva32_print_str("x\r\n");
    __ziva32_print_zone();  // a line end resets the column
    __ziva32_print_str(nullptr);
    __ziva32_print(1);
    EXPECT_EQ(printed(), "A             12345         exactly 14 chr              x\r\n              1\r\n");
}

}  // namespace
