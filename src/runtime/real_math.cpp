// Maths on floating values with the x87's own instructions (the runtime has no maths library):
// fsqrt, fsin, fcos, fptan, fpatan, fyl2x/fyl2xp1 for LOG, f2xm1 and fscale for EXP and powers.
#include "real.h"

// fsin, fcos and fptan reduce by their own 66-bit pi, which costs digits from a few multiples
// of pi on, and take only |x| < 2^63. So x is reduced here to r = x - n pi/2 with pi/2 in three
// parts (n times each of the first two is exact), and the quadrant n mod 4 picks the function
// of r. Beyond 10^9 (where n would not fit those parts) fprem1 by 2 pi has to do.
static const rt_real rt_half_pi_1 = 0xc90fdaa2p-31L;
static const rt_real rt_half_pi_2 = 0x85a308d3p-65L;
static const rt_real rt_half_pi_3 = 0x98cc51701b839a25p-132L;
static const rt_real rt_two_over_pi = 0xa2f9836e4e44152ap-64L;

static int rt_real_quadrant(rt_real x, rt_real* r) {
    if (x >= -0.78L && x <= 0.78L) {
        *r = x;
        return 0;
    }
    if (!(x > -1e9L && x < 1e9L)) {  // and INF, NAN
        __asm__("fldpi\n\t"
                "fadd %%st(0), %%st(0)\n\t"
                "fxch %%st(1)\n"
                "1:\n\t"
                "fprem1\n\t"
                "fnstsw %%ax\n\t"
                "testw $0x400, %%ax\n\t"
                "jnz 1b\n\t"
                "fstp %%st(1)"
                : "+t"(x)
                :
                : "eax", "cc");
        *r = x;
        return 0;
    }
    rt_real n = rt_real_rndint(x * rt_two_over_pi, RT_ROUND_NEAREST);
    *r = ((x - n * rt_half_pi_1) - n * rt_half_pi_2) - n * rt_half_pi_3;
    return rt_real_store_i32(n) & 3;
}

static rt_real rt_real_fsin(rt_real r) {
    __asm__("fsin" : "+t"(r));
    return r;
}

static rt_real rt_real_fcos(rt_real r) {
    __asm__("fcos" : "+t"(r));
    return r;
}

ZIVA32_ENTRY rt_real __ziva32_real_sqr(rt_real x) {
    if (x < 0) {
        __ziva32_error(RT_ERR_ILLEGAL_CALL);
        return 0;
    }
    __asm__("fsqrt" : "+t"(x));
    return x;
}

ZIVA32_ENTRY rt_real __ziva32_real_sin(rt_real x) {
    rt_real r;
    switch (rt_real_quadrant(x, &r)) {
    case 0:
        return rt_real_fsin(r);
    case 1:
        return rt_real_fcos(r);
    case 2:
        return -rt_real_fsin(r);
    default:
        return -rt_real_fcos(r);
    }
}

ZIVA32_ENTRY rt_real __ziva32_real_cos(rt_real x) {
    rt_real r;
    switch (rt_real_quadrant(x, &r)) {
    case 0:
        return rt_real_fcos(r);
    case 1:
        return -rt_real_fsin(r);
    case 2:
        return -rt_real_fcos(r);
    default:
        return rt_real_fsin(r);
    }
}

// In odd quadrants tan x = -1 / tan r.
ZIVA32_ENTRY rt_real __ziva32_real_tan(rt_real x) {
    rt_real r;
    int quadrant = rt_real_quadrant(x, &r);
    __asm__("fptan\n\t"
            "fstp %%st(0)"  // fptan pushes 1.0 above the tangent
            : "+t"(r));
    return quadrant & 1 ? -1 / r : r;
}

ZIVA32_ENTRY rt_real __ziva32_real_atn(rt_real x) {
    __asm__("fld1\n\t"
            "fpatan"  // atan(st1 / st0)
            : "+t"(x));
    return x;
}

// ln x = ln 2 * log2 x; near 1, fyl2xp1 on x - 1 keeps the digits that x - 1 would lose in fyl2x.
ZIVA32_ENTRY rt_real __ziva32_real_log(rt_real x) {
    if (x <= 0) {
        __ziva32_error(RT_ERR_ILLEGAL_CALL);
        return 0;
    }
    rt_real near_one = x - 1;
    if (near_one > -0.29L && near_one < 0.29L) {
        __asm__("fldln2\n\t"
                "fxch %%st(1)\n\t"
                "fyl2xp1"
                : "+t"(near_one));
        return near_one;
    }
    __asm__("fldln2\n\t"
            "fxch %%st(1)\n\t"
            "fyl2x"
            : "+t"(x));
    return x;
}

// 2^f * 2^n for |f| <= 1 (f2xm1's range) and integral n.
static rt_real rt_real_exp2_scaled(rt_real f, rt_real n) {
    __asm__("f2xm1\n\t"
            "fld1\n\t"
            "faddp\n\t"
            "fscale\n\t"
            "fstp %%st(1)"  // drops n
            : "+t"(f)
            : "u"(n)
            : "st(1)");
    return f;
}

