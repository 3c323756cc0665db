// Token kinds and texts for the lexer's rules, including the surprising ones that the token dump
// must keep (date search ignoring quotes, REM only where a statement may start, no continuation).
#include <gtest/gtest.h>

#include "frontend/lexer_test_support.h"

namespace {

using zrv_lexer_test::source;
using zrv_lexer_test::text_of;

// One token the lexer should give back: its kind and its exact source text, compared byte for
// byte, so a span that is one byte too long or too short fails the case.
struct expected_token {
    uint32_t kind;
    std::string text;
};

// One input for expect_tokens; type_suffixes is copied into the allow_type_suffixes option, so the
// same text can be checked with suffixes on and off, as "a&b" and "INPUT$" are below.
struct lex_case {
    std::string input;
    std::vector<expected_token> tokens;  // without the final end-of-file token
    bool type_suffixes = true;
};

// Builds the failure message from the actual tokens as kind:`text` pairs separated by spaces, so a
// mismatch shows the whole stream. Kind numbers are printed raw: an end-of-line token, kind 2 in
// the KindNames table, prints as 2:` followed by the newline byte and a closing backquote.
std::string describe(const std::vector<zrv_token>& tokens) {
    std::string text;
    for (const zrv_token& token : tokens)
        text += std::to_string(token.kind) + ":`" + text_of(token) + "` ";
    return text;
}

// Lexes the whole input through source::tokens, checks that it ends with an end-of-file token and
// compares the rest with the expected list. The ASSERT returns from this helper on an empty
// result, which keeps pop_back from running on an empty vector.
void expect_tokens(const lex_case& c) {
    source src(c.input, c.type_suffixes);
    std::vector<zrv_token> tokens = src.tokens();
    ASSERT_FALSE(tokens.empty()) << c.input;
    EXPECT_EQ(tokens.back().kind, ZRV_TOK_EOF) << c.input;
    // Expected lists leave out the final end-of-file token, so it is removed before the
    // comparison.
    tokens.pop_back();
    // The sizes are compared first, so the loop indexes both vectors only within range; it stops
    // at the first kind or text that differs, because same turns false.
    bool same = tokens.size() == c.tokens.size();
    for (size_t i = 0; same && i < tokens.size(); ++i)
        same = tokens[i].kind == c.tokens[i].kind && text_of(tokens[i]) == c.tokens[i].text;
    // One expectation per case, not per token, so a failure names the input once and prints
    // everything the lexer produced for it.
    EXPECT_TRUE(same) << "input `" << c.input << "` gave " << describe(tokens);
}

}  // namespace

