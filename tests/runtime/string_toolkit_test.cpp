// The string toolkit on the host: tables of cases per function, including null and empty
// arguments, runs of delimiters and quoted fields; under the sanitizers every case also shows
// that nothing is read or written past a buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/host_runtime.h"

namespace {

// Pairs a string returned by the runtime with the text it must hold.
struct text_case {
    char* result;
    const char* expected;
};

// The row index in SCOPED_TRACE tells which row of the list failed, since every row goes through
// the same EXPECT_EQ.
void expect_texts(std::initializer_list<text_case> cases) {
    int row = 0;
    for (const text_case& c : cases) {
        SCOPED_TRACE(row++);
        EXPECT_EQ(take(c.result), c.expected);
    }
}

// The search resumes after each match, so "aaaa" holds two "aa" and "aaa" only one; an empty or
// null pattern counts 0. The split counter is the count plus one for any non-empty string and 0
// for a null or empty one.
TEST(StringToolkit, TallyCountsMatchesThatDoNotOverlap) {
    struct {
        const char* s;
        const char* sub;
        int count;
    } const cases[] = {{"aaaa", "aa", 2}, {"aaa", "aa", 1}, {"abcabc", "bc", 2}, {"abc", "", 0},
                       {"abc", nullptr, 0}, {nullptr, "a", 0}, {"", "a", 0}, {"a", "abc", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.s ? c.s : "null") + " / " + (c.sub ? c.sub : "null"));
        EXPECT_EQ(__ziva32_str_tally(c.s, c.sub), c.count);
        EXPECT_EQ(__ziva32_str_split_count(c.s, c.sub),
                  c.s == nullptr || !*c.s ? 0 : c.count + 1);  // the split counter is one more
    }
}

// Replacement skips past inserted text: "aaa" with "aa" to "b" gives "ba", and "bbb" with "b" to
// "bb" gives six b's without rescanning. A null replacement leaves the text unchanged while an
// empty one deletes. remove drops only the first match, and remain returns the text after the
// first delimiter, or "" when there is none.
TEST(StringToolkit, ReplaceRemoveRemainReverseJoin) {
    expect_texts({
        {__ziva32_str_replace("aaa", "aa", "b"), "ba"},
        {__ziva32_str_replace("a.b.c", ".", "::"), "a::b::c"},
        {__ziva32_str_replace("abc", "", "x"), "abc"},
        {__ziva32_str_replace("abc", "b", nullptr), "abc"},
        {__ziva32_str_replace("abc", "b", ""), "ac"},
        {__ziva32_str_replace(nullptr, "b", "x"), ""},
        {__ziva32_str_replace("bbb", "b", "bb"), "bbbbbb"},
        {__ziva32_str_remove("abcabc", "b"), "acabc"},
        {__ziva32_str_remove("abc", "x"), "abc"},
        {__ziva32_str_remove("abc", ""), "abc"},
        {__ziva32_str_remove(nullptr, "a"), ""},
        {__ziva32_str_remain("key=value", "="), "value"},
        {__ziva32_str_remain("key=", "="), ""},
        {__ziva32_str_remain("key", "="), ""},
        {__ziva32_str_remain("key", ""), ""},
        {__ziva32_str_remain(nullptr, "="), ""},
        {__ziva32_str_reverse("abc"), "cba"},
        {__ziva32_str_reverse(""), ""},
        {__ziva32_str_reverse(nullptr), ""},
        {__ziva32_str_join("a", "b", "-"), "a-b"},
        {__ziva32_str_join(nullptr, "b", nullptr), "b"},
    });
}

