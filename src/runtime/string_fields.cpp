// Fields of a string: PARSE$, PARSECOUNT, PARSE into an array and FIELD$. With a set of
// delimiters every byte of the set ends a field (so "a,,b" has the three fields "a", "", "b",
// and the count agrees with what extraction reaches); without one the comma-separated rules
// apply, where a quoted part may hold commas.
#include "runtime.h"

int rt_char_in_set(char c, const char* set);

int ziva32_count_any_fields(const char* s, const char* delims) {
    if (rt_strlen(s) == 0)
        return 0;
    int count = 1;
    if (rt_strlen(delims))
        for (; *s; ++s)
            count += rt_char_in_set(*s, delims);
    return count;
}

char* ziva32_get_any_field(const char* s, const char* delims, int n) {
    if (rt_strlen(s) == 0 || n <= 0)
        return rt_str_new(0);
    if (rt_strlen(delims) == 0)
        return rt_str_dup(s);
    const char* start = s;
    for (int field = 1;; ++s) {
        if (*s && !rt_char_in_set(*s, delims))
            continue;
        if (field == n)
            return rt_str_from(start, (rt_size)(s - start));
        if (!*s)
            return rt_str_new(0);
        ++field;
        start = s + 1;
    }
}

int ziva32_count_csv_fields(const char* s) {
    if (rt_strlen(s) == 0)
        return 0;
    int count = 1, quoted = 0;
    for (; *s; ++s) {
        if (*s == '"')
            quoted = !quoted;
        else if (*s == ',' && !quoted)
            ++count;
    }
    return count;
}

static int rt_is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

// An unquoted field without its leading blanks and tabs and its trailing blanks, tabs, CR and LF.
static char* rt_trimmed_field(const char* begin, const char* end) {
    while (begin < end && rt_is_blank_or_tab(*begin))
        ++begin;
    while (end > begin && (rt_is_blank_or_tab(end[-1]) || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    return rt_str_from(begin, (rt_size)(end - begin));
}

// A quote opens a quoted part unless it directly follows another quote; the next quote closes
// it. Bytes after a closing quote do not belong to a quoted field's content.
char* ziva32_get_csv_field(const char* s, int n) {
    if (rt_strlen(s) == 0 || n <= 0)
        return rt_str_new(0);
    int field = 1, in_quotes = 0, quoted = 0;
    const char* start = s;
    const char* content = s;
    const char* content_end = s;
    for (const char* p = s;; ++p) {
        if (*p == '"') {
            if (in_quotes) {
                in_quotes = 0;
                content_end = p;
            } else if (p == s || p[-1] != '"') {
                in_quotes = quoted = 1;
                content = p + 1;
            }
            continue;
        }
        if (!*p && in_quotes)
            return rt_str_new(0);  // a quoted part never closed
        if (in_quotes || (*p && *p != ','))
            continue;
        if (field == n)
            return quoted ? rt_str_from(content, (rt_size)(content_end - content)) : rt_trimmed_field(start, p);
        if (!*p)
            return rt_str_new(0);
        ++field;
        quoted = 0;
        start = p + 1;
    }
}

ZIVA32_ENTRY int __ziva32_str_parsecount(const char* s, const char* delims) {
    if (rt_strlen(s) == 0)
        return 0;
    return rt_strlen(delims) ? ziva32_count_any_fields(s, delims) : ziva32_count_csv_fields(s);
}

ZIVA32_ENTRY char* __ziva32_str_parsestr(const char* s, int n, const char* delims) {
    if (rt_strlen(s) == 0 || n == 0)
        return rt_str_new(0);
    int count = __ziva32_str_parsecount(s, delims);
    if (n < 0)
        n = n + count + 1;
    if (n < 1 || n > count)
        return rt_str_new(0);
    return rt_strlen(delims) ? ziva32_get_any_field(s, delims, n) : ziva32_get_csv_field(s, n);
}

// Fills the array's elements, first to last, with the fields; elements past the last field
// become "". Every element owns its string, so the strings they held before are freed. The
// bounds come from the array's header (all its elements stay in use, so that REDIM PRESERVE
// keeps them); the result is the number of fields stored.
ZIVA32_ENTRY int __ziva32_str_parse_array(const char* s, const char* delims, char** array) {
    if (!array)
        return 0;
    rt_i32* header = (rt_i32*)array - 4;
    rt_i64 elements = (rt_i64)header[2] - header[1] + 1;
    if (elements <= 0)
        return 0;
    rt_i64 count = __ziva32_str_parsecount(s, delims);
    rt_i64 stored = count < elements ? count : elements;
    for (rt_i64 i = 0; i < elements; ++i) {
        char* field = i < stored ? __ziva32_str_parsestr(s, (int)(i + 1), delims) : 0;
        rt_free(array[i]);
        array[i] = field;
    }
    return (int)stored;
}

ZIVA32_ENTRY char* __ziva32_str_parse_str(const char* s, int n, const char* delims) {
    return __ziva32_str_parsestr(s, n, delims);
}
ZIVA32_ENTRY int __ziva32_str_parse_count(const char* s, const char* delims) {
    return __ziva32_str_parsecount(s, delims);
}
ZIVA32_ENTRY int __ziva32_str_parse_stmt(const char* s, const char* delims, char** array) {
    return __ziva32_str_parse_array(s, delims, array);
}

ZIVA32_ENTRY char* __ziva32_str_field(const char* s, const char* delims, int n) {
    if (!s || !delims || n <= 0)
        return rt_str_new(0);
    const char* start = s;
    int field = 0;
    for (const char* p = s;; ++p) {
        if (*p && !rt_char_in_set(*p, delims))
            continue;
        if (p > start && ++field == n)
            return rt_str_from(start, (rt_size)(p - start));
        if (!*p)
            break;
        start = p + 1;
    }
    // A string without any non-empty field has the empty text at its end as field 1.
    return rt_str_new(0);
}