TEST(LexerTokens, WordsSuffixesAndKeywords) {
    const lex_case cases[] = {
        {"a&b", {{ZRV_TOK_TYPED_IDENTIFIER, "a&"}, {ZRV_TOK_IDENTIFIER, "b"}}},
        {"a&b", {{ZRV_TOK_IDENTIFIER, "a"}, {ZRV_TOK_AMPERSAND, "&"}, {ZRV_TOK_IDENTIFIER, "b"}}, false},
        {"INPUT$ x", {{ZRV_TOK_TYPED_IDENTIFIER, "INPUT$"}, {ZRV_TOK_IDENTIFIER, "x"}}},
        {"INPUT$", {{ZRV_TOK_KW_INPUT, "INPUT"}, {ZRV_TOK_UNKNOWN, "$"}}, false},
        {"a??? b&& c@@ d?? e! f# g$ h% i? j@",
         {{ZRV_TOK_TYPED_IDENTIFIER, "a???"}, {ZRV_TOK_TYPED_IDENTIFIER, "b&&"}, {ZRV_TOK_TYPED_IDENTIFIER, "c@@"},
          {ZRV_TOK_TYPED_IDENTIFIER, "d??"}, {ZRV_TOK_TYPED_IDENTIFIER, "e!"}, {ZRV_TOK_TYPED_IDENTIFIER, "f#"},
          {ZRV_TOK_TYPED_IDENTIFIER, "g$"}, {ZRV_TOK_TYPED_IDENTIFIER, "h%"}, {ZRV_TOK_TYPED_IDENTIFIER, "i?"},
          {ZRV_TOK_TYPED_IDENTIFIER, "j@"}}},
        {"x AND= 1", {{ZRV_TOK_IDENTIFIER, "x"}, {ZRV_TOK_AND_ASSIGN, "AND="}, {ZRV_TOK_INTEGER_LITERAL, "1"}}},
        {"x AND = 1",
         {{ZRV_TOK_IDENTIFIER, "x"}, {ZRV_TOK_KW_AND, "AND"}, {ZRV_TOK_ASSIGN, "="}, {ZRV_TOK_INTEGER_LITERAL, "1"}}},
        {"or= xor= mod= not=",
         {{ZRV_TOK_OR_ASSIGN, "or="}, {ZRV_TOK_XOR_ASSIGN, "xor="}, {ZRV_TOK_MOD_ASSIGN, "mod="},
          {ZRV_TOK_KW_NOT, "not"}, {ZRV_TOK_ASSIGN, "="}}},
        {"Print msgBox _x1", {{ZRV_TOK_KW_PRINT, "Print"}, {ZRV_TOK_KW_MSGBOX, "msgBox"}, {ZRV_TOK_IDENTIFIER, "_x1"}}},
        // No line continuation: a trailing underscore is a name.
        {"x _\ny", {{ZRV_TOK_IDENTIFIER, "x"}, {ZRV_TOK_IDENTIFIER, "_"}, {ZRV_TOK_EOL, "\n"}, {ZRV_TOK_IDENTIFIER, "y"}}},
    };
    // Each case builds its own source, so the option and the line table never carry over from one
    // case to the next.
    for (const lex_case& c : cases)
        expect_tokens(c);
}

// A word followed directly by a colon is a label only where a statement may start: at the start of
// a line, after leading spaces, or after a statement colon. In "x = a: b:" the name a stays a
// name, while b becomes a label. Typed names and keywords never become labels. REM opens a comment
// at a line start, after THEN and after a statement colon. It stays a keyword after "=" and after
// a label. REMARK is a plain name. An apostrophe comment stops before the line end, which is its
// own token.
TEST(LexerTokens, LabelsAndRemComments) {
    const lex_case cases[] = {
        {"start: x", {{ZRV_TOK_LABEL_IDENTIFIER, "start"}, {ZRV_TOK_IDENTIFIER, "x"}}},
        {"  start:", {{ZRV_TOK_LABEL_IDENTIFIER, "start"}}},
        {"x = a: b:",
         {{ZRV_TOK_IDENTIFIER, "x"}, {ZRV_TOK_ASSIGN, "="}, {ZRV_TOK_IDENTIFIER, "a"}, {ZRV_TOK_COLON, ":"},
          {ZRV_TOK_LABEL_IDENTIFIER, "b"}}},
        {"x$: y", {{ZRV_TOK_TYPED_IDENTIFIER, "x$"}, {ZRV_TOK_COLON, ":"}, {ZRV_TOK_IDENTIFIER, "y"}}},
        {"end: x", {{ZRV_TOK_KW_END, "end"}, {ZRV_TOK_COLON, ":"}, {ZRV_TOK_IDENTIFIER, "x"}}},
        {"IF x THEN REM note",
         {{ZRV_TOK_KW_IF, "IF"}, {ZRV_TOK_IDENTIFIER, "x"}, {ZRV_TOK_KW_THEN, "THEN"}, {ZRV_TOK_COMMENT, "REM note"}}},
        {"x = REM", {{ZRV_TOK_IDENTIFIER, "x"}, {ZRV_TOK_ASSIGN, "="}, {ZRV_TOK_KW_REM, "REM"}}},
        {"rem hi\r\n  Rem", {{ZRV_TOK_COMMENT, "rem hi"}, {ZRV_TOK_EOL, "\r\n"}, {ZRV_TOK_COMMENT, "Rem"}}},
        {"x: REM y", {{ZRV_TOK_LABEL_IDENTIFIER, "x"}, {ZRV_TOK_KW_REM, "REM"}, {ZRV_TOK_IDENTIFIER, "y"}}},
        {"x = 1: rem y",
         {{ZRV_TOK_IDENTIFIER, "x"}, {ZRV_TOK_ASSIGN, "="}, {ZRV_TOK_INTEGER_LITERAL, "1"}, {ZRV_TOK_COLON, ":"},
          {ZRV_TOK_COMMENT, "rem y"}}},
        {"ELSE REMARK", {{ZRV_TOK_KW_ELSE, "ELSE"}, {ZRV_TOK_IDENTIFIER, "REMARK"}}},
        {"x ' note\n", {{ZRV_TOK_IDENTIFIER, "x"}, {ZRV_TOK_COMMENT, "' note"}, {ZRV_TOK_EOL, "\n"}}},
    };
    // The cases in this list are run independently of each other.
    for (const lex_case& c : cases)
        expect_tokens(c);
}

