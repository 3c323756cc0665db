// The basic string functions. Every result is a new heap block the caller owns (null only when
// memory runs out); arguments are never changed, and a null argument reads as "".
#include "runtime.h"

ZIVA32_ENTRY char* __ziva32_str_concat(const char* a, const char* b) {
    rt_size la = rt_strlen(a), lb = rt_strlen(b);
    char* s = rt_str_new(la + lb);
    if (s) {
        if (la)
            rt_memcpy(s, a, la);
        if (lb)
            rt_memcpy(s + la, b, lb);
    }
    return s;
}

ZIVA32_ENTRY int __ziva32_str_compare(const char* a, const char* b) {
    // Null and "" are the same string.
    int d = rt_strcmp(a ? a : "", b ? b : "");
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

ZIVA32_ENTRY int __ziva32_str_len(const char* s) { return (int)rt_strlen(s); }

ZIVA32_ENTRY char* __ziva32_str_left(const char* s, int n) {
    rt_size length = rt_strlen(s);
    if (n <= 0)
        return rt_str_new(0);
    return rt_str_from(s, (rt_size)n < length ? (rt_size)n : length);
}

ZIVA32_ENTRY char* __ziva32_str_right(const char* s, int n) {
    rt_size length = rt_strlen(s);
    if (n <= 0)
        return rt_str_new(0);
    rt_size take = (rt_size)n < length ? (rt_size)n : length;
    return rt_str_from(s + (length - take), take);
}

// The 0-based offset of a 1-based start (negative: counted from the end, -1 the last byte).
// Returns 0 when the start lies before the first byte, at 0, or past the end.
static int rt_mid_offset(rt_size length, int start, rt_size* out_offset) {
    rt_i64 position = start < 0 ? (rt_i64)length + start + 1 : start;
    if (position < 1 || position > (rt_i64)length)
        return 0;
    *out_offset = (rt_size)(position - 1);
    return 1;
}

ZIVA32_ENTRY char* __ziva32_str_mid(const char* s, int start, int count) {
    rt_size length = rt_strlen(s), offset = 0;
    if (!rt_mid_offset(length, start, &offset))
        return rt_str_new(0);
    rt_size rest = length - offset;
    rt_size take = (count <= 0 || (rt_size)count > rest) ? rest : (rt_size)count;
    return rt_str_from(s + offset, take);
}

// MID$ assignment: a copy of s with src written over it from start, never longer than s.
// A new string, so that string literals and shared values are never written to.
static char* rt_mid_assign(const char* s, int start, const char* src, rt_size limit) {
    rt_size length = rt_strlen(s), offset = 0;
    char* result = rt_str_from(s, length);
    if (!result || !rt_mid_offset(length, start, &offset))
        return result;
    rt_size take = rt_strlen(src);
    if (take > limit)
        take = limit;
    if (take > length - offset)
        take = length - offset;
    if (take)
        rt_memcpy(result + offset, src, take);
    return result;
}

ZIVA32_ENTRY char* __ziva32_str_mid_assign(const char* s, int start, const char* src) {
    return rt_mid_assign(s, start, src, (rt_size)-1);
}

ZIVA32_ENTRY char* __ziva32_str_mid_assign_len(const char* s, int start, int count, const char* src) {
    return rt_mid_assign(s, start, src, count > 0 ? (rt_size)count : 0);
}

ZIVA32_ENTRY int __ziva32_str_val(const char* s) { return rt_atoi(s); }

ZIVA32_ENTRY char* __ziva32_str_str(int n) {
    char text[RT_DECIMAL_BUFFER];
    return rt_str_from(text, rt_format_decimal(n, text));
}

ZIVA32_ENTRY char* __ziva32_str_chr(int c) {
    char byte = (char)c;
    return rt_str_from(&byte, 1);
}

ZIVA32_ENTRY int __ziva32_str_asc(const char* s) { return s ? (int)(rt_u8)s[0] : 0; }

static char* rt_map_case(const char* s, int (*map)(int)) {
    rt_size length = rt_strlen(s);
    char* result = rt_str_new(length);
    if (result)
        for (rt_size i = 0; i < length; ++i)
            result[i] = (char)map((rt_u8)s[i]);
    return result;
}

ZIVA32_ENTRY char* __ziva32_str_ucase(const char* s) { return rt_map_case(s, rt_toupper); }
ZIVA32_ENTRY char* __ziva32_str_lcase(const char* s) { return rt_map_case(s, rt_tolower); }

static char* rt_trim(const char* s, int left, int right) {
    rt_size begin = 0, end = rt_strlen(s);
    while (left && begin < end && rt_isspace((rt_u8)s[begin]))
        ++begin;
    while (right && end > begin && rt_isspace((rt_u8)s[end - 1]))
        --end;
    return rt_str_from(s + begin, end - begin);
}

ZIVA32_ENTRY char* __ziva32_str_trim(const char* s) { return rt_trim(s, 1, 1); }
ZIVA32_ENTRY char* __ziva32_str_ltrim(const char* s) { return rt_trim(s, 1, 0); }
ZIVA32_ENTRY char* __ziva32_str_rtrim(const char* s) { return rt_trim(s, 0, 1); }

ZIVA32_ENTRY int __ziva32_str_instr(const char* hay, const char* needle) {
    if (!hay || !needle || !*needle)
        return 0;
    const char* found = rt_strstr(hay, needle);
    return found ? (int)(found - hay) + 1 : 0;
}

ZIVA32_ENTRY int __ziva32_str_instr_start(const char* hay, const char* needle, int start) {
    if (!hay || !needle || !*needle)
        return 0;
    rt_size offset = 0;
    if (!rt_mid_offset(rt_strlen(hay), start == 0 ? 1 : start, &offset))
        return 0;
    const char* found = rt_strstr(hay + offset, needle);
    return found ? (int)(found - hay) + 1 : 0;
}

// Digits of n as unsigned 32-bit in base 2^bits, no leading zeros.
static char* rt_radix_text(rt_u32 n, int bits) {
    static const char digits[] = "0123456789ABCDEF";
    char text[33];
    rt_size count = 0;
    do {
        text[32 - count++] = digits[n & ((1u << bits) - 1u)];
        n >>= bits;
    } while (n);
    return rt_str_from(text + 33 - count, count);
}

ZIVA32_ENTRY char* __ziva32_str_hex(int n) { return rt_radix_text((rt_u32)n, 4); }
ZIVA32_ENTRY char* __ziva32_str_bin(int n) { return rt_radix_text((rt_u32)n, 1); }
ZIVA32_ENTRY char* __ziva32_str_oct(int n) { return rt_radix_text((rt_u32)n, 3); }

ZIVA32_ENTRY char* __ziva32_str_string(int n, int c) {
    char* s = rt_str_new(n > 0 ? (rt_size)n : 0);
    if (s && n > 0)
        rt_memset(s, c, (rt_size)n);
    return s;
}

ZIVA32_ENTRY char* __ziva32_str_space(int n) { return __ziva32_str_string(n, ' '); }
