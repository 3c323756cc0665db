// ARRAY SORT, SCAN, INSERT and DELETE, and ARRAYATTR. Each works on the array's data pointer and
// honours the bounds in its header: a start index names an element by its own index (from the
// lower bound), and one outside the bounds, or an array without elements, is error 9 like any
// other access out of range. Elements are 32-bit numbers, strings (4-byte pointers the array
// owns, null meaning "") or records of any size compared byte by byte; the header gives the size.
#include "runtime.h"

#define RT_ERR_SUBSCRIPT 9

// How ARRAY SORT compares two elements.
enum { RT_SORT_NUMBERS = 0, RT_SORT_STRINGS = 1, RT_SORT_BYTES = 2 };

struct rt_array_range {
    char* first;  // the element at the start index
    rt_i32 count;  // elements from there to the upper bound
    rt_i32 lower;
};

// The elements from index start to the upper bound; 0 after raising error 9.
static int rt_array_from(void* data, rt_i32 start, rt_array_range* out) {
    if (!data) {
        __ziva32_error(RT_ERR_SUBSCRIPT);
        return 0;
    }
    const rt_array_header* header = rt_array_header_of(data);
    if (start < header->lower || start > header->upper || header->descriptor <= 0) {
        __ziva32_error(RT_ERR_SUBSCRIPT);
        return 0;
    }
    out->first = (char*)data + (rt_i64)(start - header->lower) * header->descriptor;
    out->count = header->upper - start + 1;
    out->lower = header->lower;
    return 1;
}

static const char* rt_text_or_empty(const char* s) { return s ? s : ""; }

static int rt_array_compare(const char* a, const char* b, rt_i32 size, int kind) {
    if (kind == RT_SORT_STRINGS)
        return rt_strcmp(rt_text_or_empty(*(char* const*)a), rt_text_or_empty(*(char* const*)b));
    if (kind == RT_SORT_NUMBERS && size == 4) {
        rt_i32 x = *(const rt_i32*)a, y = *(const rt_i32*)b;
        return x < y ? -1 : x > y;
    }
    for (rt_i32 i = 0; i < size; ++i)
        if (a[i] != b[i])
            return (rt_u8)a[i] < (rt_u8)b[i] ? -1 : 1;
    return 0;
}

