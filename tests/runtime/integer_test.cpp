// Integer helpers and exact 64-bit division, run on the host.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "runtime/host_runtime.h"

namespace {

// One row of a two-operand table: the operands and the result the helper must return. The
// square-root table leaves b at 0, and its loop never reads b.
struct binary_case {
    int a, b, expected;
};

// Quotients truncate toward zero, so -7 / 2 is -3 and not -4. A zero divisor yields 0 instead of
// trapping. INT_MIN / -1, whose true value 2^31 does not fit, wraps back to INT_MIN.
TEST(IntegerHelpers, DivisionAndRemainderNeverFault) {
    const binary_case quotients[] = {{7, 2, 3},     {-7, 2, -3},          {7, 0, 0},
                                     {INT_MIN, -1, INT_MIN}, {INT_MIN, 1, INT_MIN}, {-8, -2, 4}};
    for (const binary_case& c : quotients)
        EXPECT_EQ(__ziva32_sdiv_i32(c.a, c.b), c.expected) << c.a << " / " << c.b;
    // The remainder takes the dividend's sign (7 % -2 is 1, -7 % 2 is -1), which pairs with
    // truncating division. A zero divisor and INT_MIN % -1 both give 0 without faulting.
    const binary_case remainders[] = {{7, 2, 1}, {-7, 2, -1}, {7, -2, 1}, {7, 0, 0}, {INT_MIN, -1, 0}};
    for (const binary_case& c : remainders)
        EXPECT_EQ(__ziva32_srem_i32(c.a, c.b), c.expected) << c.a << " % " << c.b;
    // The unsigned helper reads 0xFFFFFFFF as 4294967295 rather than -1, so halving gives
    // 0x7FFFFFFF; signed -1 / 2 would give 0.
    EXPECT_EQ(__ziva32_udiv_i32(0xFFFFFFFFu, 2u), 0x7FFFFFFFu);
    EXPECT_EQ(__ziva32_udiv_i32(5u, 0u), 0u);
}

TEST(IntegerHelpers, Power) {
    // Results wrap modulo 2^32: 2^31 becomes INT_MIN and 2^32 becomes 0. 0^0 is 1. A negative
    // exponent gives the truncated reciprocal, which is 0 except for bases 1 and -1; -1 gives -1
    // for an odd power and 1 for an even one. 0 to a negative power gives 0 rather than a fault.
    const binary_case cases[] = {{2, 31, INT_MIN}, {5, -1, 0}, {3, 0, 1},  {0, 0, 1},   {2, 10, 1024},
                                 {1, -5, 1},       {-1, -3, -1}, {-1, -4, 1}, {0, -1, 0}, {-3, 3, -27},
                                 {2, 32, 0}};
    for (const binary_case& c : cases)
        EXPECT_EQ(__ziva32_pow_i32(c.a, c.b), c.expected) << c.a << " ^ " << c.b;
}

TEST(IntegerHelpers, SmallFunctions) {
    // Logical NOT yields -1 (all bits set) for zero and 0 for a nonzero argument. A bitwise
    // complement would instead turn 7 into -8.
    EXPECT_EQ(__ziva32_lnot_i32(0), -1);
    EXPECT_EQ(__ziva32_lnot_i32(7), 0);
    EXPECT_EQ(__ziva32_abs_i32(-5), 5);
    // +2^31 does not fit in an int, so ABS of INT_MIN wraps back to INT_MIN.
    EXPECT_EQ(__ziva32_abs_i32(INT_MIN), INT_MIN);
    EXPECT_EQ(__ziva32_sgn_i32(-9), -1);
    EXPECT_EQ(__ziva32_sgn_i32(0), 0);
    EXPECT_EQ(__ziva32_sgn_i32(9), 1);
    EXPECT_EQ(__ziva32_max(-1, 1), 1);
    EXPECT_EQ(__ziva32_min(-1, 1), -1);
    // Any nonzero flag selects the second argument; only 0 selects the third.
    EXPECT_EQ(__ziva32_iif(5, 10, 20), 10);
    EXPECT_EQ(__ziva32_iif(0, 10, 20), 20);
    // On an integer argument INT, FIX and ROUND each return it unchanged, so the sum is 3 * -7.
    EXPECT_EQ(__ziva32_int_i32(-7) + __ziva32_fix_i32(-7) + __ziva32_round_i32(-7), -21);
}

TEST(IntegerHelpers, SquareRootIsTheFloor) {
    // 46340^2 = 2147395600 is the largest perfect square below INT_MAX, so INT_MAX must still give
    // 46340, and one below that square must give 46339. Negative arguments give 0.
    const binary_case cases[] = {{15, 0, 3}, {16, 0, 4}, {0, 0, 0}, {-4, 0, 0}, {1, 0, 1},
                                 {2147395600, 0, 46340}, {2147395599, 0, 46339}, {INT_MAX, 0, 46340}};
    for (const binary_case& c : cases)
        EXPECT_EQ(__ziva32_sqr(c.a), c.expected) << c.a;
    // root stays at or below 46340, so root * root never overflows. Checking both the square and
    // one less catches a result that is off by one on either side of each perfect square.
    for (int root = 1; root < 46341; root += 97) {
        EXPECT_EQ(__ziva32_sqr(root * root), root);
        EXPECT_EQ(__ziva32_sqr(root * root - 1), root - 1);
    }
}

TEST(IntegerHelpers, BitsAssign) {
    unsigned word = 0xFFFFFFFFu;
    // Bits 4 to 11 take the low 8 bits of 0x12, and all other bits keep their value: 0xFFFFFFFF
    // becomes 0xFFFFF12F.
    __ziva32_bits_assign(&word, 4, 8, 0x12);
    EXPECT_EQ(word, 0xFFFFF12Fu);
    // A width of 32 replaces the whole word, so nothing of the previous 0xFFFFF12F survives.
    __ziva32_bits_assign(&word, 0, 32, 0x1234);
    EXPECT_EQ(word, 0x1234u);
    // 36 acts as 4, so bits 4 to 7 of 0x1234 (the digit 3) become F, giving 0x12F4.
    __ziva32_bits_assign(&word, 36, 4, 0xF);  // shift taken modulo 32
    EXPECT_EQ(word, 0x12F4u);
    // A zero width, a negative shift and a null pointer each leave the word alone without
    // faulting; the check below shows it is still 0x12F4.
    __ziva32_bits_assign(&word, 0, 0, 0);
    __ziva32_bits_assign(&word, -1, 4, 0);
    __ziva32_bits_assign(nullptr, 0, 4, 0);
    EXPECT_EQ(word, 0x12F4u);
}

TEST(Divide64, ExactForValuesADoubleCannotHold) {
    // 2^62 + 1 has 63 significant bits, more than a double's 53, so a division routed through
    // double would lose the low bit. The expected values come from C++'s own 64-bit / and %, which
    // truncate toward zero.
    const int64_t big = (int64_t{1} << 62) + 1;
    EXPECT_EQ(rt_sdiv64(big, 3), big / 3);
    EXPECT_EQ(rt_smod64(big, 3), big % 3);
    EXPECT_EQ(rt_sdiv64(-big, 3), -big / 3);
    EXPECT_EQ(rt_smod64(-big, 7), -big % 7);
    // INT64_MIN / -1 wraps to INT64_MIN, and its remainder is 0. A zero divisor gives 0 for both
    // quotient and remainder.
    EXPECT_EQ(rt_sdiv64(INT64_MIN, -1), INT64_MIN);
    EXPECT_EQ(rt_smod64(INT64_MIN, -1), 0);
    EXPECT_EQ(rt_sdiv64(5, 0), 0);
    EXPECT_EQ(rt_smod64(5, 0), 0);
    // rest starts at 1 so the checks show that each call overwrites it.
    rt_u64 rest = 1;
    EXPECT_EQ(rt_udivmod64(UINT64_MAX, 10, &rest), UINT64_MAX / 10);
    EXPECT_EQ(rest, UINT64_MAX % 10);
    // A divisor next to the top of the range: UINT64_MAX = 1 * (UINT64_MAX - 1) + 1.
    EXPECT_EQ(rt_udivmod64(UINT64_MAX, UINT64_MAX - 1, &rest), 1u);
    EXPECT_EQ(rest, 1u);
    // 100 = 7 * 14 + 2.
    EXPECT_EQ(rt_udivmod64(100, 7, &rest), 14u);
    EXPECT_EQ(rest, 2u);
}

}  // namespace