static rt_real rt_real_log2e(void) {
    rt_real value;
    __asm__("fldl2e" : "=t"(value));
    return value;
}

// e^x = 2^n * e^r with n = round(x / ln 2) and r = x - n ln 2 computed in two steps (ln 2 split
// into a part whose product with n is exact and a small rest), so that large x lose no digits.
ZIVA32_ENTRY rt_real __ziva32_real_exp(rt_real x) {
    if (rt_real_is_nan(x))
        return x;
    if (x > 11357.3L)
        return rt_real_infinity(0);
    if (x < -11400.0L)
        return 0;
    const rt_real ln2_high = 0.69314718036912381649017333984375L;  // 32 significant bits
    const rt_real ln2_low = 1.9082149292705878161442656807550013e-10L;
    rt_real n = rt_real_rndint(x * rt_real_log2e(), RT_ROUND_NEAREST);
    rt_real r = (x - n * ln2_high) - n * ln2_low;
    return rt_real_exp2_scaled(r * rt_real_log2e(), n);
}

// x^y = 2^t with t = y log2 x. A rounded t would put its rounding error (up to |t| / 2 units of
// its last place) into the result's digits, so t is kept as parts: with x = m 2^k and m within
// [0.7, 1.42], y k is exact as (high half of y) k + (low half of y) k, and only y log2 m, at most
// |y| / 2, is rounded (fyl2x rounds once). The integral parts go to fscale, the rest to f2xm1.
static rt_real rt_real_pow_positive(rt_real x, rt_real y) {
    rt_real m, k;
    __asm__("fxtract" : "=t"(m), "=u"(k) : "0"(x));
    if (m > 1.4142135623730950488L) {
        m /= 2;
        k += 1;
    }
    rt_real_parts parts = rt_real_split(y);
    parts.mantissa &= 0xFFFFFFFF00000000ull;
    rt_real y_high = rt_real_join(parts);
    rt_real y_low = y - y_high;
    rt_real whole = y_high * k;  // exact: 32 by 15 bits
    rt_real log_part;
    __asm__("fyl2x" : "=t"(log_part) : "0"(m), "u"(y) : "st(1)");
    rt_real n = rt_real_rndint(whole, RT_ROUND_NEAREST);
    rt_real f = (whole - n) + y_low * k + log_part;
    if (rt_real_is_nan(f))
        return f;
    rt_real n_more = rt_real_rndint(f, RT_ROUND_NEAREST);
    f -= n_more;
    n += n_more;
    if (n > 20000)
        return rt_real_infinity(0);
    if (n < -20000)
        return 0;
    return rt_real_exp2_scaled(f, n);
}

// Whether an integral y is odd: the units bit of its mantissa, when it has one.
static int rt_real_integral_is_odd(rt_real y) {
    rt_real_parts parts = rt_real_split(y);
    int units = 16383 + 63 - (int)parts.exponent;  // bit index of the units place
    return units >= 0 && units < 64 && ((parts.mantissa >> units) & 1);
}

// x^n by repeated squaring of |n| < 2^31; a negative n gives 1 / x^-n (0 ^ -n is INF).
static rt_real rt_real_pow_integral(rt_real x, rt_i32 n) {
    rt_u32 left = n < 0 ? 0u - (rt_u32)n : (rt_u32)n;
    rt_real result = 1, base = x;
    for (; left; left >>= 1) {
        if (left & 1)
            result *= base;
        base *= base;
    }
    return n < 0 ? 1 / result : result;
}

ZIVA32_ENTRY rt_real __ziva32_real_pow(rt_real x, rt_real y) {
    if (rt_real_is_nan(x) || rt_real_is_nan(y))
        return x + y;
    int integral = rt_real_rndint(y, RT_ROUND_CHOP) == y;
    if (integral && y > -2147483648.0L && y < 2147483648.0L)
        return rt_real_pow_integral(x, rt_real_store_i32(y));
    if (x < 0 && !integral) {
        __ziva32_error(RT_ERR_ILLEGAL_CALL);
        return 0;
    }
    if (x == 0)
        return y > 0 ? 0 : rt_real_infinity(0);
    rt_real magnitude = x < 0 ? -x : x;
    rt_real result;
    if (rt_real_is_inf(magnitude))
        result = y > 0 ? rt_real_infinity(0) : 0;
    else
        result = rt_real_pow_positive(magnitude, y);
    return x < 0 && rt_real_integral_is_odd(y) ? -result : result;
}

// The generator RND uses, scaled from its 31 bits to [0, 1).
ZIVA32_ENTRY rt_real __ziva32_real_rnd(void) {
    return rt_real_from_i32(__ziva32_rnd_i32(-1)) * (1.0L / 2147483648.0L);
}