// A directive needs "#" as the first non-blank byte of its line and a whole directive word. "#END
// IF" with two spaces is still one token, while "#IFX" and "# IF" fall back to an unknown "#"
// followed by words. Any other "#" starts a date literal that runs to the next "#" on the same
// line. When no closing "#" is on the line, as in "PRINT #1\n#", it is left unknown.
TEST(LexerTokens, DirectivesAndDates) {
    const lex_case cases[] = {
        {"  #IF X", {{ZRV_TOK_HASH_IF, "#IF"}, {ZRV_TOK_IDENTIFIER, "X"}}},
        {"#include \"a.inc\"", {{ZRV_TOK_HASH_INCLUDE, "#include"}, {ZRV_TOK_STRING_LITERAL, "\"a.inc\""}}},
        {"#END  IF", {{ZRV_TOK_HASH_ENDIF, "#END  IF"}}},
        {"#ENDIF", {{ZRV_TOK_HASH_ENDIF, "#ENDIF"}}},
        {"#END IFX", {{ZRV_TOK_UNKNOWN, "#"}, {ZRV_TOK_KW_END, "END"}, {ZRV_TOK_IDENTIFIER, "IFX"}}},
        {"#IFX", {{ZRV_TOK_UNKNOWN, "#"}, {ZRV_TOK_IDENTIFIER, "IFX"}}},
        {"# IF", {{ZRV_TOK_UNKNOWN, "#"}, {ZRV_TOK_KW_IF, "IF"}}},
        {"x = #IF", {{ZRV_TOK_IDENTIFIER, "x"}, {ZRV_TOK_ASSIGN, "="}, {ZRV_TOK_UNKNOWN, "#"}, {ZRV_TOK_KW_IF, "IF"}}},
        {"x = #1/2/2024#", {{ZRV_TOK_IDENTIFIER, "x"}, {ZRV_TOK_ASSIGN, "="}, {ZRV_TOK_DATE_LITERAL, "#1/2/2024#"}}},
        {"#pragma #x#", {{ZRV_TOK_HASH_PRAGMA, "#pragma"}, {ZRV_TOK_DATE_LITERAL, "#x#"}}},
        // The closing '#' is searched without regard to quotes.
        {"PRINT #1, \"a#b\"",
         {{ZRV_TOK_KW_PRINT, "PRINT"}, {ZRV_TOK_DATE_LITERAL, "#1, \"a#"}, {ZRV_TOK_IDENTIFIER, "b"},
          {ZRV_TOK_UNKNOWN, "\""}}},
        {"PRINT #1\n#", {{ZRV_TOK_KW_PRINT, "PRINT"}, {ZRV_TOK_UNKNOWN, "#"}, {ZRV_TOK_INTEGER_LITERAL, "1"},
                         {ZRV_TOK_EOL, "\n"}, {ZRV_TOK_UNKNOWN, "#"}}},
        // A byte-order mark is three unknown bytes, so the directive after it is not at a line start.
        {"\xEF\xBB\xBF#IF",
         {{ZRV_TOK_UNKNOWN, "\xEF"}, {ZRV_TOK_UNKNOWN, "\xBB"}, {ZRV_TOK_UNKNOWN, "\xBF"}, {ZRV_TOK_UNKNOWN, "#"},
          {ZRV_TOK_KW_IF, "IF"}}},
    };
    // Every case here is checked through expect_tokens with suffixes on.
    for (const lex_case& c : cases)
        expect_tokens(c);
}

