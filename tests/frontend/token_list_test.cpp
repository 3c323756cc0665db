// The token list gives back exactly the tokens the lexer scans: spans from its line table,
// values decoded from the text, and whole tokens kept aside where the text is not the file's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lexer_test_support.h"

namespace {

using zrv_lexer_test::source;

void expect_same_token(const zrv_token& listed, const zrv_token& scanned) {
    EXPECT_EQ(listed.index, scanned.index);
    EXPECT_EQ(listed.kind, scanned.kind);
    EXPECT_EQ(listed.flags, scanned.flags);
    EXPECT_EQ(0, std::memcmp(&listed.span, &scanned.span, sizeof listed.span));
    EXPECT_EQ(listed.text.data, scanned.text.data);
    EXPECT_EQ(listed.text.length, scanned.text.length);
    switch (scanned.kind) {
    case ZRV_TOK_INTEGER_LITERAL:
        EXPECT_EQ(listed.value.integer, scanned.value.integer);
        break;
    case ZRV_TOK_REAL_LITERAL:
        EXPECT_EQ(listed.value.real.mantissa, scanned.value.real.mantissa);
        EXPECT_EQ(listed.value.real.sign_exponent, scanned.value.real.sign_exponent);
        break;
    default:
        EXPECT_EQ(listed.value.string.data, scanned.value.string.data);
        EXPECT_EQ(listed.value.string.length, scanned.value.string.length);
        break;
    }
}

// The list of the source after zrv_token_list_assign of these tokens, expanded again.
std::vector<zrv_token> assigned_back(source& src, const std::vector<zrv_token>& tokens) {
    zrv_lexer lexer{};
    zrv_token_list list{};
    std::vector<zrv_token> result;
    if (zrv_lexer_init(&lexer, src.options(), src.file(), nullptr) == ZRV_STATUS_OK &&
        zrv_lexer_lex_all(&lexer, &list) == ZRV_STATUS_OK &&
        zrv_token_list_assign(&list, tokens.data(), tokens.size()) == ZRV_STATUS_OK)
        result = zrv_lexer_test::expand_all(&list);
    zrv_lexer_release(&lexer);
    zrv_token_list_release(&list);
    return result;
}

}  // namespace

TEST(TokenList, GivesBackEveryTokenTheLexerScans) {
    const std::string inputs[] = {
        "",
        "x = 1\n",
        "a&b = &H1F + &B102 + &8 + &Hz + &17 + &H10! + &O7&&\r\n",
        "1..10 : 1.e5 .5 10e 12! 12&& 1_000 2D+4 1.5E-3# 18446744073709551616\r",
        "Start: x = a: b:\n  Lbl:\n",
        "IF x THEN REM note\nx = REM\n' comment\n",
        "#IF 1\nx = #IF\n#1/2/2024#\n#END  IF\nPRINT #1, \"a#b\"\n",
        "s = \"it \"\"is\"\" here\" + W\"wide\" + \"cut off\n\"\" \"\nw\"x\n",
        "x AND= 1 OR=2 XOR= 3 MOD= 4 AND = 5\n\tlast_\v\f\x01\xEF\xBB\xBF \x80\n",
        "\n\r\n\r\rline\r\n\n",
        std::string("a\0b\n", 4),
        // Texts longer than a list entry holds, around the limit, and lines after them.
        "x = \"" + std::string(70000, 's') + "\" ' " + std::string(65535, 'c') + "\nREM " +
            std::string(65533, 'r') + "\n" + std::string(65536, 'n') + " = 1\n" + std::string(65535, 'm') +
            "% = 2\n\"" + std::string(66000, 'u') + "\ny = &H" + std::string(65540, 'F') + "\n",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        for (bool suffixes : {true, false}) {
            source src(input, suffixes);
            std::vector<zrv_token> listed = src.tokens();
            std::vector<zrv_token> scanned = src.scanned();
            ASSERT_EQ(listed.size(), scanned.size());
            for (size_t i = 0; i < listed.size(); ++i) {
                SCOPED_TRACE(i);
                expect_same_token(listed[i], scanned[i]);
            }
            // The same tokens handed back as the preprocessor hands its output over.
            std::vector<zrv_token> assigned = assigned_back(src, scanned);
            ASSERT_EQ(assigned.size(), scanned.size());
            for (size_t i = 0; i < assigned.size(); ++i) {
                SCOPED_TRACE(i);
                expect_same_token(assigned[i], scanned[i]);
            }
        }
    }
}

