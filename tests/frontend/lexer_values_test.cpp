// Decoded values, flags, spans and the lexer's record-level operations.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "frontend/lexer_test_support.h"

namespace {

using zrv_lexer_test::source;
using zrv_lexer_test::string_value;
using zrv_lexer_test::text_of;

// Expects the input to lex as one token plus end-of-file and returns that token, or a zeroed token
// when nothing came back. It uses EXPECT rather than ASSERT, so the caller still runs its own
// checks on the kind and value.
zrv_token only_token(const std::string& input) {
    source src(input);
    std::vector<zrv_token> tokens = src.tokens();
    EXPECT_EQ(tokens.size(), 2u) << input;
    return tokens.empty() ? zrv_token{} : tokens[0];
}

}  // namespace

// Values that do not fit in 64 bits saturate instead of wrapping. "18446744073709551616" is one
// past UINT64_MAX and still gives UINT64_MAX. So do seventeen hex digits and 65 binary ones. A
// bare "&" reads octal, so "&17" is 1*8+7 = 15, and "&B1_0" is 2.
TEST(LexerValues, IntegersSaturateToAllOnes) {
    const struct {
        const char* input;
        uint64_t value;
    } cases[] = {
        {"&H1F", 31},
        {"&17", 15},
        {"&o17", 15},
        {"&B1_0", 2},
        {"1_000", 1000},
        {"12&&", 12},
        {"&HFFFF_FFFF_FFFF_FFFF", UINT64_MAX},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", UINT64_MAX},
        {"99999999999999999999999", UINT64_MAX},
        {"&H1_0000_0000_0000_0000", UINT64_MAX},
        {"&B11111111111111111111111111111111111111111111111111111111111111111", UINT64_MAX},
    };
    // Each case must lex as one integer literal whose decoded value is the one listed.
    for (const auto& c : cases) {
        zrv_token token = only_token(c.input);
        EXPECT_EQ(token.kind, ZRV_TOK_INTEGER_LITERAL) << c.input;
        EXPECT_EQ(token.value.integer, c.value) << c.input;
    }
}

// Decoded reals are compared exactly, after conversion to long double, with the matching long
// double literal. "1e4933" overflows to HUGE_VALL and "1e-5000" underflows to zero. Integer digits
// with a real suffix become reals: "&HFF#" gives 255.
TEST(LexerValues, RealsAreTheCorrectlyRoundedExtendedValue) {
    const struct {
        const char* input;
        long double value;
    } cases[] = {
        {"12!", 12.0L},
        {"&HFF#", 255.0L},
        {"&HFFFFFFFFFFFFFFFF@", 18446744073709551615.0L},
        {"1.5", 1.5L},
        {".5", 0.5L},
        {"1.e5", 1e5L},
        {"2D-3", 2e-3L},
        {"2d+3", 2e3L},
        {"1_0.2_5", 10.25L},
        {"0.1", 0.1L},
        {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288L},
        {"1e4933", HUGE_VALL},
        {"1e-5000", 0.0L},
    };
    for (const auto& c : cases) {
        zrv_token token = only_token(c.input);
        EXPECT_EQ(token.kind, ZRV_TOK_REAL_LITERAL) << c.input;
        EXPECT_EQ(zrv_extended_to_long_double(token.value.real), c.value) << c.input;
    }
    // Longer texts than the local conversion buffer take the heap path with the same result.
    std::string long_text = "0." + std::string(300, '3') + "e1";
    zrv_token token = only_token(long_text);
    EXPECT_EQ(zrv_extended_to_long_double(token.value.real), std::strtold(long_text.c_str(), nullptr));
}

// The decoded value is the text between the delimiters, left as written. A doubled quote stays
// doubled, backslash-n stays two bytes, and an unclosed string still carries its content even
// though its kind is unknown.
TEST(LexerValues, StringAndDateContentsStayUndecoded) {
    const struct {
        const char* input;
        uint32_t kind;
        const char* value;
    } cases[] = {
        {"\"a\"\"b\"", ZRV_TOK_STRING_LITERAL, "a\"\"b"},
        {"\"\"", ZRV_TOK_STRING_LITERAL, ""},
        {"W\"x\\n\"", ZRV_TOK_WSTRING_LITERAL, "x\\n"},
        {"x=#1/2/2024#", ZRV_TOK_DATE_LITERAL, "1/2/2024"},
        {"\"abc", ZRV_TOK_UNKNOWN, "abc"},
    };
    for (const auto& c : cases) {
        source src(c.input);
        std::vector<zrv_token> tokens = src.tokens();
        ASSERT_GE(tokens.size(), 2u);
        // The token just before end-of-file is the one under test, because the date case has a
        // name and "=" in front of it.
        const zrv_token& token = tokens[tokens.size() - 2];
        EXPECT_EQ(token.kind, c.kind) << c.input;
        EXPECT_EQ(string_value(token), c.value) << c.input;
    }
}