// Integer prefixes are &H, &O, &Q, &B and a bare "&" before an octal digit. Digits stop at the
// first byte that is invalid for the base, so "&B102" splits after "10". "&8", "&Hz" and "&H_1"
// keep "&" as an operator, because no valid digit follows the prefix. An exponent needs digits, so
// "10e" and "3e+" end before the letter. Underscores separate digits, including a trailing one.
// The suffixes @@, @, ! and # make a literal real; the others keep it an integer.
TEST(LexerTokens, Numbers) {
    const lex_case cases[] = {
        {"&H1F &h1f &O17 &q17 &17 &B1_0",
         {{ZRV_TOK_INTEGER_LITERAL, "&H1F"}, {ZRV_TOK_INTEGER_LITERAL, "&h1f"}, {ZRV_TOK_INTEGER_LITERAL, "&O17"},
          {ZRV_TOK_INTEGER_LITERAL, "&q17"}, {ZRV_TOK_INTEGER_LITERAL, "&17"}, {ZRV_TOK_INTEGER_LITERAL, "&B1_0"}}},
        {"&B102", {{ZRV_TOK_INTEGER_LITERAL, "&B10"}, {ZRV_TOK_INTEGER_LITERAL, "2"}}},
        {"&8", {{ZRV_TOK_AMPERSAND, "&"}, {ZRV_TOK_INTEGER_LITERAL, "8"}}},
        {"&Hz", {{ZRV_TOK_AMPERSAND, "&"}, {ZRV_TOK_IDENTIFIER, "Hz"}}},
        {"&H_1", {{ZRV_TOK_AMPERSAND, "&"}, {ZRV_TOK_IDENTIFIER, "H_1"}}},
        {"&HFF& &HFF!", {{ZRV_TOK_INTEGER_LITERAL, "&HFF&"}, {ZRV_TOK_REAL_LITERAL, "&HFF!"}}},
        {"1..10", {{ZRV_TOK_INTEGER_LITERAL, "1"}, {ZRV_TOK_DOT_DOT, ".."}, {ZRV_TOK_INTEGER_LITERAL, "10"}}},
        {"1.e5 .5 1.5.5",
         {{ZRV_TOK_REAL_LITERAL, "1.e5"}, {ZRV_TOK_REAL_LITERAL, ".5"}, {ZRV_TOK_REAL_LITERAL, "1.5"},
          {ZRV_TOK_REAL_LITERAL, ".5"}}},
        {"10e", {{ZRV_TOK_INTEGER_LITERAL, "10"}, {ZRV_TOK_IDENTIFIER, "e"}}},
        {"1e+5 2D-3 3e+",
         {{ZRV_TOK_REAL_LITERAL, "1e+5"}, {ZRV_TOK_REAL_LITERAL, "2D-3"}, {ZRV_TOK_INTEGER_LITERAL, "3"},
          {ZRV_TOK_IDENTIFIER, "e"}, {ZRV_TOK_PLUS, "+"}}},
        {"1_000 1_0.5_5e1_0 1_",
         {{ZRV_TOK_INTEGER_LITERAL, "1_000"}, {ZRV_TOK_REAL_LITERAL, "1_0.5_5e1_0"}, {ZRV_TOK_INTEGER_LITERAL, "1_"}}},
        {"1??? 2&& 3?? 4@@ 5! 6# 7% 8& 9? 10@",
         {{ZRV_TOK_INTEGER_LITERAL, "1???"}, {ZRV_TOK_INTEGER_LITERAL, "2&&"}, {ZRV_TOK_INTEGER_LITERAL, "3??"},
          {ZRV_TOK_REAL_LITERAL, "4@@"}, {ZRV_TOK_REAL_LITERAL, "5!"}, {ZRV_TOK_REAL_LITERAL, "6#"},
          {ZRV_TOK_INTEGER_LITERAL, "7%"}, {ZRV_TOK_INTEGER_LITERAL, "8&"}, {ZRV_TOK_INTEGER_LITERAL, "9?"},
          {ZRV_TOK_REAL_LITERAL, "10@"}}},
        {"12! 3$", {{ZRV_TOK_INTEGER_LITERAL, "12"}, {ZRV_TOK_UNKNOWN, "!"}, {ZRV_TOK_INTEGER_LITERAL, "3"},
                    {ZRV_TOK_UNKNOWN, "$"}}, false},
    };
    // Every case here is checked through expect_tokens.
    for (const lex_case& c : cases)
        expect_tokens(c);
}

