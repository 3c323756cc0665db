// 32-bit integer helpers called by generated code. Division by zero gives 0, and the one
// quotient that overflows (-2147483648 / -1) wraps to -2147483648 instead of faulting.
#include "runtime.h"

ZIVA32_ENTRY int __ziva32_sdiv_i32(int a, int b) {
    if (b == 0)
        return 0;
    if (b == -1)
        return (int)(0u - (rt_u32)a);
    return a / b;
}

ZIVA32_ENTRY unsigned __ziva32_udiv_i32(unsigned a, unsigned b) { return b ? a / b : 0u; }

ZIVA32_ENTRY int __ziva32_srem_i32(int a, int b) {
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

ZIVA32_ENTRY int __ziva32_pow_i32(int a, int b) {
    if (b < 0) {
        // Only 1 and -1 have integer reciprocal powers.
        if (a == 1)
            return 1;
        if (a == -1)
            return (b & 1) ? -1 : 1;
        return 0;
    }
    rt_u32 result = 1, base = (rt_u32)a;
    for (rt_u32 e = (rt_u32)b; e; e >>= 1) {
        if (e & 1u)
            result *= base;
        base *= base;
    }
    return (int)result;
}

ZIVA32_ENTRY int __ziva32_lnot_i32(int a) { return a == 0 ? -1 : 0; }

ZIVA32_ENTRY int __ziva32_abs_i32(int a) { return a < 0 ? (int)(0u - (rt_u32)a) : a; }

ZIVA32_ENTRY int __ziva32_sgn_i32(int a) { return a < 0 ? -1 : (a > 0 ? 1 : 0); }

ZIVA32_ENTRY int __ziva32_max(int a, int b) { return a > b ? a : b; }

ZIVA32_ENTRY int __ziva32_min(int a, int b) { return a < b ? a : b; }

ZIVA32_ENTRY int __ziva32_iif(int flag, int a, int b) { return flag ? a : b; }

// The values are already integers; these exist so that INT, FIX and ROUND have an entry.
ZIVA32_ENTRY int __ziva32_int_i32(int a) { return a; }
ZIVA32_ENTRY int __ziva32_fix_i32(int a) { return a; }
ZIVA32_ENTRY int __ziva32_round_i32(int a) { return a; }

// Integer square root (the largest b with b * b <= a), digit by digit in base 4; the result
// never exceeds 46340, so no product overflows.
ZIVA32_ENTRY int __ziva32_sqr(int a) {
    if (a <= 0)
        return 0;
    rt_u32 rest = (rt_u32)a, root = 0, bit = 1u << 30;
    while (bit > rest)
        bit >>= 2;
    while (bit) {
        if (rest >= root + bit) {
            rest -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return (int)root;
}

ZIVA32_ENTRY void __ziva32_bits_assign(rt_u32* p, int shift, int width, rt_u32 value) {
    if (!p || width <= 0 || shift < 0)
        return;
    rt_u32 mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
    rt_u32 at = (rt_u32)shift & 31u;
    *p = (*p & ~(mask << at)) | ((value & mask) << at);
}
