// FORMAT$ for integers. The mask decides only where the decimal point goes and how many
// fraction digits follow it: the digits of n fill the integer positions from the left, the rest
// become the fraction, and thousands are grouped with ','.
#include "runtime.h"

struct rt_format_digits {
    char digits[10];  // most significant first
    rt_size count;
};

// The decimal digits of |n|: its decimal text without the sign.
static rt_format_digits rt_digits_of(rt_i32 n) {
    char text[RT_DECIMAL_BUFFER];
    rt_size length = rt_format_decimal(n, text);
    rt_size sign = n < 0 ? 1 : 0;
    rt_format_digits d;
    d.count = length - sign;
    rt_memcpy(d.digits, text + sign, d.count);
    return d;
}

// Counts the characters and, when it has somewhere to put them, stores them too.
struct rt_format_writer {
    char* out;
    rt_size length;
};

static void put_char(rt_format_writer* w, char c) {
    if (w->out)
        w->out[w->length] = c;
    ++w->length;
}

// Writes the formatted text into out when it is not null; returns its length either way, so
// the same walk first measures and then fills.
static rt_size rt_format_emit(const rt_format_digits& d, int negative, rt_size point, rt_size fraction, char* out) {
    rt_format_writer w = {out, 0};
    if (negative)
        put_char(&w, '-');
    if (point == 0) {
        // No decimal point: every digit, with a ',' after each whose place value is a positive
        // power of 1000.
        for (rt_size i = 0; i < d.count; ++i) {
            put_char(&w, d.digits[i]);
            rt_size from_right = d.count - 1 - i;
            if (from_right && from_right % 3 == 0)
                put_char(&w, ',');
        }
        return w.length;
    }
    // Integer positions: the first `point` digits, '0' where n has none; positions remaining
    // p = point .. 1 after each, with a ',' when p - 1 is a positive multiple of 3.
    for (rt_size i = 0; i < point; ++i) {
        put_char(&w, i < d.count ? d.digits[i] : '0');
        rt_size remaining = point - i;
        if (remaining >= 2 && (remaining - 1) % 3 == 0)
            put_char(&w, ',');
    }
    put_char(&w, '.');
    for (rt_size i = 0; i < fraction; ++i) {
        rt_size index = point + i;
        put_char(&w, index < d.count ? d.digits[index] : '0');
    }
    return w.length;
}

ZIVA32_ENTRY char* __ziva32_str_format(int n, const char* mask) {
    if (!mask)
        return rt_str_dup("0");
    rt_format_digits d = rt_digits_of(n);
    rt_size point = 0, fraction = 0;
    const char* dot = rt_strstr(mask, ".");
    if (dot && dot != mask && *dot == '.') {
        point = (rt_size)(dot - mask);
        for (const char* c = dot + 1; *c; ++c)
            if (*c == '#' || *c == '0')
                ++fraction;
    }
    char* s = rt_str_new(rt_format_emit(d, n < 0, point, fraction, 0));
    if (s)
        rt_format_emit(d, n < 0, point, fraction, s);
    return s;
}