// A doubled quote stays inside the string, and W or w before a quote makes a wide string. An
// unclosed string becomes one unknown token that ends before the line end. CRLF is one end-of-line
// token, while "\n\r" is two. Operators are matched longest first, so "..." gives ".." and then
// ".". NUL and high bytes are unknown single tokens. Tab, vertical tab and form feed are skipped
// as space.
TEST(LexerTokens, StringsLineEndsAndPunctuation) {
    const lex_case cases[] = {
        {"\"a\"\"b\" W\"x\" w\"\"",
         {{ZRV_TOK_STRING_LITERAL, "\"a\"\"b\""}, {ZRV_TOK_WSTRING_LITERAL, "W\"x\""}, {ZRV_TOK_WSTRING_LITERAL, "w\"\""}}},
        {"\"abc\nx", {{ZRV_TOK_UNKNOWN, "\"abc"}, {ZRV_TOK_EOL, "\n"}, {ZRV_TOK_IDENTIFIER, "x"}}},
        {"W\"ab\r", {{ZRV_TOK_UNKNOWN, "W\"ab"}, {ZRV_TOK_EOL, "\r"}}},
        {"\"ab", {{ZRV_TOK_UNKNOWN, "\"ab"}}},
        {"a\r\nb\rc\n\n",
         {{ZRV_TOK_IDENTIFIER, "a"}, {ZRV_TOK_EOL, "\r\n"}, {ZRV_TOK_IDENTIFIER, "b"}, {ZRV_TOK_EOL, "\r"},
          {ZRV_TOK_IDENTIFIER, "c"}, {ZRV_TOK_EOL, "\n"}, {ZRV_TOK_EOL, "\n"}}},
        {"\n\r", {{ZRV_TOK_EOL, "\n"}, {ZRV_TOK_EOL, "\r"}}},
        {"*=*+=+-=-/=/\\=\\<= <> < >= > = ^&()[]{},;:...",
         {{ZRV_TOK_STAR_ASSIGN, "*="}, {ZRV_TOK_STAR, "*"}, {ZRV_TOK_PLUS_ASSIGN, "+="}, {ZRV_TOK_PLUS, "+"},
          {ZRV_TOK_MINUS_ASSIGN, "-="}, {ZRV_TOK_MINUS, "-"}, {ZRV_TOK_SLASH_ASSIGN, "/="}, {ZRV_TOK_SLASH, "/"},
          {ZRV_TOK_BACKSLASH_ASSIGN, "\\="}, {ZRV_TOK_BACKSLASH, "\\"}, {ZRV_TOK_LE, "<="}, {ZRV_TOK_NE, "<>"},
          {ZRV_TOK_LT, "<"}, {ZRV_TOK_GE, ">="}, {ZRV_TOK_GT, ">"}, {ZRV_TOK_ASSIGN, "="}, {ZRV_TOK_CARET, "^"},
          {ZRV_TOK_AMPERSAND, "&"}, {ZRV_TOK_LPAREN, "("}, {ZRV_TOK_RPAREN, ")"}, {ZRV_TOK_LBRACKET, "["},
          {ZRV_TOK_RBRACKET, "]"}, {ZRV_TOK_LBRACE, "{"}, {ZRV_TOK_RBRACE, "}"}, {ZRV_TOK_COMMA, ","},
          {ZRV_TOK_SEMICOLON, ";"}, {ZRV_TOK_COLON, ":"}, {ZRV_TOK_DOT_DOT, ".."}, {ZRV_TOK_DOT, "."}}},
        // No reversed comparisons and no compound forms of ^ and &.
        {"=< => >< ^= &=",
         {{ZRV_TOK_ASSIGN, "="}, {ZRV_TOK_LT, "<"}, {ZRV_TOK_ASSIGN, "="}, {ZRV_TOK_GT, ">"}, {ZRV_TOK_GT, ">"},
          {ZRV_TOK_LT, "<"}, {ZRV_TOK_CARET, "^"}, {ZRV_TOK_ASSIGN, "="}, {ZRV_TOK_AMPERSAND, "&"},
          {ZRV_TOK_ASSIGN, "="}}},
        {std::string("a\0b\x80!", 5),
         {{ZRV_TOK_IDENTIFIER, "a"}, {ZRV_TOK_UNKNOWN, std::string("\0", 1)}, {ZRV_TOK_IDENTIFIER, "b"},
          {ZRV_TOK_UNKNOWN, "\x80"}, {ZRV_TOK_UNKNOWN, "!"}}},
        {"\t\v\fx", {{ZRV_TOK_IDENTIFIER, "x"}}},
    };
    // Every case here is checked through expect_tokens.
    for (const lex_case& c : cases)
        expect_tokens(c);
}

