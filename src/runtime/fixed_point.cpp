// Binary fixed-point arithmetic for the maths functions: signed 64-bit values with 60 fraction
// bits (Q60, |value| < 8), multiplied through a 128-bit product so that no step loses more than
// one unit of 2^-60. Arguments arrive as decimal fixed point (value x 10000) and results go back
// the same way, rounded to nearest.
#include "runtime.h"

#define RT_Q 60
#define RT_Q_ONE ((rt_i64)1 << RT_Q)
#define RT_FIXED_SCALE 10000

struct rt_u128 {
    rt_u64 hi;
    rt_u64 lo;
};

static rt_u128 rt_umul128(rt_u64 a, rt_u64 b) {
    rt_u64 a0 = (rt_u32)a, a1 = a >> 32, b0 = (rt_u32)b, b1 = b >> 32;
    rt_u64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    rt_u64 middle = (p00 >> 32) + (rt_u32)p01 + (rt_u32)p10;
    rt_u128 r;
    r.lo = (middle << 32) | (rt_u32)p00;
    r.hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    return r;
}

// (hi:lo) >> shift, rounded to nearest; saturates at 2^63 - 1.
static rt_u64 rt_shift_right_round(rt_u128 v, int shift) {
    if (shift <= 0)
        return v.hi ? 0x7FFFFFFFFFFFFFFFull : v.lo;  // callers never shift left
    if (shift >= 128)
        return 0;
    // Add half a unit of the result first.
    rt_u128 half = {0, 0};
    if (shift - 1 >= 64)
        half.hi = (rt_u64)1 << (shift - 1 - 64);
    else
        half.lo = (rt_u64)1 << (shift - 1);
    rt_u64 lo = v.lo + half.lo;
    rt_u64 hi = v.hi + half.hi + (lo < v.lo ? 1u : 0u);
    rt_u64 result;
    if (shift >= 64)
        result = hi >> (shift - 64);
    else
        result = (lo >> shift) | (shift ? hi << (64 - shift) : 0);
    rt_u64 rest_hi = shift >= 64 ? 0 : hi >> shift;
    if (rest_hi || (result >> 63))
        return 0x7FFFFFFFFFFFFFFFull;
    return result;
}

static rt_i64 rt_with_sign(rt_u64 magnitude, int negative) {
    return negative ? -(rt_i64)magnitude : (rt_i64)magnitude;
}

// a x b for Q60 values.
static rt_i64 rt_q_mul(rt_i64 a, rt_i64 b) {
    rt_u64 m = rt_shift_right_round(rt_umul128(rt_magnitude64(a), rt_magnitude64(b)), RT_Q);
    return rt_with_sign(m, (a < 0) != (b < 0));
}

// num / den as Q60 (num and den in any common unit); saturates beyond +-8.
static rt_i64 rt_q_div(rt_i64 num, rt_i64 den) {
    if (den == 0)
        return 0;
    rt_u64 n = rt_magnitude64(num), d = rt_magnitude64(den), rest = 0;
    rt_u64 whole = rt_udivmod64(n, d, &rest);
    rt_u64 q;
    if (whole >= 8) {
        q = 0x7FFFFFFFFFFFFFFFull;
    } else {
        q = whole << RT_Q;
        // Long division, one fraction bit at a time; rest < d < 2^63, so doubling cannot overflow.
        for (int bit = RT_Q - 1; bit >= 0; --bit) {
            rest <<= 1;
            if (rest >= d) {
                rest -= d;
                q |= (rt_u64)1 << bit;
            }
        }
        if ((rest << 1) >= d)  // round the last bit
            ++q;
    }
    return rt_with_sign(q, (num < 0) != (den < 0));
}

// A binary fixed-point value with the given fraction bits as decimal fixed point (x 10000),
// rounded to nearest and saturated to 32 bits.
static rt_i32 rt_q_to_fixed(rt_i64 v, int fraction_bits) {
    rt_u64 m = rt_shift_right_round(rt_umul128(rt_magnitude64(v), RT_FIXED_SCALE), fraction_bits);
    if (v < 0)
        return m > 0x80000000ull ? RT_INT32_MIN : (rt_i32)(0ull - m);
    return m > 0x7FFFFFFFull ? RT_INT32_MAX : (rt_i32)m;
}

// Reduces the decimal fixed-point argument a (a / 10000 in real units) by whole multiples of
// the constant c, given as c x 10000 x 2^32 so that even 34000 multiples stay exact to far
// below one unit. Gives the multiple n (nearest) and the rest as Q60 in real units.
static rt_i64 rt_reduce_fixed(rt_i32 a, rt_i64 c_fixed_q32, rt_i64* out_rest_q60) {
    rt_i64 x = (rt_i64)a * ((rt_i64)1 << 32);
    rt_i64 n = rt_sdiv64(x, c_fixed_q32);
    rt_i64 rest = x - n * c_fixed_q32;  // units of 2^-32 / 10000
    // To the nearest multiple, so that |rest| <= c / 2 (adjusted here: x + c / 2 could overflow).
    if (rest > c_fixed_q32 / 2)
        rest -= c_fixed_q32, ++n;
    else if (rest < -(c_fixed_q32 / 2))
        rest += c_fixed_q32, --n;
    // rest x 2^28 / 10000 converts to Q60 real units: multiply by round(2^64 / 10000), drop 36 bits.
    const rt_u64 inverse_scale = 1844674407370955ull;  // 2^64 / 10000
    rt_u64 m = rt_shift_right_round(rt_umul128(rt_magnitude64(rest), inverse_scale), 36);
    *out_rest_q60 = rt_with_sign(m, rest < 0);
    return n;
}
