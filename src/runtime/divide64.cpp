// Exact 64-bit division. The compiler calls __divdi3, __udivdi3, __moddi3 and __umoddi3 for
// 64-bit '/' and '%' on a 32-bit target; a floating division would lose the low bits of large
// values (the x87 runs at 53-bit precision on Windows threads), so this divides bit by bit.
#include "runtime.h"

rt_u64 rt_udivmod64(rt_u64 a, rt_u64 b, rt_u64* remainder) {
    if (b == 0) {
        if (remainder)
            *remainder = 0;
        return 0;
    }
    if (((a | b) >> 32) == 0) {  // both fit in 32 bits: one machine division
        rt_u32 x = (rt_u32)a, y = (rt_u32)b;
        if (remainder)
            *remainder = x % y;
        return x / y;
    }
    rt_u64 quotient = 0, rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rest = (rest << 1) | ((a >> bit) & 1u);
        if (rest >= b) {
            rest -= b;
            quotient |= (rt_u64)1 << bit;
        }
    }
    if (remainder)
        *remainder = rest;
    return quotient;
}

rt_u64 rt_magnitude64(rt_i64 v) { return v < 0 ? 0ull - (rt_u64)v : (rt_u64)v; }

// Truncates toward zero; 0 for a zero divisor; the most negative value divided by -1 wraps.
rt_i64 rt_sdiv64(rt_i64 a, rt_i64 b) {
    rt_u64 q = rt_udivmod64(rt_magnitude64(a), rt_magnitude64(b), 0);
    return (rt_i64)(((a < 0) != (b < 0)) ? 0ull - q : q);
}

// a - b * (a / b): the remainder has the sign of a; 0 for a zero divisor.
rt_i64 rt_smod64(rt_i64 a, rt_i64 b) {
    if (b == 0)
        return 0;
    rt_u64 r = 0;
    rt_udivmod64(rt_magnitude64(a), rt_magnitude64(b), &r);
    return (rt_i64)(a < 0 ? 0ull - r : r);
}

#ifndef ZIVA32_RUNTIME_HOST
extern "C" rt_i64 __divdi3(rt_i64 a, rt_i64 b) { return rt_sdiv64(a, b); }
extern "C" rt_u64 __udivdi3(rt_u64 a, rt_u64 b) { return rt_udivmod64(a, b, 0); }
extern "C" rt_i64 __moddi3(rt_i64 a, rt_i64 b) { return rt_smod64(a, b); }
extern "C" rt_u64 __umoddi3(rt_u64 a, rt_u64 b) {
    rt_u64 r = 0;
    rt_udivmod64(a, b, &r);
    return r;
}
#endif