TEST(LexerValues, IndexFlagsAndSpans) {
    // The input mixes LF, CRLF and a lone CR, so each kind of line end is checked for how it moves
    // line, column and offset.
    source src("x = 1\n  Lbl: PRINT a$ AND= 2 ' c\r\n#IF\r");
    std::vector<zrv_token> tokens = src.tokens();
    const struct {
        uint32_t kind;
        uint32_t flags;
        zrv_source_span span;
    } expected[] = {
        {ZRV_TOK_IDENTIFIER, 3, {1, 1, 1, 0, 1, 2, 1}},
        {ZRV_TOK_ASSIGN, 0, {1, 1, 3, 2, 1, 4, 3}},
        {ZRV_TOK_INTEGER_LITERAL, 0, {1, 1, 5, 4, 1, 6, 5}},
        {ZRV_TOK_EOL, 8, {1, 1, 6, 5, 2, 1, 6}},
        {ZRV_TOK_LABEL_IDENTIFIER, 3, {1, 2, 3, 8, 2, 7, 12}},  // the colon is in the span
        {ZRV_TOK_KW_PRINT, 0, {1, 2, 8, 13, 2, 13, 18}},         // PRINT is not case-folded
        {ZRV_TOK_TYPED_IDENTIFIER, 6, {1, 2, 14, 19, 2, 16, 21}},
        {ZRV_TOK_AND_ASSIGN, 0, {1, 2, 17, 22, 2, 21, 26}},
        {ZRV_TOK_INTEGER_LITERAL, 0, {1, 2, 22, 27, 2, 23, 28}},
        {ZRV_TOK_COMMENT, 8, {1, 2, 24, 29, 2, 27, 32}},
        {ZRV_TOK_EOL, 8, {1, 2, 27, 32, 3, 1, 34}},
        {ZRV_TOK_HASH_IF, 3, {1, 3, 1, 34, 3, 4, 37}},
        {ZRV_TOK_EOL, 8, {1, 3, 4, 37, 4, 1, 38}},  // a lone CR ends a line too
        {ZRV_TOK_EOF, 1, {1, 4, 1, 38, 4, 1, 38}},
    };
    // The counts must match before the loop, so both arrays are indexed only within range.
    ASSERT_EQ(tokens.size(), std::size(expected));
    for (size_t i = 0; i < tokens.size(); ++i) {
        const zrv_token& t = tokens[i];
        const auto& e = expected[i];
        EXPECT_EQ(t.index, i);
        EXPECT_EQ(t.kind, e.kind) << i;
        EXPECT_EQ(t.flags, e.flags) << i;
        // The seven fields are copied into arrays, so one expectation compares the whole span.
        const uint32_t got[] = {t.span.file_id,  t.span.start_line, t.span.start_column, t.span.start_offset,
                                t.span.end_line, t.span.end_column, t.span.end_offset};
        const uint32_t want[] = {e.span.file_id,  e.span.start_line, e.span.start_column, e.span.start_offset,
                                 e.span.end_line, e.span.end_column, e.span.end_offset};
        EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want))) << "token " << i;
    }
    // The label's text leaves out the colon, even though its span includes it.
    EXPECT_EQ(text_of(tokens[4]), "Lbl");
    // The end-of-file token has empty text.
    EXPECT_EQ(text_of(tokens[13]), "");
}

// Peeking leaves the token in place for the next call to next. After a recovery the next token is
// the line's end-of-line token, so "d" then follows on the next line.
TEST(LexerRecord, PeekNextRecoverAndEndOfFile) {
    source src("a b c\nd");
    zrv_lexer lexer{};
    ASSERT_EQ(zrv_lexer_init(&lexer, src.options(), src.file(), nullptr), ZRV_STATUS_OK);
    zrv_token peeked{}, token{};
    ASSERT_EQ(zrv_lexer_peek(&lexer, &peeked), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_lexer_peek(&lexer, &token), ZRV_STATUS_OK);
    EXPECT_EQ(token.index, peeked.index);  // peeking twice scans once
    ASSERT_EQ(zrv_lexer_next(&lexer, &token), ZRV_STATUS_OK);
    EXPECT_EQ(text_of(token), "a");
    ASSERT_EQ(zrv_lexer_peek(&lexer, &token), ZRV_STATUS_OK);
    EXPECT_EQ(text_of(token), "b");
    zrv_lexer_recover_line(&lexer);  // drops b, skips c
    ASSERT_EQ(zrv_lexer_next(&lexer, &token), ZRV_STATUS_OK);
    EXPECT_EQ(token.kind, ZRV_TOK_EOL);
    ASSERT_EQ(zrv_lexer_next(&lexer, &token), ZRV_STATUS_OK);
    EXPECT_EQ(text_of(token), "d");
    // Both calls must return OK with an end-of-file token.
    for (int i = 0; i < 2; ++i) {  // asking past the end keeps giving end-of-file tokens
        ASSERT_EQ(zrv_lexer_next(&lexer, &token), ZRV_STATUS_OK);
        EXPECT_EQ(token.kind, ZRV_TOK_EOF);
        EXPECT_EQ(lexer.at_eof, 1);
    }
    zrv_lexer_release(&lexer);
    // Release clears the file pointer.
    EXPECT_EQ(lexer.file, nullptr);
}

