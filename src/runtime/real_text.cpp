// Number text of floating values (STR$, PRINT, PRINT #): the exact decimal expansion of the
// binary value, rounded half to even at the shown digits, in the layout of C's %G. Exact, so
// that a value prints the same everywhere and the shortest text reads back as the value.
#include "real.h"

#define RT_TEXT_MAX_DIGITS 40

void rt_decimal_release(rt_decimal* d) {
    rt_free(d->digits);
    d->digits = 0;
    d->count = 0;
}

// The base-10^9 chunks of big, least significant first, written out most significant first.
static int rt_decimal_digits_of(rt_big* big, rt_decimal* out) {
    rt_u32 chunk_capacity = big->count * 10 / 9 + 2;
    rt_u32* chunks = (rt_u32*)rt_malloc(chunk_capacity * sizeof(rt_u32));
    out->digits = (char*)rt_malloc(9 * (rt_size)chunk_capacity);
    if (!chunks || !out->digits) {
        rt_free(chunks);
        rt_free(out->digits);
        out->digits = 0;
        return 0;
    }
    rt_u32 chunk_count = 0;
    while (big->count)
        chunks[chunk_count++] = rt_big_div_small(big, 1000000000u);
    int count = 0;
    for (rt_u32 i = chunk_count; i-- > 0;) {
        char text[9];
        rt_u32 chunk = chunks[i];
        for (int j = 8; j >= 0; --j, chunk /= 10)
            text[j] = (char)('0' + chunk % 10);
        for (int j = 0; j < 9; ++j)
            if (count || text[j] != '0')
                out->digits[count++] = text[j];
    }
    rt_free(chunks);
    out->count = count;
    return 1;
}

static void rt_decimal_trim(rt_decimal* d) {
    while (d->count && d->digits[d->count - 1] == '0')
        --d->count;
}

// x = mantissa * 2^e. For e >= 0 the digits are those of mantissa << e; for e < 0,
// x = mantissa * 5^-e / 10^-e: the digits of mantissa * 5^-e with -e of them after the point.
int rt_decimal_of(rt_real x, rt_decimal* out) {
    rt_real_parts parts = rt_real_split(x);
    out->digits = 0;
    out->count = 0;
    out->point = 0;
    out->negative = parts.negative;
    rt_u64 mantissa = parts.mantissa;
    int e = (parts.exponent ? (int)parts.exponent : 1) - 16383 - 63;
    if (mantissa == 0)
        return 1;
    while ((mantissa & 1) == 0 && e < 0) {
        mantissa >>= 1;
        ++e;
    }
    rt_u32 fraction = e < 0 ? (rt_u32)-e : 0;
    rt_u32 bits = 64 + (e > 0 ? (rt_u32)e : fraction * 7 / 3);
    rt_big big;
    if (!rt_big_init(&big, bits / 32 + 4))
        return 0;
    rt_big_set_u64(&big, mantissa);
    if (e > 0)
        rt_big_shl(&big, (rt_u32)e);
    else
        rt_big_mul_pow(&big, 5, fraction);
    int ok = rt_decimal_digits_of(&big, out);
    rt_big_release(&big);
    out->point = out->count - (int)fraction;
    rt_decimal_trim(out);
    return ok;
}

void rt_decimal_round(rt_decimal* d, int keep) {
    if (keep >= d->count)
        return;
    if (keep < 0) {  // the whole value is below half a unit of the kept place
        d->count = 0;
        return;
    }
    char dropped = d->digits[keep];
    int beyond = keep + 1 < d->count;  // digits are trimmed: any further digit is nonzero
    int odd = keep > 0 && ((d->digits[keep - 1] - '0') & 1);
    int up = dropped > '5' || (dropped == '5' && (beyond || odd));
    d->count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d->digits[i] == '9')
            d->digits[i--] = '0';
        if (i >= 0) {
            ++d->digits[i];
        } else {  // 99.9 became 100: one digit, one place higher
            d->digits[0] = '1';
            d->count = 1;
            ++d->point;
        }
    }
    rt_decimal_trim(d);
}

struct rt_text_out {
    char* data;
    rt_size length;
};

static void rt_put(rt_text_out* out, char c) { out->data[out->length++] = c; }

static void rt_put_digits(rt_text_out* out, const rt_decimal* d, int from, int to) {
    for (int i = from; i < to; ++i)
        rt_put(out, i < d->count ? d->digits[i] : '0');
}

// %G: exponent form when the rounded value's decimal exponent is below -4 or at least the
// number of digits, plain otherwise; no trailing zeros or point either way.
static void rt_write_general(rt_text_out* out, const rt_decimal* d, int digits) {
    if (d->count == 0) {
        rt_put(out, '0');
        return;
    }
    if (d->negative)
        rt_put(out, '-');
    int exponent = d->point - 1;
    if (exponent < -4 || exponent >= digits) {
        rt_put(out, d->digits[0]);
        if (d->count > 1) {
            rt_put(out, '.');
            rt_put_digits(out, d, 1, d->count);
        }
        rt_put(out, 'E');
        rt_put(out, exponent < 0 ? '-' : '+');
        char text[RT_DECIMAL_BUFFER];
        rt_size length = rt_format_decimal(exponent < 0 ? -exponent : exponent, text);
        if (length < 2)
            rt_put(out, '0');
        for (rt_size i = 0; i < length; ++i)
            rt_put(out, text[i]);
    } else if (exponent >= 0) {
        rt_put_digits(out, d, 0, d->point);
        if (d->count > d->point) {
            rt_put(out, '.');
            rt_put_digits(out, d, d->point, d->count);
        }
    } else {
        rt_put(out, '0');
        rt_put(out, '.');
        for (int i = exponent + 1; i < 0; ++i)
            rt_put(out, '0');
        rt_put_digits(out, d, 0, d->count);
    }
}

char* rt_real_text(rt_real x, int digits) {
    if (rt_real_is_nan(x))
        return rt_str_dup("NAN");
    if (rt_real_is_inf(x))
        return rt_str_dup(x < 0 ? "-INF" : "INF");
    if (digits < 1)
        digits = 1;
    if (digits > RT_TEXT_MAX_DIGITS)
        digits = RT_TEXT_MAX_DIGITS;
    rt_decimal d;
    if (!rt_decimal_of(x, &d))
        return 0;
    rt_decimal_round(&d, digits);
    // Sign, digits, point, four zeros after "0." and "E+4932" at most.
    char text[RT_TEXT_MAX_DIGITS + 16];
    rt_text_out out = {text, 0};
    rt_write_general(&out, &d, digits);
    rt_decimal_release(&d);
    return rt_str_from(text, out.length);
}

ZIVA32_ENTRY char* __ziva32_real_str(rt_real x, int digits) { return rt_real_text(x, digits); }

ZIVA32_ENTRY void __ziva32_print_real(rt_real x, int digits) {
    char* text = rt_real_text(x, digits);
    __ziva32_print_str(text);
    rt_free(text);
}

ZIVA32_ENTRY void __ziva32_file_print_real(int file, rt_real x, int digits) {
    char* text = rt_real_text(x, digits);
    __ziva32_file_print_str(file, text);
    rt_free(text);
}
