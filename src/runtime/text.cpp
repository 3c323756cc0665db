// NUL-terminated byte-string primitives. A null string counts as the empty string.
#include "runtime.h"

rt_size rt_strlen(const char* s) {
    rt_size n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}

// A null string sorts before every non-null one, even "". Bytes compare as unsigned, and a prefix
// sorts first: "a" against "ab" returns 0 - 'b'.
int rt_strcmp(const char* a, const char* b) {
    if (!a && !b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    const rt_u8* x = (const rt_u8*)a;
    const rt_u8* y = (const rt_u8*)b;
    while (*x && *x == *y)
        ++x, ++y;
    return (int)*x - (int)*y;
}

// A null or empty needle returns hay itself, a match at offset 0. A mismatch at hay's terminator
// ends the inner loop, so no byte past the end of hay is read.
const char* rt_strstr(const char* hay, const char* needle) {
    if (!hay || !needle || !*needle)
        return hay;
    for (const char* start = hay; *start; ++start) {
        rt_size i = 0;
        while (needle[i] && start[i] == needle[i])
            ++i;
        if (!needle[i])
            return start;
    }
    return 0;
}

int rt_isdigit(int c) { return c >= '0' && c <= '9'; }
// Only tab, LF, CR and space count as space.
int rt_isspace(int c) { return c == 9 || c == 10 || c == 13 || c == 32; }
// Changes ASCII letters only; every other byte passes through unchanged.
int rt_toupper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
int rt_tolower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

int rt_atoi(const char* s) {
    if (!s)
        return 0;
    // Only spaces are skipped, and only a leading '-' is taken. Digits stop at the first other
    // byte: "  -12x" gives -12.
    while (*s == ' ')
        ++s;
    int negative = 0;
    if (*s == '-') {
        negative = 1;
        ++s;
    }
    rt_u32 value = 0;  // unsigned, so that overflow wraps around instead of being undefined
    while (rt_isdigit(*s))
        value = value * 10u + (rt_u32)(*s++ - '0');
    return (int)(negative ? 0u - value : value);
}

char* rt_str_new(rt_size length) {
    // Only the terminator is set; the caller fills the length bytes before it.
    char* s = (char*)rt_malloc(length + 1);
    if (s)
        s[length] = 0;
    return s;
}

char* rt_str_from(const char* s, rt_size length) {
    char* copy = rt_str_new(length);
    // With length 0, s is never read, so it may be null.
    if (copy && length)
        rt_memcpy(copy, s, length);
    return copy;
}

char* rt_str_dup(const char* s) { return rt_str_from(s, rt_strlen(s)); }

rt_size rt_format_decimal(rt_i32 n, char* buffer) {
    // The magnitude as unsigned, so that -2147483648 needs no special case.
    rt_u32 magnitude = n < 0 ? 0u - (rt_u32)n : (rt_u32)n;
    // Ten digits hold any 32-bit magnitude. The buffer needs room for a sign, ten digits and the
    // terminator, 12 bytes in all.
    char digits[10];
    rt_size count = 0;
    do {
        digits[count++] = (char)('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude);
    rt_size length = 0;
    if (n < 0)
        buffer[length++] = '-';
    // The digits were collected lowest first and are copied out reversed: -305 collects "503" and
    // writes "-305", returning 4.
    while (count)
        buffer[length++] = digits[--count];
    buffer[length] = 0;
    return length;
}