// verify returns 0 when every byte is in the set, otherwise the 1-based position of the first byte
// outside it ("abx" gives 3); extract keeps only the bytes in the set. A null string, null set or
// empty set give 1 and an empty string 0. The 0xE9 row checks bytes above 127.
TEST(StringToolkit, VerifyAndExtractWorkOnByteSets) {
    struct {
        const char* s;
        const char* set;
        int position;
        const char* extracted;
    } const cases[] = {{"abc", "abc", 0, "abc"},    {"abx", "abc", 3, "ab"}, {"a1b2", "0123456789", 1, "12"},
                       {"", "abc", 0, ""},          {nullptr, "abc", 1, ""}, {"abc", nullptr, 1, ""},
                       {"abc", "", 1, ""},          {"\xE9x", "\xE9", 2, "\xE9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s ? c.s : "null");
        EXPECT_EQ(__ziva32_str_verify(c.s, c.set), c.position);
        EXPECT_EQ(take(__ziva32_str_extract(c.s, c.set)), c.extracted);
    }
}

// Each delimiter ends a field, so n delimiters give n + 1 fields and "" or null give none. A
// negative index counts from the end: n - count - 1 maps field n to its mirror, so with three
// fields -3 is field 1 and -1 field 3; 0 and indexes past either end give "".
TEST(StringFields, ParseWithADelimiterSetSplitsAtEveryDelimiter) {
    struct {
        const char* s;
        const char* delims;
        std::vector<std::string> fields;
    } const cases[] = {
        {"a;;b", ";", {"a", "", "b"}},
        {"a,b;c", ",;", {"a", "b", "c"}},
        {",a,", ",", {"", "a", ""}},
        {"abc", ";", {"abc"}},
        {";", ";", {"", ""}},
        {"", ";", {}},
        {nullptr, ";", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s ? c.s : "null");
        int count = static_cast<int>(c.fields.size());
        EXPECT_EQ(__ziva32_str_parsecount(c.s, c.delims), count);
        for (int n = 1; n <= count; ++n) {
            EXPECT_EQ(take(__ziva32_str_parsestr(c.s, n, c.delims)), c.fields[n - 1]) << n;
            EXPECT_EQ(take(__ziva32_str_parsestr(c.s, n - count - 1, c.delims)), c.fields[n - 1]) << -n;
        }
        EXPECT_EQ(take(__ziva32_str_parsestr(c.s, count + 1, c.delims)), "");
        EXPECT_EQ(take(__ziva32_str_parsestr(c.s, -count - 1, c.delims)), "");
        EXPECT_EQ(take(__ziva32_str_parsestr(c.s, 0, c.delims)), "");
    }
}

// A null or empty delimiter set switches to comma rules: fields lose surrounding blanks, tabs, CR
// and LF; a quoted field keeps its commas and inner spaces; a quote never closed gives an empty
// field, and a doubled quote gives an empty field, not one quote.
TEST(StringFields, ParseWithoutDelimitersFollowsCommaSeparatedRules) {
    struct {
        const char* s;
        int count;
        int n;
        const char* field;
    } const cases[] = {
        {"x, y ,z", 3, 2, "y"},
        {"a,\"b,c\",d", 3, 2, "b,c"},
        {"a,\"b,c\",d", 3, 3, "d"},
        {"a,b,c", 3, -1, "c"},
        {"a,b", 2, 3, ""},
        {"\" a \" ,b", 2, 1, " a "},
        {"\ta b\r\n", 1, 1, "a b"},
        {",", 2, 2, ""},
        {"a,\"b", 2, 2, ""},           // never closed
        {"\"a\"\"b\"", 1, 1, ""},      // a doubled quote is no escape
        {"", 0, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(__ziva32_str_parsecount(c.s, nullptr), c.count);
        EXPECT_EQ(__ziva32_str_parsecount(c.s, ""), c.count);
        EXPECT_EQ(take(__ziva32_str_parsestr(c.s, c.n, nullptr)), c.field);
        EXPECT_EQ(take(__ziva32_str_parsestr(c.s, c.n, "")), c.field);
    }
}

// Only non-empty fields are numbered: in ",a,,b," field 1 is "a" and field 2 "b", so field 3, a
// string of delimiters only, index 0, and a null string or set give "".
TEST(StringFields, FieldSkipsEmptyFields) {
    expect_texts({
        {__ziva32_str_field(",a,,b,", ",", 1), "a"},
        {__ziva32_str_field(",a,,b,", ",", 2), "b"},
        {__ziva32_str_field(",a,,b,", ",", 3), ""},
        {__ziva32_str_field("a b", " ", 2), "b"},
        {__ziva32_str_field(",,", ",", 1), ""},
        {__ziva32_str_field("ab", ",", 1), "ab"},
        {__ziva32_str_field("ab", ",", 0), ""},
        {__ziva32_str_field(nullptr, ",", 1), ""},
        {__ziva32_str_field("ab", nullptr, 1), ""},
    });
}

// Slots number upper - lower + 1; at most that many fields are stored, the count stored is
// returned, and the remaining slots read as empty.
TEST(StringFields, ParseIntoAnArrayFillsItsElementsAndClearsTheRest) {
    struct {
        int lower, upper;
        const char* s;
        const char* delims;
        int stored;
        std::vector<std::string> elements;
    } const cases[] = {
        {0, 1, "a,b,c", ",", 2, {"a", "b"}},
        {1, 3, "a,b,c", ",", 3, {"a", "b", "c"}},
        {0, 3, "x;y", ";", 2, {"x", "y", "", ""}},
        {0, 2, "p,\"q,r\"", nullptr, 2, {"p", "q,r", ""}},
        {5, 5, "", ",", 0, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        int count = c.upper - c.lower + 1;
        // Pointers are kept beside a header-shaped block, so the layout works for any pointer size.
        std::vector<char*> block(4 + count, nullptr);
        // The header ends where the elements start, so the lower and upper bounds sit 12 and 8
        // bytes before element 0.
        auto* header = reinterpret_cast<int32_t*>(block.data() + 4) - 4;
        header[1] = c.lower;
        header[2] = c.upper;
        char** elements = block.data() + 4;
        // Slot 0 starts as "old", so every row also checks that parsing replaces an existing
        // string, or clears it when nothing is parsed.
        elements[0] = __ziva32_str_copy("old");  // freed when overwritten
        EXPECT_EQ(__ziva32_str_parse_array(c.s, c.delims, elements), c.stored);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(elements[i] ? std::string(elements[i]) : std::string(), c.elements[i]) << i;
        // Releasing with 0 frees every slot and sets each to null, as the loop after checks.
        __ziva32_str_array_release(elements, 0);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(elements[i], nullptr);
    }
}

// pokestr writes the length as four bytes, low byte first, then the characters with no terminator,
// so the 0xAA after "hi" survives. peekstr reads at most its limit, so a limit of 1 gives "h".
TEST(StringMemory, PokeAndPeekALengthPrefixedString) {
    unsigned char block[16];
    std::memset(block, 0xAA, sizeof block);
    __ziva32_pokestr(block, "hi");
    const unsigned char expected[] = {2, 0, 0, 0, 'h', 'i', 0xAA};
    EXPECT_EQ(std::memcmp(block, expected, sizeof expected), 0);
    expect_texts({
        {__ziva32_str_peekstr(block, 10), "hi"},
        {__ziva32_str_peekstr(block, 1), "h"},
        {__ziva32_str_peekstr(block, 0), ""},
        {__ziva32_str_peekstr(nullptr, 5), ""},
    });
    // A negative stored length gives "" instead of reading the bytes after it.
    const int32_t negative[] = {-3, 0x41414141};
    EXPECT_EQ(take(__ziva32_str_peekstr(negative, 4)), "");
    __ziva32_pokestr(nullptr, "x");  // nothing happens
    // A null string writes nothing, so the length byte is still 2.
    __ziva32_pokestr(block, nullptr);
    EXPECT_EQ(block[0], 2);
}

// heap_live counts bytes of live strings: "abcdef" adds 7, six characters and the terminator. A
// thousand rounds of allocating and freeing must bring the count back exactly, so a leak in str or
// concat would show.
TEST(StringMemory, TheLiveHeapReturnsToWhereItWas) {
    int before = __ziva32_heap_live();
    char* kept = __ziva32_str_copy("abcdef");
    EXPECT_EQ(__ziva32_heap_live(), before + 7);
    EXPECT_GE(__ziva32_heap_peak(), before + 7);
    for (int i = 0; i < 1000; ++i) {
        char* number = __ziva32_str_str(i);
        char* line = __ziva32_str_concat(kept, number);
        __ziva32_str_free(number);
        __ziva32_str_free(line);
    }
    __ziva32_str_free(kept);
    EXPECT_EQ(__ziva32_heap_live(), before);
    EXPECT_EQ(__ziva32_str_copy(nullptr), nullptr);
}

}  // namespace