// Every keyword kind is reachable by its spelling, in any case; the spellings of the kinds that
// have no dump name are listed here in value order.
TEST(LexerTokens, KeywordTableCoversEveryKeywordKind) {
    // Spellings of the keyword kinds from ZRV_TOK_KW_PRINT through ZRV_TOK_LAST_KEYWORD, read by
    // offset from KW_PRINT. The array must therefore follow kind order and hold one entry for each
    // of those kinds, or the lookup reads the wrong word or runs past the end.
    const char* unnamed[] = {"PRINT",   "SLEEP",   "MSGBOX",    "OPEN",   "CLOSE",  "INPUT",   "LINE",
                             "WRITE",   "GET",     "PUT",       "SEEK",   "LOCK",   "UNLOCK",  "ON",
                             "ERROR",   "THREAD",  "DIALOG",    "CONTROL", "GRAPHIC", "COLOR", "LOCATE",
                             "WIDTH",   "TCP",     "UDP",       "DATA",   "READ",   "RESTORE", "GLOBALMEM",
                             "CLASS",   "INTERFACE", "OBJECT",  "COMMON", "DEFINT", "DEFLNG",  "DEFDBL",
                             "DEFSTR",  "EXPLICIT"};
    // For kinds before KW_PRINT, the spelling is the dump name with its first 11 characters,
    // "ZRV_TOK_KW_", cut off: "ZRV_TOK_KW_XOR" gives "XOR".
    for (uint32_t kind = ZRV_TOK_FIRST_KEYWORD; kind <= ZRV_TOK_LAST_KEYWORD; ++kind) {
        std::string word = kind >= ZRV_TOK_KW_PRINT ? unnamed[kind - ZRV_TOK_KW_PRINT]
                                                    : std::string(zrv_token_kind_name(kind)).substr(11);
        std::string lower = word;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Both the listed spelling and its lower-case form must map to the same kind, which checks
        // that keyword lookup ignores letter case.
        for (const std::string& spelling : {word, lower}) {
            // The word is lexed after a name with suffixes off, so the expected stream is exactly
            // x, the word and end-of-file: three tokens.
            source src("x " + spelling, false);
            std::vector<zrv_token> tokens = src.tokens();
            ASSERT_EQ(tokens.size(), 3u) << spelling;
            EXPECT_EQ(tokens[1].kind, kind) << spelling;
        }
    }
}

