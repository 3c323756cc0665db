// The token dump's argument checks (its format is checked end to end in tests/driver).
#include <gtest/gtest.h>

#include "frontend/lexer.h"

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