static void rt_array_swap(char* a, char* b, rt_i32 size) {
    for (rt_i32 i = 0; i < size; ++i) {
        char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

struct rt_sorter {
    char* base;
    rt_i32 size;
    int kind;
    int sign;  // 1 ascending, -1 descending
};

static int rt_sorter_less(const rt_sorter* s, rt_i32 i, rt_i32 j) {
    return s->sign * rt_array_compare(s->base + (rt_i64)i * s->size, s->base + (rt_i64)j * s->size, s->size, s->kind) < 0;
}

static void rt_sorter_sift(const rt_sorter* s, rt_i32 root, rt_i32 end) {
    for (;;) {
        rt_i32 child = 2 * root + 1;
        if (child >= end)
            return;
        if (child + 1 < end && rt_sorter_less(s, child, child + 1))
            ++child;
        if (!rt_sorter_less(s, root, child))
            return;
        rt_array_swap(s->base + (rt_i64)root * s->size, s->base + (rt_i64)child * s->size, s->size);
        root = child;
    }
}

// ARRAY SORT a(start) [, DESCEND]: the elements from start to the upper bound, in place, in
// n log n steps (heap sort). kind: 0 signed numbers, 1 strings by their bytes, 2 records by
// their bytes.
ZIVA32_ENTRY int __ziva32_array_sort(void* data, int kind, int start, int descending) {
    rt_array_range range;
    if (!rt_array_from(data, start, &range))
        return 0;
    rt_sorter s = {range.first, rt_array_header_of(data)->descriptor, kind, descending ? -1 : 1};
    for (rt_i32 i = range.count / 2 - 1; i >= 0; --i)
        rt_sorter_sift(&s, i, range.count);
    for (rt_i32 end = range.count - 1; end > 0; --end) {
        rt_array_swap(s.base, s.base + (rt_i64)end * s.size, s.size);
        rt_sorter_sift(&s, 0, end);
    }
    return range.count;
}

// The number a numeric or record element stands for: the element for 4 bytes, else the
// little-endian value of its first bytes (at most four).
static rt_i32 rt_element_number(const char* element, rt_i32 size) {
    if (size == 4)
        return *(const rt_i32*)element;
    rt_u32 value = 0;
    for (rt_i32 i = (size < 4 ? size : 4) - 1; i >= 0; --i)
        value = value << 8 | (rt_u8)element[i];
    return (rt_i32)value;
}

// ARRAY SCAN a(start), value: the index of the first element from start on that equals value,
// or 0 when none does.
ZIVA32_ENTRY int __ziva32_array_scan(void* data, int start, int value) {
    rt_array_range range;
    if (!rt_array_from(data, start, &range))
        return 0;
    rt_i32 size = rt_array_header_of(data)->descriptor;
    for (rt_i32 i = 0; i < range.count; ++i)
        if (rt_element_number(range.first + (rt_i64)i * size, size) == value)
            return start + i;
    return 0;
}

ZIVA32_ENTRY int __ziva32_array_scan_str(char** data, int start, const char* text) {
    rt_array_range range;
    if (!rt_array_from(data, start, &range))
        return 0;
    char** elements = (char**)range.first;
    for (rt_i32 i = 0; i < range.count; ++i)
        if (rt_strcmp(rt_text_or_empty(elements[i]), rt_text_or_empty(text)) == 0)
            return start + i;
    return 0;
}

// Moves the elements of the range one place up (toward the upper bound); the last one is
// overwritten.
static void rt_array_shift_up(const rt_array_range* range, rt_i32 size) {
    for (rt_i32 i = range->count - 1; i > 0; --i)
        rt_memcpy(range->first + (rt_i64)i * size, range->first + (rt_i64)(i - 1) * size, (rt_size)size);
}

// Moves the elements after the first of the range one place down; the last one is cleared.
static void rt_array_shift_down(const rt_array_range* range, rt_i32 size) {
    for (rt_i32 i = 0; i + 1 < range->count; ++i)
        rt_memcpy(range->first + (rt_i64)i * size, range->first + (rt_i64)(i + 1) * size, (rt_size)size);
    rt_memset(range->first + (rt_i64)(range->count - 1) * size, 0, (rt_size)size);
}

// ARRAY INSERT a(index), value: the elements from index on move up one place (the last one is
// dropped, the array keeps its bounds) and value goes to a(index); a record takes the value's
// low bytes (at most four) and zeros after them. Returns value.
ZIVA32_ENTRY int __ziva32_array_insert(void* data, int index, int value) {
    rt_array_range range;
    if (!rt_array_from(data, index, &range))
        return 0;
    rt_i32 size = rt_array_header_of(data)->descriptor;
    rt_array_shift_up(&range, size);
    rt_memset(range.first, 0, (rt_size)size);
    rt_u32 bits = (rt_u32)value;
    for (rt_i32 i = 0; i < size && i < 4; ++i, bits >>= 8)
        range.first[i] = (char)(bits & 0xFFu);
    return value;
}

// The same for a string array: the dropped last string is freed, a(index) gets its own copy.
ZIVA32_ENTRY int __ziva32_array_insert_str(char** data, int index, const char* text) {
    rt_array_range range;
    if (!rt_array_from(data, index, &range))
        return 0;
    char** elements = (char**)range.first;
    char* copy = text && *text ? rt_str_dup(text) : 0;
    rt_free(elements[range.count - 1]);
    rt_array_shift_up(&range, (rt_i32)sizeof(char*));
    elements[0] = copy;
    return 0;
}

// ARRAY DELETE a(index): a(index) is removed, the elements after it move down one place and the
// last becomes 0 (or zero bytes).
ZIVA32_ENTRY int __ziva32_array_delete(void* data, int index) {
    rt_array_range range;
    if (!rt_array_from(data, index, &range))
        return 0;
    rt_array_shift_down(&range, rt_array_header_of(data)->descriptor);
    return 0;
}

// The same for a string array: the removed string is freed and the last element becomes "".
ZIVA32_ENTRY int __ziva32_array_delete_str(char** data, int index) {
    rt_array_range range;
    if (!rt_array_from(data, index, &range))
        return 0;
    rt_free(*(char**)range.first);
    rt_array_shift_down(&range, (rt_i32)sizeof(char*));
    return 0;
}

// ARRAYATTR(a(), kind): 0 the lower bound, 1 the upper bound, 2 the element size, 3 the number
// of elements; 0 for any other kind and for an array without elements.
ZIVA32_ENTRY int __ziva32_arrayattr(void* data, int kind) {
    if (!data)
        return 0;
    const rt_array_header* header = rt_array_header_of(data);
    switch (kind) {
    case 0: return header->lower;
    case 1: return header->upper;
    case 2: return header->descriptor;
    case 3: return header->in_use;
    default: return 0;
    }
}
