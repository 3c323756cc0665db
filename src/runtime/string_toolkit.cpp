// The string toolkit: counting, replacing, removing and picking bytes, the three-part join, the
// split counter and the length-prefixed POKE$/PEEK$ pair. Results are new heap strings the
// caller owns; a null argument reads as "". Comparisons are byte comparisons.
#include "runtime.h"

// Returns 1 when c equals some byte of set. The loop stops at the terminator, so a NUL c never
// matches, and a null set matches nothing.
int rt_char_in_set(char c, const char* set) {
    if (!set)
        return 0;
    for (; *set; ++set)
        if (*set == c)
            return 1;
    return 0;
}

// Occurrences of sub, left to right, each search resuming behind the previous match.
static rt_size rt_count_matches(const char* s, const char* sub) {
    rt_size count = 0, step = rt_strlen(sub);
    // An empty sub would match at every position without moving on, so it counts as no match at
    // all.
    if (!s || step == 0)
        return 0;
    // Each search resumes at found + step, so matches never overlap: "aaaa" searched for "aa"
    // counts 2, not 3.
    for (const char* found = rt_strstr(s, sub); found; found = rt_strstr(found + step, sub))
        ++count;
    return count;
}

ZIVA32_ENTRY int __ziva32_str_tally(const char* s, const char* sub) { return (int)rt_count_matches(s, sub); }

ZIVA32_ENTRY char* __ziva32_str_replace(const char* s, const char* find, const char* repl) {
    rt_size find_length = rt_strlen(find);
    if (find_length == 0 || !repl)
        return rt_str_dup(s);
    rt_size repl_length = rt_strlen(repl), matches = rt_count_matches(s, find);
    // The size comes from the same non-overlapping count that the copy loop repeats, so exactly
    // length bytes get written. For "aXbX" with find "X" and repl "yy" there are 2 matches, so 4 -
    // 2 + 4 = 6 bytes, giving "ayybyy".
    rt_size length = rt_strlen(s) - matches * find_length + matches * repl_length;
    char* result = rt_str_new(length);
    if (!result)
        return 0;
    char* out = result;
    // A null s has length 0 and no matches, so reading it as "" yields an empty result.
    const char* rest = s ? s : "";
    for (const char* found = rt_strstr(rest, find); found; found = rt_strstr(rest, find)) {
        rt_memcpy(out, rest, (rt_size)(found - rest));
        out += found - rest;
        rt_memcpy(out, repl, repl_length);
        out += repl_length;
        rest = found + find_length;
    }
    // Copies the tail after the last match. rt_str_new has already placed the terminator.
    rt_memcpy(out, rest, rt_strlen(rest));
    return result;
}

ZIVA32_ENTRY char* __ziva32_str_reverse(const char* s) {
    // A null s has length 0, so the loop never reads it.
    rt_size length = rt_strlen(s);
    char* result = rt_str_new(length);
    if (result)
        for (rt_size i = 0; i < length; ++i)
            result[i] = s[length - 1 - i];
    return result;
}

ZIVA32_ENTRY char* __ziva32_str_join(const char* a, const char* b, const char* c) {
    rt_size la = rt_strlen(a), lb = rt_strlen(b), lc = rt_strlen(c);
    char* result = rt_str_new(la + lb + lc);
    if (result) {
        // The result is a, then c, then b, so c sits between the other two: join("x", "y", ",")
        // gives "x,y".
        rt_memcpy(result, a, la);
        rt_memcpy(result + la, c, lc);
        rt_memcpy(result + la + lc, b, lb);
    }
    return result;
}

ZIVA32_ENTRY int __ziva32_str_split_count(const char* s, const char* sep) {
    // A null or empty string has no fields. Otherwise the count is separators plus one: "a,b,,c"
    // with "," gives 4. An empty sep counts no matches, so any nonempty string is one field.
    if (rt_strlen(s) == 0)
        return 0;
    return (int)rt_count_matches(s, sep) + 1;
}

ZIVA32_ENTRY char* __ziva32_str_remove(const char* s, const char* sub) {
    // Only the first match is cut out. A null s finds nothing and yields "".
    const char* found = rt_strlen(sub) ? rt_strstr(s, sub) : 0;
    if (!found)
        return rt_str_dup(s);
    rt_size before = (rt_size)(found - s), skip = rt_strlen(sub), after = rt_strlen(found + skip);
    char* result = rt_str_new(before + after);
    if (result) {
        rt_memcpy(result, s, before);
        rt_memcpy(result + before, found + skip, after);
    }
    return result;
}

ZIVA32_ENTRY char* __ziva32_str_remain(const char* s, const char* sub) {
    const char* found = rt_strlen(sub) ? rt_strstr(s, sub) : 0;
    // Returns the text after the first match: "key=val" with "=" gives "val". When there is no
    // match or sub is empty, rt_str_dup of null yields "".
    return rt_str_dup(found ? found + rt_strlen(sub) : 0);
}

ZIVA32_ENTRY int __ziva32_str_verify(const char* s, const char* set) {
    if (!s || rt_strlen(set) == 0)
        return 1;
    // Returns the 1-based position of the first byte outside set, or 0 when every byte is in it:
    // "12a" checked against "0123456789" gives 3.
    for (rt_size i = 0; s[i]; ++i)
        if (!rt_char_in_set(s[i], set))
            return (int)i + 1;
    return 0;
}

ZIVA32_ENTRY char* __ziva32_str_extract(const char* s, const char* set) {
    rt_size length = rt_strlen(s), kept = 0;
    // The buffer is sized for the whole input. The terminator written after the loop cuts it down
    // to the bytes kept.
    char* result = rt_str_new(length);
    if (result && rt_strlen(set))
        for (rt_size i = 0; i < length; ++i)
            if (rt_char_in_set(s[i], set))
                result[kept++] = s[i];
    if (result)
        result[kept] = 0;
    return result;
}

ZIVA32_ENTRY void __ziva32_pokestr(void* address, const char* s) {
    if (!address || !s)
        return;
    // The length goes first as 4 bytes in host byte order, then the bytes follow without a
    // terminator, so the target needs strlen + 4 bytes. A null s writes nothing, not even a zero
    // length.
    rt_u32 length = (rt_u32)rt_strlen(s);
    rt_memcpy(address, &length, 4);
    rt_memcpy((char*)address + 4, s, length);
}

ZIVA32_ENTRY char* __ziva32_str_peekstr(const void* address, int max) {
    if (!address || max <= 0)
        return rt_str_new(0);
    rt_i32 length = 0;
    // Copied bytewise, so the address needs no alignment.
    rt_memcpy(&length, address, 4);
    if (length <= 0)
        return rt_str_new(0);
    // max caps the copy, whatever length is stored at the address.
    if (length > max)
        length = max;
    return rt_str_from((const char*)address + 4, (rt_size)length);
}
