// The basic string functions, primitives and FORMAT$ on the host.
#include <gtest/gtest.h>

#include <climits>

#include "runtime/host_runtime.h"

namespace {

// rt_strcmp puts null before any string and equal to null, and compares bytes as unsigned, so 'a'
// against 0xE9 gives 97 - 233. rt_strstr returns the haystack itself for an empty needle.
TEST(StringPrimitives, CompareSearchAndConvert) {
    EXPECT_EQ(rt_strcmp(nullptr, nullptr), 0);
    EXPECT_EQ(rt_strcmp(nullptr, "a"), -1);
    EXPECT_EQ(rt_strcmp("a", nullptr), 1);
    EXPECT_EQ(rt_strcmp("a", "\xE9"), 'a' - 0xE9);  // unsigned bytes
    const char* hay = "abcabc";
    EXPECT_EQ(rt_strstr(hay, "ca"), hay + 2);
    EXPECT_EQ(rt_strstr(hay, ""), hay);
    EXPECT_EQ(rt_strstr(hay, "x"), nullptr);
    // str_val skips spaces but not a tab, takes '-' but not '+', stops at the first non-digit and
    // drops fractions; "4294967297" wraps to 1 (2^32 + 1 modulo 2^32), and INT_MIN reads exactly.
    struct {
        const char* text;
        int value;
    } const numbers[] = {{"3.7", 3},   {"  -12abc", -12}, {"+5", 0}, {"  42 ", 42},
                         {nullptr, 0}, {"\t7", 0},       {"4294967297", 1}, {"-2147483648", INT_MIN}};
    for (const auto& c : numbers)
        EXPECT_EQ(__ziva32_str_val(c.text), c.value) << (c.text ? c.text : "null");
}

// compare returns -1, 0 or 1 and treats null as "", so null equals "" but sorts before "a".
TEST(Strings, ConcatCompareLength) {
    EXPECT_EQ(take(__ziva32_str_concat("ab", "cd")), "abcd");
    EXPECT_EQ(take(__ziva32_str_concat(nullptr, nullptr)), "");
    EXPECT_EQ(__ziva32_str_compare("a", "b"), -1);
    EXPECT_EQ(__ziva32_str_compare("b", "a"), 1);
    EXPECT_EQ(__ziva32_str_compare(nullptr, ""), 0);  // null is ""
    EXPECT_EQ(__ziva32_str_compare(nullptr, "a"), -1);
    EXPECT_EQ(__ziva32_str_len("hello"), 5);
    EXPECT_EQ(__ziva32_str_len(nullptr), 0);
}

// left and right clamp counts above the length and give "" for zero or less. mid counts positions
// from 1 and a negative start from the end: -2 on "HELLO" is position 4, and length 0 there gives
// the rest, "LO"; position 0, 9 or -6 give "".
TEST(Strings, LeftRightMid) {
    struct {
        char* result;
        const char* expected;
    } const cases[] = {
        {__ziva32_str_left("HELLO", 2), "HE"},      {__ziva32_str_left("HELLO", 9), "HELLO"},
        {__ziva32_str_left("HELLO", -1), ""},       {__ziva32_str_left(nullptr, 3), ""},
        {__ziva32_str_right("HELLO", 2), "LO"},     {__ziva32_str_right("HELLO", 9), "HELLO"},
        {__ziva32_str_right("HELLO", 0), ""},       {__ziva32_str_mid("HELLO", 2, 3), "ELL"},
        {__ziva32_str_mid("HELLO", -2, 0), "LO"},   {__ziva32_str_mid("HELLO", 0, 2), ""},
        {__ziva32_str_mid("HELLO", 9, 1), ""},      {__ziva32_str_mid("HELLO", 5, 1), "O"},
        {__ziva32_str_mid("HELLO", 2, 99), "ELLO"}, {__ziva32_str_mid("HELLO", -6, 2), ""},
        {__ziva32_str_mid("HELLO", -5, 2), "HE"},   {__ziva32_str_mid(nullptr, 1, 1), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(take(c.result), c.expected);
}

// The source overwrites from the position but the length stays, so "XYZ" at 4 writes only "XY";
// negative positions count from the end, and out-of-range positions or a null source return an
// unchanged copy. The _len form also limits the bytes written, so 1 writes one and 0 none. The
// last check confirms the input is not modified.
TEST(Strings, MidAssignmentMakesANewStringOfTheSameLength) {
    const char* hello = "HELLO";
    struct {
        char* result;
        const char* expected;
    } const cases[] = {
        {__ziva32_str_mid_assign(hello, 4, "XYZ"), "HELXY"},
        {__ziva32_str_mid_assign(hello, -1, "XYZ"), "HELLX"},
        {__ziva32_str_mid_assign(hello, 0, "XYZ"), "HELLO"},
        {__ziva32_str_mid_assign(hello, -9, "XYZ"), "HELLO"},
        {__ziva32_str_mid_assign(hello, 6, "XYZ"), "HELLO"},
        {__ziva32_str_mid_assign(hello, 1, nullptr), "HELLO"},
        {__ziva32_str_mid_assign(nullptr, 1, "X"), ""},
        {__ziva32_str_mid_assign_len(hello, 2, 1, "XYZ"), "HXLLO"},
        {__ziva32_str_mid_assign_len(hello, 2, 0, "XYZ"), "HELLO"},
        {__ziva32_str_mid_assign_len(hello, 4, 9, "XYZ"), "HELXY"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(take(c.result), c.expected);
    EXPECT_STREQ(hello, "HELLO");
}

// Results are 1-based positions or 0, and an empty needle gives 0. A negative start counts from
// the end of "ABCABC" (-1 is 6, -3 is 4, -6 is 1), 0 acts as 1, and -7 or 7 give 0.
TEST(Strings, SearchFromAStart) {
    EXPECT_EQ(__ziva32_str_instr("ABCABC", "C"), 3);
    EXPECT_EQ(__ziva32_str_instr("ABCABC", ""), 0);
    EXPECT_EQ(__ziva32_str_instr("ABCABC", "X"), 0);
    EXPECT_EQ(__ziva32_str_instr(nullptr, "C"), 0);
    const struct {
        int start, expected;
    } starts[] = {{4, 6}, {-1, 6}, {0, 3}, {1, 3}, {3, 3}, {6, 6}, {7, 0}, {-6, 3}, {-7, 0}, {-3, 6}};
    for (const auto& c : starts)
        EXPECT_EQ(__ziva32_str_instr_start("ABCABC", "C", c.start), c.expected) << c.start;
    EXPECT_EQ(__ziva32_str_instr_start("ABCABC", "", 1), 0);
}

// chr keeps the low byte, so 0x141 gives "A"; ucase changes only ASCII letters. hex, bin and oct
// print the value as unsigned 32 bits, so -1 gives eight F, 32 ones or 37777777777. string and
// space give "" for counts of zero or less.
TEST(Strings, ConversionsAndFills) {
    struct {
        char* result;
        const char* expected;
    } const cases[] = {
        {__ziva32_str_str(-12), "-12"},          {__ziva32_str_str(INT_MIN), "-2147483648"},
        {__ziva32_str_str(0), "0"},              {__ziva32_str_chr(65), "A"},
        {__ziva32_str_chr(0x141), "A"},          {__ziva32_str_ucase("abZ1\xE9"), "ABZ1\xE9"},
        {__ziva32_str_lcase("ABz1"), "abz1"},    {__ziva32_str_trim(" \t\r\nx y \n"), "x y"},
        {__ziva32_str_ltrim("  x  "), "x  "},    {__ziva32_str_rtrim("  x  "), "  x"},
        {__ziva32_str_trim("   "), ""},          {__ziva32_str_trim(nullptr), ""},
        {__ziva32_str_hex(255), "FF"},           {__ziva32_str_hex(-1), "FFFFFFFF"},
        {__ziva32_str_bin(0), "0"},              {__ziva32_str_bin(-1), "11111111111111111111111111111111"},
        {__ziva32_str_bin(5), "101"},            {__ziva32_str_oct(8), "10"},
        {__ziva32_str_oct(-1), "37777777777"},   {__ziva32_str_hex(0), "0"},
        {__ziva32_str_string(3, 'x'), "xxx"},    {__ziva32_str_string(-2, 'x'), ""},
        {__ziva32_str_space(2), "  "},           {__ziva32_str_space(0), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(take(c.result), c.expected);
    EXPECT_EQ(__ziva32_str_asc("A"), 65);
    EXPECT_EQ(__ziva32_str_asc("\xFF"), 255);
    EXPECT_EQ(__ziva32_str_asc(""), 0);
    EXPECT_EQ(__ziva32_str_asc(nullptr), 0);
}

// Both builders return null rather than a partial string; the failure count is restored before the
// checks.
TEST(Strings, AllocationFailureGivesNull) {
    host_win32::shim().allocations_before_failure = 0;
    char* s = __ziva32_str_concat("a", "b");
    char* t = __ziva32_str_mid("HELLO", 1, 2);
    host_win32::shim().allocations_before_failure = -1;
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(t, nullptr);
}

// Digits fill the mask from the left and short values are padded with zeros: 12345 under "###.##"
// is 123.45 and 7 under "####.#" is 7,000.0. With no decimal places the whole value is kept and
// grouped by threes, as 1,234,567 under "#"; an empty mask prints the plain number and a null one
// 0.
TEST(Format, MaskExamplesAndGrouping) {
    struct {
        int n;
        const char* mask;
        const char* expected;
    } const cases[] = {
        {12345, "###.##", "123.45"},     {5, "#.##", "5.00"},          {0, "#", "0"},
        {1234567, "#", "1,234,567"},     {1234, "#####.##", "12,340.00"}, {123, "", "123"},
        {1234, nullptr, "0"},            {-1234, "#", "-1,234"},       {INT_MIN, "#", "-2,147,483,648"},
        {1234, ".##", "1,234"},          {12, "##.", "12."},           {123456, "##.#0x#", "12.345"},
        {7, "####.#", "7,000.0"},         {1234567, "#######.", "1,234,567."}, {-5, "#.#", "-5.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(take(__ziva32_str_format(c.n, c.mask)), c.expected) << c.n << " " << (c.mask ? c.mask : "null");
}

// Seeding sets the state and returns one step, state * 1103515245 + 12345, so seed 0 returns
// 12345. After reseeding with 1, rnd gives the second step from 1, masked to 31 bits; the same
// seed twice gives the same value.
TEST(Random, SequenceAndReseeding) {
    EXPECT_EQ(__ziva32_rnd_i32(0), 12345);
    // Reseeding with 1 gives the start-up sequence again.
    __ziva32_rnd_i32(1);
    unsigned state = 1u * 1103515245u + 12345u;
    unsigned expected_second = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
    EXPECT_EQ(__ziva32_rnd(), static_cast<int>(expected_second));
    int first = __ziva32_rnd_i32(77), again = __ziva32_rnd_i32(77);
    EXPECT_EQ(first, again);
    EXPECT_GE(__ziva32_rnd(), 0);
}

}  // namespace
