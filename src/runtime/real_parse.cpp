// Decimal text to floating values (VAL, INPUT, INPUT #, and ROUND's way back), correctly
// rounded to the 64-bit mantissa with big integers: D * 10^p is exact for p >= 0; for p < 0 the
// quotient D / 10^-p is taken to 65 or 66 bits and the remainder decides the ties.
#include "real.h"

// Halfway points between denormals have about 11500 significant digits: more cannot change
// the rounding, as long as the cut-off part is remembered as a nonzero digit.
#define RT_PARSE_MAX_DIGITS 12000
// Decimal exponents beyond which every value is INF or rounds to zero.
#define RT_PARSE_MAX_EXPONENT 4934
#define RT_PARSE_MIN_EXPONENT (-4951)

// value = q * 2^e2 with sticky bits below q: rounded half to even to the 64-bit mantissa, or to
// fewer bits in the denormal range.
static rt_real rt_real_compose(const rt_big* q, int e2, int sticky, int negative) {
    rt_u32 length = rt_big_bit_length(q);
    int exponent = (int)length - 64 + e2;  // of the mantissa's last bit
    int drop = (int)length - 64;
    if (exponent < RT_REAL_MIN_BINARY_EXPONENT) {
        drop += RT_REAL_MIN_BINARY_EXPONENT - exponent;
        exponent = RT_REAL_MIN_BINARY_EXPONENT;
    }
    rt_u64 mantissa;
    if (drop <= 0) {
        mantissa = rt_big_u64_at(q, 0) << -drop;
    } else {
        mantissa = rt_big_u64_at(q, (rt_u32)drop);
        int half = rt_big_bit(q, (rt_u32)drop - 1);
        int rest = sticky || rt_big_any_below(q, (rt_u32)drop - 1);
        if (half && (rest || (mantissa & 1))) {
            if (++mantissa == 0) {
                mantissa = 1ull << 63;
                ++exponent;
            }
        }
    }
    rt_real_parts parts = {mantissa, 0, negative};
    if (mantissa >> 63)
        parts.exponent = (rt_u32)(exponent + 16383 + 63);
    if (mantissa >> 63 && exponent + 16383 + 63 >= (int)RT_REAL_EXPONENT_SPECIAL)
        return rt_real_infinity(negative);
    return rt_real_join(parts);
}

// a / b (b > 0) as a quotient of 65 or 66 bits times a power of two, plus whether it was exact.
// Long division a bit at a time: the quotient's size is fixed, so this is 66 passes over b.
static int rt_real_divide(rt_big* a, rt_big* b, int negative, rt_real* out) {
    int shift = 65 - ((int)rt_big_bit_length(a) - (int)rt_big_bit_length(b));
    if (shift > 0)
        rt_big_shl(a, (rt_u32)shift);
    else if (shift < 0)
        rt_big_shl(b, (rt_u32)-shift);
    // a / b is now in [2^64, 2^66): the top bits of a start the remainder.
    rt_u32 low_bits = 65;
    rt_big remainder, quotient;
    if (!rt_big_init(&remainder, b->count + 2))
        return 0;
    if (!rt_big_init(&quotient, 4)) {
        rt_big_release(&remainder);
        return 0;
    }
    rt_big_shr_into(a, low_bits, &remainder);
    for (rt_u32 i = low_bits + 1; i-- > 0;) {
        if (i < low_bits) {  // bring down the next bit of a
            rt_big_shl(&remainder, 1);
            if (remainder.count == 0)
                remainder.words[0] = 0;
            remainder.words[0] |= (rt_u32)rt_big_bit(a, i);
            if (remainder.count == 0 && remainder.words[0])
                remainder.count = 1;
        }
        int bit = rt_big_compare(&remainder, b) >= 0;
        if (bit)
            rt_big_sub(&remainder, b);
        if (quotient.count == 0 && bit)
            rt_big_set_u64(&quotient, 1);
        else
            rt_big_mul_add(&quotient, 2, (rt_u32)bit);
    }
    *out = rt_real_compose(&quotient, -shift, remainder.count != 0, negative);
    rt_big_release(&remainder);
    rt_big_release(&quotient);
    return 1;
}

static void rt_big_from_digits(rt_big* big, const char* digits, int count) {
    big->count = 0;
    int i = 0;
    for (int head = count % 9; i < count;) {
        int take = head ? head : 9;
        head = 0;
        rt_u32 chunk = 0, scale = 1;
        for (int j = 0; j < take; ++j, ++i) {
            chunk = chunk * 10 + (rt_u32)(digits[i] - '0');
            scale *= 10;
        }
        if (big->count == 0) {
            big->words[0] = chunk;
            big->count = chunk ? 1 : 0;
        } else {
            rt_big_mul_add(big, scale, chunk);
        }
    }
}