// A null lexer, a null file, and a file with a size but no text are all refused before any
// scanning starts.
TEST(LexerRecord, ArgumentsAndTokenListReuse) {
    source src("x\n");
    zrv_lexer lexer{};
    EXPECT_EQ(zrv_lexer_init(nullptr, src.options(), src.file(), nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_lexer_init(&lexer, src.options(), nullptr, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    zrv_source_file broken{};
    broken.text.size = 3;  // a length without text
    EXPECT_EQ(zrv_lexer_init(&lexer, src.options(), &broken, nullptr), ZRV_STATUS_INVALID_ARGUMENT);

    // A buffer of whole tokens holding something else is refused; a list is emptied and refilled.
    zrv_buffer whole{};
    ASSERT_EQ(zrv_buffer_init(&whole, 64, 0), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_lexer_init(&lexer, src.options(), src.file(), nullptr), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_lexer_lex_tokens(&lexer, &whole), ZRV_STATUS_INVALID_ARGUMENT);
    zrv_buffer_release(&whole);
    // Both rounds reuse the same list and buffer. "x\n" gives x, end-of-line and end-of-file, so
    // counts of 3 rather than 6 in the second round show that each filled container is emptied
    // before it is refilled. The lexer is initialized again before each pass, because a pass
    // leaves it at end of file.
    zrv_token_list list{};
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(zrv_lexer_init(&lexer, src.options(), src.file(), nullptr), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_lexer_lex_all(&lexer, &list), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_token_list_count(&list), 3u);
        EXPECT_EQ(zrv_token_list_at(&list, 2)->kind, ZRV_TOK_EOF);
        ASSERT_EQ(zrv_lexer_init(&lexer, src.options(), src.file(), nullptr), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_lexer_lex_tokens(&lexer, &whole), ZRV_STATUS_OK);
        ASSERT_EQ(whole.count, 3u);
        EXPECT_EQ(zrv_buffer_at<zrv_token>(&whole, 0)->index, 0u);
    }
    zrv_token_list_release(&list);
    zrv_buffer_release(&whole);

    // An empty file is a single end-of-file token at 1:1.
    source empty("");
    std::vector<zrv_token> tokens = empty.tokens();
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].kind, ZRV_TOK_EOF);
    EXPECT_EQ(tokens[0].span.start_line, 1u);
    EXPECT_EQ(tokens[0].span.start_column, 1u);
}

// Whatever the bytes, the tokens cover the file in order, only horizontal space lies between
// them, and exactly one end-of-file token closes the list.
TEST(LexerRecord, ArbitraryBytesAreCoveredInOrder) {
    // The alphabet holds bytes that start or end each lexer rule: prefixes, suffix characters,
    // quotes, line ends, exponent and prefix letters, and high bytes. sizeof counts the array's
    // terminating NUL, so NUL is also drawn.
    static const char kBytes[] = "aZ_09&#\"'.:=<>*-+/\\!$%?@ \t\r\nWwEeDdHhBbRrMm\x80\xff";
    const std::string alphabet = std::string(kBytes, sizeof kBytes);  // the NUL byte included
    uint64_t seed = 12345;
    // A fixed-seed linear congruential generator makes the same inputs on every run. It returns
    // the upper 31 bits of the 64-bit state.
    auto next = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(seed >> 33);
    };
    // Three hundred inputs of 0 to 59 bytes, with suffixes on for even rounds and off for odd
    // ones.
    for (int round = 0; round < 300; ++round) {
        std::string input;
        for (uint32_t n = next() % 60; n > 0; --n)
            input += alphabet[next() % alphabet.size()];
        source src(input, round % 2 == 0);
        std::vector<zrv_token> tokens = src.tokens();
        ASSERT_FALSE(tokens.empty());
        uint32_t offset = 0;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const zrv_token& t = tokens[i];
            // End-of-file must appear once, and only as the last token.
            ASSERT_EQ(t.kind == ZRV_TOK_EOF, i + 1 == tokens.size()) << input;
            ASSERT_LE(offset, t.span.start_offset) << input;
            // Between one token's end and the next token's start, only spaces or tabs may lie.
            // Line ends and every other byte must be inside some token.
            for (uint32_t gap = offset; gap < t.span.start_offset; ++gap)
                ASSERT_TRUE(std::strchr(" \t", input[gap]) != nullptr) << input;
            ASSERT_LE(t.span.start_offset, t.span.end_offset);
            ASSERT_LE(t.span.end_offset, input.size());
            // Token text points into the file's own buffer at the start offset.
            ASSERT_EQ(t.text.data, reinterpret_cast<const char*>(src.file()->text.data) + t.span.start_offset);
            offset = t.span.end_offset;
        }
        // The last token must end at the end of the input, so no trailing bytes are dropped.
        EXPECT_EQ(offset, input.size()) << input;
    }
}
