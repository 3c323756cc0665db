// SIN, COS, TAN, ATN, EXP and LOG on decimal fixed-point values (x 10000): SIN(15708) is 10000.
// Each reduces its argument into a small range exactly, sums a short series in Q60 and rounds
// once at the end, so results are right to the last unit; values beyond 32 bits saturate.
#include "runtime.h"

// Q60 constants.
#define RT_Q_PI_2 1811004864519280711ll
#define RT_Q_PI_6 603668288173093570ll
#define RT_Q_SQRT3 1996918623117814388ll
#define RT_Q_TAN_PI_12 308924386095879564ll  // 2 - sqrt(3)
#define RT_Q_SQRT2 1630477228166597777ll
#define RT_Q_LN2 799144290325165979ll
// pi/2 and ln 2 as value x 10000 x 2^32, for argument reduction.
#define RT_HALF_PI_FIXED_Q32 67465188522610ll
#define RT_LN2_FIXED_Q32 29770444718196ll

// sin and cos of r, |r| <= pi/4, by their Taylor series.
static void rt_sin_cos_small(rt_i64 r, rt_i64* out_sin, rt_i64* out_cos) {
    rt_i64 r2 = rt_q_mul(r, r);
    rt_i64 s = r, c = RT_Q_ONE, ts = r, tc = RT_Q_ONE;
    for (rt_i64 i = 2; ts || tc; i += 2) {
        tc = -rt_q_mul(tc, r2) / ((i - 1) * i);
        ts = -rt_q_mul(ts, r2) / (i * (i + 1));
        c += tc;
        s += ts;
    }
    *out_sin = s;
    *out_cos = c;
}

// sin and cos of a / 10000 after reducing by quarter turns.
static void rt_sin_cos_fixed(rt_i32 a, rt_i64* out_sin, rt_i64* out_cos) {
    rt_i64 r = 0, s = 0, c = 0;
    rt_u32 quarter = (rt_u32)rt_reduce_fixed(a, RT_HALF_PI_FIXED_Q32, &r) & 3u;
    rt_sin_cos_small(r, &s, &c);
    switch (quarter) {
    case 0: *out_sin = s, *out_cos = c; break;
    case 1: *out_sin = c, *out_cos = -s; break;
    case 2: *out_sin = -s, *out_cos = -c; break;
    default: *out_sin = -c, *out_cos = s; break;
    }
}

ZIVA32_ENTRY int __ziva32_sin(int a) {
    rt_i64 s = 0, c = 0;
    rt_sin_cos_fixed(a, &s, &c);
    return rt_q_to_fixed(s, RT_Q);
}

ZIVA32_ENTRY int __ziva32_cos(int a) {
    rt_i64 s = 0, c = 0;
    rt_sin_cos_fixed(a, &s, &c);
    return rt_q_to_fixed(c, RT_Q);
}

ZIVA32_ENTRY int __ziva32_tan(int a) {
    rt_i64 s = 0, c = 0;
    rt_sin_cos_fixed(a, &s, &c);
    // 40 fraction bits leave room for the factor 10000 in 64 bits.
    rt_i64 s40 = s >> 20, c40 = c >> 20;
    if (c40 == 0)
        return s40 < 0 ? RT_INT32_MIN : RT_INT32_MAX;
    // Rounded to nearest: half the divisor is added in the direction of the numerator.
    rt_i64 num = s40 * RT_FIXED_SCALE, half = (rt_i64)(rt_magnitude64(c40) / 2);
    rt_i64 t = rt_sdiv64(num < 0 ? num - half : num + half, c40);
    if (t > RT_INT32_MAX)
        return RT_INT32_MAX;
    if (t < RT_INT32_MIN)
        return RT_INT32_MIN;
    return (int)t;
}

ZIVA32_ENTRY int __ziva32_atn(int a) {
    // atan(-x) = -atan(x); atan(x) = pi/2 - atan(1/x); atan(t) = pi/6 + atan((t sqrt3 - 1) / (t + sqrt3)).
    rt_u64 m = rt_magnitude64(a);
    int inverted = m > RT_FIXED_SCALE;
    rt_i64 t = inverted ? rt_q_div(RT_FIXED_SCALE, (rt_i64)m) : rt_q_div((rt_i64)m, RT_FIXED_SCALE);
    rt_i64 offset = 0;
    if (t > RT_Q_TAN_PI_12) {
        t = rt_q_div(rt_q_mul(t, RT_Q_SQRT3) - RT_Q_ONE, t + RT_Q_SQRT3);
        offset = RT_Q_PI_6;
    }
    rt_i64 t2 = rt_q_mul(t, t), power = t, sum = t;
    for (rt_i64 k = 3;; k += 2) {
        power = -rt_q_mul(power, t2);
        rt_i64 term = power / k;
        if (term == 0)
            break;
        sum += term;
    }
    sum += offset;
    if (inverted)
        sum = RT_Q_PI_2 - sum;
    return rt_q_to_fixed(a < 0 ? -sum : sum, RT_Q);
}

ZIVA32_ENTRY int __ziva32_exp(int a) {
    // e^x = 2^n e^r with |r| <= ln2 / 2.
    rt_i64 r = 0;
    rt_i64 n = rt_reduce_fixed(a, RT_LN2_FIXED_Q32, &r);
    if (n > 20)
        return RT_INT32_MAX;
    if (n < -40)
        return 0;
    rt_i64 sum = RT_Q_ONE, term = RT_Q_ONE;
    for (rt_i64 i = 1; term; ++i) {
        term = rt_q_mul(term, r) / i;
        sum += term;
    }
    rt_u64 m = rt_shift_right_round(rt_umul128((rt_u64)sum, RT_FIXED_SCALE), RT_Q - (int)n);
    return m > 0x7FFFFFFFull ? RT_INT32_MAX : (int)m;
}

ZIVA32_ENTRY int __ziva32_log(int a) {
    if (a <= 0)
        return 0;
    // ln x = k ln2 + ln y with y in [sqrt2 / 2, sqrt2); ln y = 2 atanh((y - 1) / (y + 1)).
    rt_i64 num = a, den = RT_FIXED_SCALE, k = 0;
    rt_i64 y = rt_q_div(num, den);
    while (y >= RT_Q_SQRT2) {
        den <<= 1, ++k;
        y = rt_q_div(num, den);
    }
    while (y < RT_Q_SQRT2 / 2) {
        num <<= 1, --k;
        y = rt_q_div(num, den);
    }
    rt_i64 s = rt_q_div(y - RT_Q_ONE, y + RT_Q_ONE);
    rt_i64 s2 = rt_q_mul(s, s), power = s, sum = s;
    for (rt_i64 i = 3;; i += 2) {
        power = rt_q_mul(power, s2);
        rt_i64 term = power / i;
        if (term == 0)
            break;
        sum += term;
    }
    // ln x reaches about 12.3, beyond Q60's range: finish in Q56.
    rt_i64 result_q56 = (2 * sum) / 16 + k * (RT_Q_LN2 / 16);
    return rt_q_to_fixed(result_q56, RT_Q - 4);
}
