/*
 * Checks the string support routines: status names, borrowed string views with exact and ASCII
 * case-blind comparison plus a matching case-folded hash, owned strings that copy their text, a
 * growable string builder with printf-style formatting, and fixed formatters for decimal and
 * eight-digit hex text. Each routine is checked against a plain reference, such as a lowered-byte
 * comparison or snprintf output.
 */
#include <gtest/gtest.h>

#include <string>

#include <cstring>

#include "support/status.h"
#include "support/strings.h"

TEST(Status, Names) {
    EXPECT_STREQ(zrv_status_name(ZRV_STATUS_OK), "ZRV_STATUS_OK");
    EXPECT_STREQ(zrv_status_name(ZRV_STATUS_NOT_FOUND), "ZRV_STATUS_NOT_FOUND");
    EXPECT_STREQ(zrv_status_name(ZRV_STATUS_INTERNAL_ERROR), "ZRV_STATUS_INTERNAL_ERROR");
    // 16 names no status, so the fallback name is returned.
    EXPECT_STREQ(zrv_status_name(16), "ZRV_STATUS_UNKNOWN");
}

TEST(StringView, Comparisons) {
    EXPECT_TRUE(zrv_string_view_equals(zrv_sv("abc"), zrv_sv("abc")));
    EXPECT_FALSE(zrv_string_view_equals(zrv_sv("abc"), zrv_sv("abd")));
    // A null view of length 0 equals the empty string, but a null pointer with a nonzero length
    // never equals anything.
    EXPECT_TRUE(zrv_string_view_equals(zrv_string_view{nullptr, 0}, zrv_sv("")));
    EXPECT_FALSE(zrv_string_view_equals(zrv_string_view{nullptr, 3}, zrv_sv("abc")));
    EXPECT_TRUE(zrv_string_view_iequals(zrv_sv("Print"), zrv_sv("PRINT")));
    EXPECT_FALSE(zrv_string_view_iequals(zrv_sv("Print"), zrv_sv("PRINTS")));
    zrv_string_view view{};
    // A null C string gives an empty view and still succeeds.
    ASSERT_EQ(zrv_string_view_from_cstr(&view, nullptr), ZRV_STATUS_OK);
    EXPECT_EQ(view.data, nullptr);
    EXPECT_EQ(view.length, 0u);
}

// Texts equal without regard to case hash alike; case folding is ASCII only, as in the comparison.
TEST(StringView, CaseFoldedHashFollowsTheComparison) {
    // Equal pairs must hash alike; the unequal pairs here, including high bytes that differ by
    // 0x20 and swapped letters, must hash apart.
    const struct {
        const char* a;
        const char* b;
    } pairs[] = {{"Print", "PRINT"}, {"step_12", "STEP_12"}, {"", ""}, {"a\xC4z", "A\xC4Z"}, {"x", "y"},
                 {"\xE4", "\xC4"}, {"ab", "ba"}, {"[", "{"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        bool equal = zrv_string_view_iequals(zrv_sv(p.a), zrv_sv(p.b));
        if (equal)
            EXPECT_EQ(zrv_string_view_ihash(zrv_sv(p.a)), zrv_string_view_ihash(zrv_sv(p.b)));
        else
            EXPECT_NE(zrv_string_view_ihash(zrv_sv(p.a)), zrv_string_view_ihash(zrv_sv(p.b)));
    }
}

// The case-blind comparison folds only the ASCII letters: for every pair of bytes, alone and
// after a common prefix, it answers as comparing the bytes with A-Z lowered ('@' and '`', '['
// and '{', bytes beyond ASCII never match a different byte).
TEST(StringView, CaseBlindComparisonFoldsOnlyAsciiLetters) {
    auto lowered = [](int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
            // The prefix pair k and K already differs only in case, so the two-byte check also
            // shows that folding the first byte leaves the answer for the second unchanged.
            const char a[3] = {'k', static_cast<char>(x), 0}, b[3] = {'K', static_cast<char>(y), 0};
            bool expected = lowered(x) == lowered(y);
            ASSERT_EQ(zrv_string_view_iequals(zrv_sv(a + 1, 1), zrv_sv(b + 1, 1)), expected) << x << " " << y;
            ASSERT_EQ(zrv_string_view_iequals(zrv_sv(a, 2), zrv_sv(b, 2)), expected) << x << " " << y;
        }
    }
    const struct {
        const char* a;
        const char* b;
        bool same;
    } rows[] = {{"Total$", "TOTAL$", true}, {"total", "totals", false}, {"", "", true}, {"a1_b", "A1_B", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " / " + r.b);
        EXPECT_EQ(zrv_string_view_iequals(zrv_sv(r.a), zrv_sv(r.b)), r.same);
    }
    EXPECT_FALSE(zrv_string_view_iequals(zrv_string_view{nullptr, 3}, zrv_sv("abc")));
}