rt_real rt_real_from_digits(const char* digits, int count, int exponent10, int negative, int* ok) {
    *ok = 1;
    rt_real zero = negative ? -0.0L : 0.0L;
    for (; count && *digits == '0'; --count)
        ++digits;
    for (; count && digits[count - 1] == '0'; --count)
        ++exponent10;
    if (count == 0)
        return zero;
    if (count + exponent10 > RT_PARSE_MAX_EXPONENT)
        return rt_real_infinity(negative);
    if (count + exponent10 < RT_PARSE_MIN_EXPONENT)
        return zero;
    int cut = count > RT_PARSE_MAX_DIGITS;  // the cut-off digits end in a nonzero one
    if (cut) {
        exponent10 += count - RT_PARSE_MAX_DIGITS;
        count = RT_PARSE_MAX_DIGITS;
    }
    rt_u32 scale = exponent10 < 0 ? (rt_u32)-exponent10 : (rt_u32)exponent10;
    rt_u32 words = ((rt_u32)count + 1 + scale) * 10 / 3 / 32 + 8;
    rt_big a, b;
    if (!rt_big_init(&a, words)) {
        *ok = 0;
        return zero;
    }
    rt_big_from_digits(&a, digits, count);
    if (cut) {  // one more digit 1 stands for everything cut off
        rt_big_mul_add(&a, 10, 1);
        --exponent10;
    }
    rt_real value = zero;
    if (exponent10 >= 0) {
        rt_big_mul_pow(&a, 10, (rt_u32)exponent10);
        value = rt_real_compose(&a, 0, 0, negative);
    } else if (!rt_big_init(&b, words)) {
        *ok = 0;
    } else {
        rt_big_set_u64(&b, 1);
        rt_big_mul_pow(&b, 10, (rt_u32)-exponent10);
        *ok = rt_real_divide(&a, &b, negative, &value);
        rt_big_release(&b);
    }
    rt_big_release(&a);
    return value;
}

// &H, &O and &B numbers read as 32-bit integers, wrapping around as the integer literals do.
static rt_real rt_real_val_radix(const char* s, int negative) {
    int letter = rt_toupper((rt_u8)*s);
    int radix = letter == 'H' ? 16 : letter == 'O' ? 8 : letter == 'B' ? 2 : 0;
    if (!radix)
        return 0;
    rt_u32 value = 0;
    for (++s;; ++s) {
        int c = rt_toupper((rt_u8)*s);
        int digit = rt_isdigit(c) ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : radix;
        if (digit >= radix)
            break;
        value = value * (rt_u32)radix + (rt_u32)digit;
    }
    rt_real x = rt_real_from_i32((rt_i32)value);
    return negative ? -x : x;
}

// The exponent after E or D: its value, saturated far beyond any that matters; s moves past it
// only when it has a digit.
static int rt_real_val_exponent(const char** s) {
    const char* p = *s + 1;
    int negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!rt_isdigit((rt_u8)*p))
        return 0;
    int value = 0;
    for (; rt_isdigit((rt_u8)*p); ++p)
        if (value < 100000000)
            value = value * 10 + (*p - '0');
    *s = p;
    return negative ? -value : value;
}

ZIVA32_ENTRY rt_real __ziva32_real_val(const char* s) {
    if (!s)
        return 0;
    while (*s == ' ')
        ++s;
    int negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    if (*s == '&')
        return rt_real_val_radix(s + 1, negative);
    char* digits = (char*)rt_malloc(rt_strlen(s) + 1);
    if (!digits)
        return 0;
    int count = 0, fraction = 0, seen_point = 0;
    for (;; ++s) {
        if (rt_isdigit((rt_u8)*s)) {
            digits[count++] = *s;
            fraction += seen_point;
        } else if (*s == '.' && !seen_point) {
            seen_point = 1;
        } else {
            break;
        }
    }
    int exponent = 0;
    if (count && (*s == 'E' || *s == 'e' || *s == 'D' || *s == 'd'))
        exponent = rt_real_val_exponent(&s);
    int ok = 1;
    rt_real value = rt_real_from_digits(digits, count, exponent - fraction, negative, &ok);
    rt_free(digits);
    return value;
}

// INPUT into a floating variable: the line's value. The variable is written here only when it
// is EXTENDED (target not null); generated code stores the result into narrower ones.
ZIVA32_ENTRY rt_real __ziva32_input_real(rt_real* target) {
    char line[RT_INPUT_LINE_MAX + 1];
    line[rt_stdin_read_line(line, RT_INPUT_LINE_MAX)] = 0;
    rt_real value = __ziva32_real_val(line);
    if (target)
        *target = value;
    return value;
}

// INPUT # into a floating variable: the next field's value (target as for INPUT).
ZIVA32_ENTRY rt_real __ziva32_file_input_real(int file, rt_real* target) {
    char* field = __ziva32_file_input_str(file, 0);
    if (!field)
        return 0;
    rt_real value = __ziva32_real_val(field);
    rt_free(field);
    if (target)
        *target = value;
    return value;
}
