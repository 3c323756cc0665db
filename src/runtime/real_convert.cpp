// Floating values and integers: the x87's state, rounding to integral values and to 32-bit
// integers, ABS, SGN and ROUND. Conversions go through fild/fistp and frndint in inline assembly,
// because the compiler would call its support library for some of them.
#include "real.h"

// The 10 bytes of an extended value, whatever padding the type has on this target.
union rt_real_bytes {
    rt_real value;
    struct {
        rt_u64 mantissa;
        rt_u16 sign_exponent;
    } fields;
};

rt_real_parts rt_real_split(rt_real x) {
    rt_real_bytes bytes;
    bytes.value = x;
    rt_real_parts parts;
    parts.mantissa = bytes.fields.mantissa;
    parts.exponent = bytes.fields.sign_exponent & 0x7FFFu;
    parts.negative = (bytes.fields.sign_exponent >> 15) & 1;
    return parts;
}

rt_real rt_real_join(rt_real_parts parts) {
    rt_real_bytes bytes;
    bytes.value = 0;
    bytes.fields.mantissa = parts.mantissa;
    bytes.fields.sign_exponent = (rt_u16)((parts.exponent & 0x7FFFu) | (parts.negative ? 0x8000u : 0u));
    return bytes.value;
}

int rt_real_is_nan(rt_real x) { return x != x; }

int rt_real_is_inf(rt_real x) {
    rt_real_parts parts = rt_real_split(x);
    return parts.exponent == RT_REAL_EXPONENT_SPECIAL && (parts.mantissa << 1) == 0;
}

rt_real rt_real_infinity(int negative) {
    rt_real_parts parts = {1ull << 63, RT_REAL_EXPONENT_SPECIAL, negative};
    return rt_real_join(parts);
}

rt_real rt_real_rndint(rt_real x, rt_u32 rounding) {
    rt_u16 saved, changed;
    __asm__ volatile("fnstcw %[saved]\n\t"
                     "movzwl %[saved], %%eax\n\t"
                     "andl $0xF3FF, %%eax\n\t"
                     "orl %[rounding], %%eax\n\t"
                     "movw %%ax, %[changed]\n\t"
                     "fldcw %[changed]\n\t"
                     "frndint\n\t"
                     "fldcw %[saved]"
                     : "+t"(x), [saved] "=m"(saved), [changed] "=m"(changed)
                     : [rounding] "r"(rounding)
                     : "eax", "cc");
    return x;
}

rt_i32 rt_real_store_i32(rt_real integral) {
    rt_i32 n;
    __asm__("fistpl %0" : "=m"(n) : "t"(integral) : "st");
    return n;
}

rt_real rt_real_from_i32(rt_i32 n) {
    rt_real x;
    __asm__("fildl %1" : "=t"(x) : "m"(n));
    return x;
}

// 64-bit precision, round to nearest even, every exception masked: overflow gives INF and an
// invalid operation NAN, as BASIC programs expect, instead of a fault.
ZIVA32_ENTRY void __ziva32_fpu_init(void) {
    rt_u16 control = 0x037F;
    __asm__ volatile("fldcw %0" : : "m"(control));
}

ZIVA32_ENTRY int __ziva32_real_to_i32(rt_real x) {
    rt_real r = rt_real_rndint(x, RT_ROUND_NEAREST);
    if (!(r >= -2147483648.0L && r <= 2147483647.0L)) {  // NAN fails both
        __ziva32_error(RT_ERR_OVERFLOW);
        return 0;
    }
    return rt_real_store_i32(r);
}

ZIVA32_ENTRY rt_real __ziva32_real_int(rt_real x) { return rt_real_rndint(x, RT_ROUND_DOWN); }

ZIVA32_ENTRY rt_real __ziva32_real_fix(rt_real x) { return rt_real_rndint(x, RT_ROUND_CHOP); }

ZIVA32_ENTRY rt_real __ziva32_real_abs(rt_real x) {
    __asm__("fabs" : "+t"(x));
    return x;
}

ZIVA32_ENTRY int __ziva32_real_sgn(rt_real x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// Half to even at `places` decimal places of the exact value: rounding the decimal expansion
// and reading it back is exact, where scaling by a power of ten would round twice.
ZIVA32_ENTRY rt_real __ziva32_real_round(rt_real x, int places) {
    if (x == 0 || rt_real_is_nan(x) || rt_real_is_inf(x))
        return x;
    rt_decimal d;
    if (!rt_decimal_of(x, &d))
        return x;
    // Beyond these an extended value has no digit to round (its expansion ends by 10^-16500).
    if (places > 20000)
        places = 20000;
    if (places < -20000)
        places = -20000;
    int keep = d.point + places;
    rt_real result = x;
    if (keep < d.count) {
        rt_decimal_round(&d, keep);
        int ok = 1;
        result = d.count ? rt_real_from_digits(d.digits, d.count, d.point - d.count, d.negative, &ok)
                         : (d.negative ? -0.0L : 0.0L);
        if (!ok)
            result = x;
    }
    rt_decimal_release(&d);
    return result;
}