TEST(OwnedString, AssignCopiesTheText) {
    zrv_owned_string text{};
    char source[] = "hello";
    ASSERT_EQ(zrv_owned_string_assign(&text, zrv_sv(source)), ZRV_STATUS_OK);
    source[0] = 'j';  // a copy, not a view
    EXPECT_STREQ(text.data, "hello");
    EXPECT_EQ(text.length, 5u);
    // Assigning a shorter text replaces the old one and updates the length.
    ASSERT_EQ(zrv_owned_string_assign(&text, zrv_sv("hi")), ZRV_STATUS_OK);
    EXPECT_STREQ(text.data, "hi");
    EXPECT_EQ(text.length, 2u);
    // A null pointer with a nonzero length is rejected.
    EXPECT_EQ(zrv_owned_string_assign(&text, zrv_string_view{nullptr, 2}), ZRV_STATUS_INVALID_ARGUMENT);
    zrv_owned_string_release(&text);
    EXPECT_EQ(text.data, nullptr);
}

TEST(StringBuilder, AppendFormatAndBuild) {
    zrv_string_builder builder{};
    // A first size of 2 is too small for "abc", so the append must grow the storage.
    ASSERT_EQ(zrv_string_builder_init(&builder, 2), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_string_builder_append_cstr(&builder, "abc"), ZRV_STATUS_OK);
    EXPECT_STREQ(builder.data, "abc");  // grown past its first size
    ASSERT_EQ(zrv_string_builder_appendf(&builder, "-%u-%s", 42u, "x"), ZRV_STATUS_OK);
    zrv_owned_string built{};
    // Build copies the text into built and leaves the builder's text in place.
    ASSERT_EQ(zrv_string_builder_build(&builder, &built), ZRV_STATUS_OK);
    EXPECT_STREQ(built.data, "abc-42-x");
    EXPECT_STREQ(builder.data, "abc-42-x");  // not consumed
    std::string long_text(1000, 'z');
    // 1000 formatted bytes need far more than the current size, so appendf must grow to fit; 8
    // plus 1000 gives 1008.
    ASSERT_EQ(zrv_string_builder_appendf(&builder, "%s", long_text.c_str()), ZRV_STATUS_OK);
    EXPECT_EQ(builder.length, 1008u);
    zrv_owned_string_release(&built);
    zrv_string_builder_release(&builder);
}

TEST(NumberText, DecimalAndHexadecimalDigitsAsPrintfWritesThem) {
    // The values cover digit-count edges and the largest uint32_t, whose ten digits fit the
    // 16-byte buffers.
    for (uint32_t value : {0u, 7u, 10u, 99u, 100u, 65535u, 123456789u, 4294967295u}) {
        SCOPED_TRACE(value);
        char expected[16];
        char written[16];
        int length = std::snprintf(expected, sizeof expected, "%u", value);
        // Each formatter returns how many characters it wrote, which is used as the string length,
        // so written needs no terminating zero.
        EXPECT_EQ(std::string(written, zrv_format_decimal(written, value)), std::string(expected, length));
        // %08X is upper-case hex zero-padded to eight digits.
        length = std::snprintf(expected, sizeof expected, "%08X", value);
        EXPECT_EQ(std::string(written, zrv_format_hex8(written, value)), std::string(expected, length));
    }
}