// Words that differ from a keyword by a byte (longer, shorter, a letter changed, a digit or '_'
// in place of a letter) are names, unless they are keywords themselves.
TEST(LexerTokens, WordsCloseToKeywordsAreNames) {
    // The keywords that have dump names, read the same way as in the test above.
    std::vector<std::string> keywords;
    for (uint32_t kind = ZRV_TOK_FIRST_KEYWORD; kind < ZRV_TOK_KW_PRINT; ++kind)
        keywords.push_back(std::string(zrv_token_kind_name(kind)).substr(11));  // after "ZRV_TOK_KW_"
    // Some of the spellings from the unnamed list, added so the near-miss check also covers those
    // keywords.
    const char* more[] = {"PRINT", "SLEEP", "MSGBOX", "GLOBALMEM", "INTERFACE", "DEFSTR", "EXPLICIT", "ON", "TCP"};
    keywords.insert(keywords.end(), std::begin(more), std::end(more));
    // Returns ZRV_TOK_UNKNOWN whenever the word does not lex as exactly one token, so a word that
    // splits apart also fails the identifier check.
    auto kind_of = [](const std::string& word) {
        source src("x " + word, false);
        std::vector<zrv_token> tokens = src.tokens();
        return tokens.size() == 3 ? tokens[1].kind : ZRV_TOK_UNKNOWN;
    };
    // Upper-cases the word before comparing, because the keyword list is upper case and a variant
    // such as a shortened keyword may itself be a keyword.
    auto is_keyword = [&](std::string word) {
        for (char& c : word)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& keyword : keywords) {
            if (keyword == word)
                return true;
        }
        return false;
    };
    for (const std::string& keyword : keywords) {
        SCOPED_TRACE(keyword);
        // For "ON", this list gives ONX, ON1, ON_, QON, O and N. The loop below then adds _N, 0N,
        // 1N, PN, O_, O0, O1 and OO.
        std::vector<std::string> near = {keyword + "X", keyword + "1", keyword + "_", "Q" + keyword,
                                         keyword.substr(0, keyword.size() - 1), keyword.substr(1)};
        for (size_t i = 0; i < keyword.size(); ++i) {
            // The last replacement is the next letter, wrapping Z to A so that the result is still
            // a letter.
            for (char replacement : {'_', '0', '1', static_cast<char>(keyword[i] == 'Z' ? 'A' : keyword[i] + 1)}) {
                std::string changed = keyword;
                changed[i] = replacement;
                near.push_back(changed);
            }
        }
        for (const std::string& word : near) {
            // Empty words come from shortening a one-letter keyword. Words starting with a digit
            // would lex as numbers, and real keywords are expected to be keywords, so all three
            // are skipped.
            if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0])) || is_keyword(word))
                continue;
            SCOPED_TRACE(word);
            EXPECT_EQ(kind_of(word), ZRV_TOK_IDENTIFIER);
        }
    }
}

// Kind values are checked against their dump names. Values between named kinds, past the last
// kind, and 0xFFFFFFFF all give ZRV_TOK_<unknown>.
TEST(LexerTokens, KindNames) {
    const struct {
        uint32_t kind;
        const char* name;
    } cases[] = {
        {0, "ZRV_TOK_UNKNOWN"},       {2, "ZRV_TOK_EOL"},          {11, "ZRV_TOK_DATE_LITERAL"},
        {44, "ZRV_TOK_MOD_ASSIGN"},   {56, "ZRV_TOK_HASH_PRAGMA"}, {57, "ZRV_TOK_<unknown>"},
        {58, "ZRV_TOK_<unknown>"},    {59, "ZRV_TOK_KW_ALIAS"},    {121, "ZRV_TOK_KW_XOR"},
        {122, "ZRV_TOK_<unknown>"},   {123, "ZRV_TOK_<unknown>"},  {124, "ZRV_TOK_KW_MSGBOX"},
        {125, "ZRV_TOK_<unknown>"},   {158, "ZRV_TOK_<unknown>"},  {159, "ZRV_TOK_<unknown>"},
        {0xFFFFFFFFu, "ZRV_TOK_<unknown>"},
    };
    // The kind is streamed into the message, so a failure shows which value produced the wrong
    // name.
    for (const auto& c : cases)
        EXPECT_STREQ(zrv_token_kind_name(c.kind), c.name) << c.kind;
}