TEST(TokenList, KeepsAsideWhatItCannotGiveBack) {
    source src("x = 1\ny = 2\n");
    std::vector<zrv_token> scanned = src.scanned();
    ASSERT_EQ(scanned.size(), 9u);
    zrv_lexer lexer{};
    zrv_token_list list{};
    ASSERT_EQ(zrv_lexer_init(&lexer, src.options(), src.file(), nullptr), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_lexer_lex_all(&lexer, &list), ZRV_STATUS_OK);

    // The preprocessor's kind of output: dropped, reordered, from another file, from elsewhere.
    zrv_token other_file = scanned[0];
    other_file.span.file_id = 2;
    zrv_token elsewhere = scanned[2];
    static const char kMacroText[] = "7";
    elsewhere.text = zrv_sv(kMacroText, 1);
    elsewhere.value.integer = 7;
    std::vector<zrv_token> output = {other_file, scanned[1], elsewhere, scanned[3], scanned[6], scanned[5],
                                     scanned[4], scanned[8]};
    ASSERT_EQ(zrv_token_list_assign(&list, output.data(), output.size()), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_token_list_count(&list), output.size());
    EXPECT_EQ(list.aside.count, 2u);
    for (size_t i = 0; i < output.size(); ++i) {
        SCOPED_TRACE(i);
        const zrv_token_entry* entry = zrv_token_list_at(&list, i);
        EXPECT_EQ((entry->flags & ZRV_TOKEN_FLAG_ASIDE) != 0, i == 0 || i == 2);
        zrv_token token{};
        ASSERT_EQ(zrv_token_list_expand(&list, entry, &token), ZRV_STATUS_OK);
        output[i].index = static_cast<uint32_t>(i);  // a token's index is its place in the list
        expect_same_token(token, output[i]);
    }
    zrv_token_list_release(&list);
}

// The list finds a token's line from where it found the last one; asking in any order (backwards,
// jumping about, going back to the first line) gives the same spans as asking in order.
TEST(TokenList, SpansDoNotDependOnTheOrderOfQuestions) {
    const std::string inputs[] = {
        "x = 1\ny = 2\n\n\nz = x + y ' sum\r\n\r\rREM end\nEND",
        "\n\n\n\na\n\n\nb\r\r\nc\n",
        "a = 1 : b = 2 : c = 3\r\n" + std::string(70000, 'v') + " = 4\n' " + std::string(66000, 'c') + "\nd\n",
        "one line without an end",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 40));
        source src(input);
        std::vector<zrv_token> scanned = src.scanned();
        zrv_lexer lexer{};
        zrv_token_list list{};
        ASSERT_EQ(zrv_lexer_init(&lexer, src.options(), src.file(), nullptr), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_lexer_lex_all(&lexer, &list), ZRV_STATUS_OK);
        size_t count = zrv_token_list_count(&list);
        ASSERT_EQ(count, scanned.size());
        std::vector<size_t> orders[4];
        for (size_t i = 0; i < count; ++i) {
            orders[0].push_back(count - 1 - i);                           // backwards
            orders[1].push_back((i * 7) % count);                         // jumping about
            orders[2].push_back(i % 2 == 0 ? i / 2 : count - 1 - i / 2);  // first and last in turn
            orders[3].push_back(i % 3 == 0 ? 0 : i);                      // back to the start again and again
        }
        for (size_t o = 0; o < 4; ++o) {
            SCOPED_TRACE(o);
            for (size_t index : orders[o]) {
                SCOPED_TRACE(index);
                zrv_source_span span = zrv_token_list_span(&list, zrv_token_list_at(&list, index));
                EXPECT_EQ(0, std::memcmp(&span, &scanned[index].span, sizeof span));
            }
        }
        zrv_lexer_release(&lexer);
        zrv_token_list_release(&list);
    }
}
