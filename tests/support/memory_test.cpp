/*
 * Checks the support memory helpers: capacity rounding and multiplication overflow checks, the
 * typed growable buffer with its zero fill on growth and prefaulting for large sizes, the byte
 * blob, and the block arena. Each test starts from a zero-initialised struct, calls init before
 * use and release at the end. The buffer and arena tests also check that release leaves data null,
 * so a second release does nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/memory.h"

TEST(Sizing, RoundUpCapacityCoversTheNeedWithoutOverflow) {
    const struct {
        size_t current, needed;
    } cases[] = {{0, 1}, {8, 9}, {8, 3}, {5, 1000}, {1, SIZE_MAX / 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needed);
        const size_t capacity = zrv_round_up_capacity(c.current, c.needed);
        EXPECT_GE(capacity, c.needed);
        EXPECT_GE(capacity, c.current);
    }
    const size_t huge = (SIZE_MAX >> 1) + 5;  // doubling would wrap around
    // Doubling 8 would pass half of SIZE_MAX and then wrap, so the result must be exactly the need
    // rather than a smaller wrapped value.
    EXPECT_EQ(zrv_round_up_capacity(8, huge), huge);
}

TEST(Sizing, MulOverflow) {
    size_t out = 99;
    // Zero times anything cannot overflow, and the product is still written, turning 99 into 0.
    EXPECT_FALSE(zrv_mul_overflow(0, SIZE_MAX, &out));
    EXPECT_EQ(out, 0u);
    EXPECT_TRUE(zrv_mul_overflow(SIZE_MAX, 2, &out));
    // A null output pointer is reported as true, the same as an overflow, so a caller never takes
    // it as a valid product.
    EXPECT_TRUE(zrv_mul_overflow(1, 1, nullptr));
    EXPECT_FALSE(zrv_mul_overflow(6, 7, &out));
    EXPECT_EQ(out, 42u);
}

TEST(Buffer, GrowShrinkAndRegrowReadsZero) {
    zrv_buffer buffer{};
    ASSERT_EQ(zrv_buffer_init(&buffer, sizeof(uint32_t), 0), ZRV_STATUS_OK);
    const uint32_t values[3] = {7, 8, 9};
    ASSERT_EQ(zrv_buffer_append(&buffer, values, 3), ZRV_STATUS_OK);
    // Resize to 1 lowers the count only; element 1 is then read through zrv_buffer_at beyond the
    // count to show that the storage still holds the old 8.
    ASSERT_EQ(zrv_buffer_resize(&buffer, 1), ZRV_STATUS_OK);
    EXPECT_EQ(*zrv_buffer_at<uint32_t>(&buffer, 1), 8u);  // shrinking keeps the bytes
    ASSERT_EQ(zrv_buffer_resize(&buffer, 3), ZRV_STATUS_OK);
    EXPECT_EQ(*zrv_buffer_at<uint32_t>(&buffer, 1), 0u);  // growing clears them again
    EXPECT_EQ(*zrv_buffer_at<uint32_t>(&buffer, 2), 0u);
    // 20 elements go past what the buffer held so far, and the whole new tail up to element 19
    // must still read zero.
    ASSERT_EQ(zrv_buffer_resize(&buffer, 20), ZRV_STATUS_OK);
    EXPECT_EQ(buffer.count, 20u);
    EXPECT_EQ(*zrv_buffer_at<uint32_t>(&buffer, 19), 0u);
    zrv_buffer_release(&buffer);
    zrv_buffer_release(&buffer);  // twice is harmless
    EXPECT_EQ(buffer.data, nullptr);
}

// A large buffer maps the stretch ahead of its end as it fills; what it holds must not change,
// and every element a resize adds still reads zero, whichever way the buffer grows.
TEST(Buffer, LargeBufferKeepsItsContentsAcrossPrefaultStretches) {
    zrv_buffer buffer{};
    ASSERT_EQ(zrv_buffer_init(&buffer, sizeof(uint32_t), 0), ZRV_STATUS_OK);
    // per_stretch is how many uint32_t values fit in one prefault stretch; total runs five
    // stretches and 123 elements beyond, so growth crosses several stretch boundaries.
    const size_t per_stretch = ZRV_BUFFER_PREFAULT_STRETCH / sizeof(uint32_t);
    const size_t total = 5 * per_stretch + 123;
    // A block of a third of a stretch plus 7 makes appends end at varying offsets inside a stretch
    // rather than on its edges.
    std::vector<uint32_t> block(per_stretch / 3 + 7);
    size_t written = 0;
    for (int round = 0; written < total; ++round) {
        SCOPED_TRACE(round);
        size_t before = buffer.count;
        // Rounds cycle through append, zero-filling resize and single pushes, so each kind of
        // growth meets stretch boundaries.
        switch (round % 3) {
        case 0:  // append a block of values
            // Each value comes from its final index and has its low bit set, so it is never zero
            // and cannot be mistaken for a zero-filled element.
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<uint32_t>(before + i) * 2654435761u | 1u;
            ASSERT_EQ(zrv_buffer_append(&buffer, block.data(), block.size()), ZRV_STATUS_OK);
            break;
        case 1:  // grow by a resize: zeros
            ASSERT_EQ(zrv_buffer_resize(&buffer, before + per_stretch / 2 + 1), ZRV_STATUS_OK);
            break;
        default:  // one element at a time
            for (size_t i = 0; i < 1000; ++i) {
                auto* slot = static_cast<uint32_t*>(zrv_buffer_push_zero(&buffer));
                ASSERT_NE(slot, nullptr);
                ASSERT_EQ(*slot, 0u);
                *slot = static_cast<uint32_t>(before + i) * 2654435761u | 1u;
            }
            break;
        }
        // The loop stops after the first round that reaches total, so the last round may add more
        // than total needs.
        written = buffer.count;
    }
    // Re-derive what each element must hold from the order of the rounds.
    size_t index = 0;
    for (int round = 0; index < buffer.count; ++round) {
        SCOPED_TRACE(round);
        // Replays the size each round added, in the same order; resize rounds expect zero, the
        // others the index-derived value.
        size_t added = round % 3 == 0 ? block.size() : round % 3 == 1 ? per_stretch / 2 + 1 : 1000;
        for (size_t i = 0; i < added && index < buffer.count; ++i, ++index) {
            uint32_t expected = round % 3 == 1 ? 0u : static_cast<uint32_t>(index) * 2654435761u | 1u;
            ASSERT_EQ(*zrv_buffer_at<uint32_t>(&buffer, index), expected) << index;
        }
    }
    zrv_buffer_release(&buffer);
}

TEST(Buffer, RejectsBadArguments) {
    zrv_buffer buffer{};
    // An element size of 0 is rejected, and append on the still-zero buffer is rejected too.
    EXPECT_EQ(zrv_buffer_init(&buffer, 0, 4), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_buffer_append(&buffer, nullptr, 1), ZRV_STATUS_INVALID_ARGUMENT);
    ASSERT_EQ(zrv_buffer_init(&buffer, 4, 0), ZRV_STATUS_OK);
    // Zero elements from a null pointer succeed as a no-op, while one element from null is an
    // error.
    EXPECT_EQ(zrv_buffer_append(&buffer, nullptr, 0), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_buffer_append(&buffer, nullptr, 1), ZRV_STATUS_INVALID_ARGUMENT);
    // Reserving SIZE_MAX elements of 4 bytes cannot be sized, so it reports a limit rather than
    // trying to allocate.
    EXPECT_EQ(zrv_buffer_reserve(&buffer, SIZE_MAX), ZRV_STATUS_LIMIT_EXCEEDED);
    // Pushing an 8-byte type onto a buffer of 4-byte elements is refused as a state mismatch.
    EXPECT_EQ(zrv_buffer_push<uint64_t>(&buffer, 1), ZRV_STATUS_INVALID_STATE);
    uint32_t* pushed = static_cast<uint32_t*>(zrv_buffer_push_zero(&buffer));
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(*pushed, 0u);
    zrv_buffer_release(&buffer);
}

TEST(Blob, AppendAndReserve) {
    zrv_blob blob{};
    ASSERT_EQ(zrv_blob_init(&blob, 4), ZRV_STATUS_OK);
    EXPECT_EQ(blob.size, 0u);
    ASSERT_EQ(zrv_blob_append(&blob, "hello", 5), ZRV_STATUS_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blob.data), blob.size), "hello");
    // The blob keeps a zero byte after its size, so its data can also be read as C text.
    EXPECT_EQ(blob.data[5], 0);
    EXPECT_EQ(zrv_blob_append(&blob, nullptr, 1), ZRV_STATUS_INVALID_ARGUMENT);
    zrv_blob_release(&blob);
    // After release the blob is usable again through reserve, without a new init.
    ASSERT_EQ(zrv_blob_reserve(&blob, 10), ZRV_STATUS_OK);  // room for at least that many bytes
    EXPECT_GE(blob.capacity, 10u);
    EXPECT_EQ(blob.size, 0u);
    ASSERT_EQ(zrv_blob_reserve(&blob, 65), ZRV_STATUS_OK);
    EXPECT_GE(blob.capacity, 65u);
    zrv_blob_release(&blob);
}

TEST(Arena, AlignmentBlocksAndReset) {
    zrv_arena arena{};
    // Passing 0 picks the default block size of 4096 bytes.
    ASSERT_EQ(zrv_arena_init(&arena, 0), ZRV_STATUS_OK);
    EXPECT_EQ(arena.block_size, 4096u);
    // Alignment 3, not a power of two, and a zero-size request both yield null instead of memory.
    EXPECT_EQ(zrv_arena_alloc(&arena, 8, 3), nullptr);
    EXPECT_EQ(zrv_arena_alloc(&arena, 0, 1), nullptr);
    uint8_t* a = static_cast<uint8_t*>(zrv_arena_alloc(&arena, 3, 1));
    uint8_t* b = static_cast<uint8_t*>(zrv_arena_alloc(&arena, 8, 8));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // a takes offsets 0 to 2; the next multiple of 8 is 8, so b sits 8 bytes after a.
    EXPECT_EQ(b - a, 8);  // offsets aligned relative to the block start
    EXPECT_EQ(arena.blocks.count, 1u);
    // 10000 bytes do not fit in the rest of a 4096-byte block, so a second block is made, sized to
    // the request plus its 16-byte alignment: 10016.
    void* big = zrv_arena_alloc(&arena, 10000, 16);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(arena.blocks.count, 2u);
    EXPECT_EQ(zrv_buffer_at<zrv_arena_block>(&arena.blocks, 1)->size, 10016u);
    a[0] = 0x55;
    // Reset keeps the blocks but sets each used count to 0 and clears their bytes, so a[0] reads 0
    // again.
    zrv_arena_reset(&arena);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(zrv_buffer_at<zrv_arena_block>(&arena.blocks, 0)->used, 0u);
    zrv_arena_release(&arena);
    EXPECT_EQ(arena.blocks.data, nullptr);
}
