// Process information, the DATA store, the error variables, INPUT, REDIM/ERASE and objects,
// on the host with the Win32 shim.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/host_runtime.h"

namespace {

// The shim supplies the command line, tick count and clock fields, and each change isolates one
// rule: a null command line gives an empty string, and the tick count is read as a signed 32-bit
// value, so 0xFFFFFFFE gives -2.
TEST(ProcessInfo, CommandClockAndEnvironment) {
    host_win32::reset();
    EXPECT_EQ(take(__ziva32_command()), "prog.exe a b");
    host_win32::shim().command_line_null = true;
    EXPECT_EQ(take(__ziva32_command()), "");
    host_win32::shim().ticks = 0xFFFFFFFEu;
    EXPECT_EQ(__ziva32_timer(), -2);
    EXPECT_EQ(take(__ziva32_date()), "03-05-2024");
    EXPECT_EQ(take(__ziva32_time()), "09:07:03");
    // Both fields change at once: hour 23 shows TIME$ prints two hour digits unchanged, and year
    // 987 shows DATE$ pads the year to four digits as "0987".
    host_win32::shim().hour = 23, host_win32::shim().year = 987;
    EXPECT_EQ(take(__ziva32_time()), "23:07:03");
    EXPECT_EQ(take(__ziva32_date()), "03-05-0987");

    // The 5000-byte value checks that the lookup returns the whole value whatever its length;
    // missing, empty and null names all give an empty string.
    host_win32::shim().environment["ZIVA32_TEST"] = "hello";
    host_win32::shim().environment["EMPTY"] = "";
    host_win32::shim().environment["LONG"] = std::string(5000, 'v');
    EXPECT_EQ(take(__ziva32_environ("ZIVA32_TEST")), "hello");
    EXPECT_EQ(take(__ziva32_environ("EMPTY")), "");
    EXPECT_EQ(take(__ziva32_environ("MISSING")), "");
    EXPECT_EQ(take(__ziva32_environ(nullptr)), "");
    EXPECT_EQ(take(__ziva32_environ("LONG")), std::string(5000, 'v'));  // never cut
    // reset puts the shim back to its defaults so later tests see the standard command line and
    // clock.
    host_win32::reset();
}

// A 1025th add returns 1024 rather than its argument 99, and nothing is stored. Reads past the
// last value give 0 each time; restore moves reading back to the first value, -7 (i = 0 gives 0 *
// 3 - 7), then -4.
TEST(DataStore, HoldsAThousandAndTwentyFourValues) {
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(__ziva32_data_add(i * 3 - 7), i * 3 - 7);
    EXPECT_EQ(__ziva32_data_add(99), 1024);  // the 1025th is refused
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(__ziva32_data_read(), i * 3 - 7);
    EXPECT_EQ(__ziva32_data_read(), 0);
    EXPECT_EQ(__ziva32_data_read(), 0);
    __ziva32_data_restore();
    EXPECT_EQ(__ziva32_data_read(), -7);
    EXPECT_EQ(__ziva32_data_read(), -4);
}

// errclear zeroes both the error number and the line. on_error stores the handler address and
// returns it, and the test sets it back to 0 so no handler remains for later tests.
TEST(Errors, VariablesAndSetters) {
    __ziva32_err = 53;
    __ziva32_erl = 120;
    __ziva32_errclear();
    EXPECT_EQ(__ziva32_err, 0);
    EXPECT_EQ(__ziva32_erl, 0);
    EXPECT_EQ(__ziva32_on_error(0x401000), 0x401000);
    EXPECT_EQ(__ziva32_err_handler, 0x401000);
    __ziva32_on_error(0);
}

// Without a TRY the program cannot go on past the error: it ends with the error's number.
TEST(Errors, ErrorWithoutHandlerEndsTheProgramWithItsNumber) {
    // EXPECT_DEATH runs the call in a child process; its death message must contain
    // ExitProcess(9), so the error number becomes the exit code.
    EXPECT_DEATH(__ziva32_error(9), "ExitProcess\\(9\\)");
}

// Registrations of other code (not TRY records) around and between the TRYs.
struct try_chain {
    // The constructor builds the chain, from the top: inner, foreign_mid, outer, foreign_low, then
    // the chain end. The two foreign records are linked by hand, not by try_enter, so they stand
    // for registrations that are not TRY records.
    rt_try_record foreign_low{}, outer{}, foreign_mid{}, inner{};
    try_chain() {
        // Starting from an empty chain keeps registrations from earlier tests out of chain().
        rt_seh_set_top(RT_SEH_CHAIN_END);
        foreign_low.next = RT_SEH_CHAIN_END;
        rt_seh_set_top(&foreign_low);
        __ziva32_try_enter(&outer, 0x401100, 0x401180);
        // foreign_mid copies the current top (outer) into next before becoming the top, as another
        // registration pushed over outer would.
        foreign_mid.next = rt_seh_top();
        rt_seh_set_top(&foreign_mid);
        __ziva32_try_enter(&inner, 0x401200, 0x401280);
    }
    // The records live inside this object, so the chain is emptied before they go out of scope.
    ~try_chain() { rt_seh_set_top(RT_SEH_CHAIN_END); }
};

// Follows next links from the top until RT_SEH_CHAIN_END and returns every record, foreign ones
// included, in top-to-bottom order.
std::vector<rt_try_record*> chain() {
    std::vector<rt_try_record*> records;
    for (rt_try_record* r = rt_seh_top(); r != RT_SEH_CHAIN_END; r = r->next)
        records.push_back(r);
    return records;
}

TEST(Errors, TryExitUnlinksOnlyItsOwnRecordWhereverItIs) {
    try_chain t;
    EXPECT_EQ(chain(), (std::vector<rt_try_record*>{&t.inner, &t.foreign_mid, &t.outer, &t.foreign_low}));
    // After both TRYs are exited this returns null although foreign records remain, so it picks
    // TRY records out from among the foreign ones.
    EXPECT_EQ(rt_innermost_try(), &t.inner);
    // Removing outer from the middle must relink foreign_mid directly to foreign_low and leave the
    // records above untouched.
    __ziva32_try_exit(&t.outer);  // left by a jump while the inner one is still registered
    EXPECT_EQ(chain(), (std::vector<rt_try_record*>{&t.inner, &t.foreign_mid, &t.foreign_low}));
    __ziva32_try_exit(&t.outer);  // already gone: nothing changes
    __ziva32_try_exit(&t.inner);
    EXPECT_EQ(chain(), (std::vector<rt_try_record*>{&t.foreign_mid, &t.foreign_low}));
    EXPECT_EQ(rt_innermost_try(), nullptr);
}

// The error runs in a child process, so the parent's chain is unchanged; once inner is exited
// there, the error passes foreign_mid and reaches outer's catch address 0x401100.
TEST(Errors, ErrorContinuesAtTheInnermostCatchOfTheThread) {
    try_chain t;
    EXPECT_DEATH(__ziva32_error(7), "catch at 0x401200");
    __ziva32_try_exit(&t.inner);
    EXPECT_DEATH(__ziva32_error(7), "catch at 0x401100");
}

// The first two codes map to error numbers 11 and 6; the third is passed through, so an unmapped
// code becomes its own value cast to int.
TEST(Errors, HardwareFaultsBecomeErrorNumbers) {
    const struct {
        unsigned code;
        int err;
    } cases[] = {{0xC0000094u, 11}, {0xC0000095u, 6}, {0xC0000005u, static_cast<int>(0xC0000005u)}};
    for (const auto& c : cases)
        EXPECT_EQ(rt_error_from_exception(c.code), c.err) << std::hex << c.code;
}

// Trace: "12" and "-7" end at CR LF and LF; " 42 x" gives 42, as leading blanks are skipped and
// reading stops at the first non-digit; "5" ends at a lone CR; the following CR LF closes an empty
// line, giving 0.
TEST(Input, LinesEndAtLfCrLfOrALoneCr) {
    host_win32::reset();
    host_win32::shim().stdin_text = "12\r\n-7\n 42 x\r5\r\r\n123" + std::string(297, 'x') + "\n8";
    int values[7] = {};
    for (int& v : values)
        __ziva32_input(&v);
    // Over-long line: its number is read and the rest of the line is dropped, so the next INPUT
    // reads 8 (not the line's tail, which would give 0).
    const int expected[] = {12, -7, 42, 5, 0, 123, 8};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(values[i], expected[i]) << i;
    int v = 77;
    // After the final "8" no input is left; INPUT stores 0 and returns 0, and a null target gives
    // the same result.
    EXPECT_EQ(__ziva32_input(&v), 0);  // end of input: an empty line
    EXPECT_EQ(v, 0);
    EXPECT_EQ(__ziva32_input(nullptr), 0);
    host_win32::reset();
}

// Reads 32-bit field index of the 16-byte header just before the element data; the test shows
// field 0 is the element size, fields 1 and 2 the bounds, field 3 the element count (1..5 gives
// 5).
int header_field(void* data, int index) {
    int field = 0;
    std::memcpy(&field, static_cast<char*>(data) - 16 + 4 * index, 4);
    return field;
}

TEST(Arrays, RedimWithAndWithoutPreserve) {
    void* array = nullptr;
    // The arguments are lower bound, upper bound, element size and preserve flag; the result is
    // the element data, also stored through the handle.
    int* data = static_cast<int*>(__ziva32_redim(&array, 1, 5, 4, 0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(array, data);
    EXPECT_EQ(header_field(data, 0), 4);  // element size
    EXPECT_EQ(header_field(data, 1), 1);
    EXPECT_EQ(header_field(data, 2), 5);
    EXPECT_EQ(header_field(data, 3), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(data[i], 0);
        data[i] = 10 + i;
    }
    // Preserve keeps values by position: the bounds 0..7 give eight elements, the old five land in
    // elements 0..4 and the three new ones are zeroed.
    int* grown = static_cast<int*>(__ziva32_redim(&array, 0, 7, 4, 1));
    ASSERT_NE(grown, nullptr);
    const int after_grow[] = {10, 11, 12, 13, 14, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(grown[i], after_grow[i]) << i;
    int* shrunk = static_cast<int*>(__ziva32_redim(&array, 0, 1, 4, 1));
    EXPECT_EQ(shrunk[0], 10);
    EXPECT_EQ(shrunk[1], 11);
    // Without preserve the new block is zeroed although the old one held data.
    int* fresh = static_cast<int*>(__ziva32_redim(&array, 0, 2, 4, 0));
    EXPECT_EQ(fresh[0] + fresh[1] + fresh[2], 0);
    // erase frees the array and nulls the handle; a second erase on the null handle and a null
    // handle pointer both do nothing.
    __ziva32_erase(&array);
    EXPECT_EQ(array, nullptr);
    __ziva32_erase(&array);
    __ziva32_erase(nullptr);
}

// Every refused call returns null and keeps the old block. 0..0x7FFFFFFF with 8-byte elements
// needs 2^31 * 8 = 2^34 bytes, and the full int range with 1-byte elements has 2^32 elements, too
// many to count in 32 bits.
TEST(Arrays, RefusedRedimLeavesTheOldArray) {
    void* array = nullptr;
    int* data = static_cast<int*>(__ziva32_redim(&array, 0, 3, 4, 0));
    ASSERT_NE(data, nullptr);
    data[0] = 5;
    EXPECT_EQ(__ziva32_redim(&array, 5, 4, 4, 1), nullptr);             // empty range
    EXPECT_EQ(__ziva32_redim(&array, 0, 3, 0, 1), nullptr);             // no element size
    EXPECT_EQ(__ziva32_redim(&array, 0, 0x7FFFFFFF, 8, 1), nullptr);    // size beyond 32 bits
    EXPECT_EQ(__ziva32_redim(&array, -2147483647 - 1, 2147483647, 1, 0), nullptr);
    EXPECT_EQ(__ziva32_redim(nullptr, 0, 3, 4, 0), nullptr);
    // allocations_before_failure 0 makes allocations fail until it is set back to -1.
    host_win32::shim().allocations_before_failure = 0;
    EXPECT_EQ(__ziva32_redim(&array, 0, 9, 4, 1), nullptr);  // out of memory
    host_win32::shim().allocations_before_failure = -1;
    EXPECT_EQ(array, data);
    EXPECT_EQ(data[0], 5);
    __ziva32_erase(&array);
}

// obj_new zeroes the block, and a size of 0 still yields a non-null block. The three default
// vtable entries return 0, 1 and 0 for a null object.
TEST(Objects, BlocksAndDefaultMethods) {
    unsigned char* object = static_cast<unsigned char*>(__ziva32_obj_new(12));
    ASSERT_NE(object, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(object[i], 0);
    rt_free(object);
    void* small = __ziva32_obj_new(0);
    EXPECT_NE(small, nullptr);
    rt_free(small);
    using method = int (*)(void*);
    EXPECT_EQ(reinterpret_cast<method>(__ziva32_default_vtable[0])(nullptr), 0);
    EXPECT_EQ(reinterpret_cast<method>(__ziva32_default_vtable[1])(nullptr), 1);
    EXPECT_EQ(reinterpret_cast<method>(__ziva32_default_vtable[2])(nullptr), 0);
    char buffer[4] = {1, 2, 3, 4};
    // memset stores only the low byte of its value, so 0x1FF writes 0xFF, read back as -1 through
    // the signed char; both helpers return their destination.
    EXPECT_EQ(__ziva32_memset(buffer, 0x1FF, 2), buffer);
    EXPECT_EQ(buffer[0], -1);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(__ziva32_memcpy(buffer + 2, "xy", 2), buffer + 2);
    EXPECT_EQ(std::string(buffer, 4), "\xFF\xFFxy");
}

}  // namespace
