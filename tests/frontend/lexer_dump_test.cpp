// The token dump's argument checks and its pieces (its format is checked end to end in
// tests/driver).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "frontend/lexer.h"
#include "lexer_test_support.h"

TEST(TokenDump, RefusesAbsentOrForeignLists) {
    zrv_owned_string out{};
    zrv_token_list tokens{};
    EXPECT_EQ(zrv_compiler_dump_tokens(nullptr, &out), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_compiler_dump_tokens(&tokens, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_compiler_dump_tokens(&tokens, &out), ZRV_STATUS_INVALID_STATE);  // never lexed
    ASSERT_EQ(zrv_buffer_init(&tokens.entries, 64, 0), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_compiler_dump_tokens(&tokens, &out), ZRV_STATUS_INVALID_STATE);  // foreign records
    zrv_token_list_release(&tokens);
    EXPECT_EQ(out.data, nullptr);
}

namespace {

// Joins the pieces; counts them and remembers the largest.
struct collected {
    std::string text;
    size_t pieces = 0;
    size_t largest = 0;
    size_t fail_at = SIZE_MAX;  // the sink fails on this piece
};

zrv_status collect(void* context, zrv_string_view piece) {
    auto* c = static_cast<collected*>(context);
    if (c->pieces == c->fail_at)
        return ZRV_STATUS_IO_ERROR;
    c->pieces += 1;
    c->largest = std::max(c->largest, static_cast<size_t>(piece.length));
    c->text.append(piece.data, piece.length);
    return ZRV_STATUS_OK;
}

}  // namespace

// A dump written in pieces is the whole dump, cut only between lines, each piece about as
// large as asked, whatever the piece size and whatever tokens the list keeps aside.
TEST(TokenDump, PiecesJoinToTheWholeDump) {
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "x" + std::to_string(i) + " = y + " + std::to_string(i * 7) + " ' note\r\n";
    const std::string inputs[] = {
        "x = 1\n",
        many,
        "s = \"" + std::string(70000, 'q') + "\"\nt = 2\n" + many,
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 40));
        zrv_lexer_test::source src(input);
        zrv_lexer lexer{};
        zrv_token_list list{};
        ASSERT_EQ(zrv_lexer_init(&lexer, src.options(), src.file(), nullptr), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_lexer_lex_all(&lexer, &list), ZRV_STATUS_OK);
        zrv_owned_string whole{};
        ASSERT_EQ(zrv_compiler_dump_tokens(&list, &whole), ZRV_STATUS_OK);
        const std::string expected(whole.data, whole.length);
        for (size_t piece_size : {size_t{1}, size_t{100}, size_t{4096}, size_t{1} << 20}) {
            SCOPED_TRACE(piece_size);
            collected c;
            ASSERT_EQ(zrv_compiler_dump_tokens_in_pieces(&list, piece_size, collect, &c), ZRV_STATUS_OK);
            EXPECT_EQ(c.text, expected);
            // A piece holds at most a step of lines beyond the size asked for.
            EXPECT_LE(c.largest, piece_size + 256 * 100 + 70010);
            if (piece_size >= expected.size()) {
                EXPECT_EQ(c.pieces, 1u);
            }
        }
        // A failing sink stops the dump with its status.
        collected failing;
        failing.fail_at = 0;
        EXPECT_EQ(zrv_compiler_dump_tokens_in_pieces(&list, 64, collect, &failing), ZRV_STATUS_IO_ERROR);
        zrv_owned_string_release(&whole);
        zrv_token_list_release(&list);
        zrv_lexer_release(&lexer);
    }
    zrv_token_list never_lexed{};
    collected c;
    EXPECT_EQ(zrv_compiler_dump_tokens_in_pieces(&never_lexed, 64, collect, &c), ZRV_STATUS_INVALID_STATE);
    EXPECT_EQ(zrv_compiler_dump_tokens_in_pieces(&never_lexed, 0, collect, &c), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(c.pieces, 0u);
}
