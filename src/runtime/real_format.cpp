// FORMAT$ of floating values: the value rounded half to even at as many decimal places as the
// mask has '0' or '#' after its first '.', the integer digits grouped in thousands with ',' as
// the integer FORMAT$ does, then the point and those places.
#include "real.h"

static rt_size rt_mask_places(const char* mask) {
    const char* dot = mask ? rt_strstr(mask, ".") : 0;
    rt_size places = 0;
    if (dot)
        for (const char* c = dot + 1; *c; ++c)
            places += *c == '#' || *c == '0';
    return places;
}

// Writes into out when it is not null; returns the length either way (measure, then fill).
static rt_size rt_format_real_emit(const rt_decimal* d, int places, char* out) {
    rt_size length = 0;
    auto put = [&](char c) {
        if (out)
            out[length] = c;
        ++length;
    };
    auto digit = [&](int i) { return i >= 0 && i < d->count ? d->digits[i] : '0'; };
    if (d->negative && d->count)  // a value that rounds to zero shows no sign
        put('-');
    int integer_digits = d->point > 0 ? d->point : 1;
    int first = d->point > 0 ? 0 : d->point - 1;  // index of the first integer digit shown
    for (int i = 0; i < integer_digits; ++i) {
        put(digit(first + i));
        int from_right = integer_digits - 1 - i;
        if (from_right && from_right % 3 == 0)
            put(',');
    }
    if (places > 0) {
        put('.');
        for (int i = 0; i < places; ++i)
            put(digit(d->point + i));
    }
    return length;
}

ZIVA32_ENTRY char* __ziva32_real_format(rt_real x, const char* mask) {
    if (rt_real_is_nan(x) || rt_real_is_inf(x))
        return rt_real_text(x, 1);
    int places = (int)rt_mask_places(mask);
    rt_decimal d;
    if (!rt_decimal_of(x, &d))
        return 0;
    rt_decimal_round(&d, d.point + places);
    char* s = rt_str_new(rt_format_real_emit(&d, places, 0));
    if (s)
        rt_format_real_emit(&d, places, s);
    rt_decimal_release(&d);
    return s;
}
