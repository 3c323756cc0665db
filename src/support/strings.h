// String views, heap-owned strings and string builders.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/status.h"

// Marks a printf-style function so the compiler checks its calls. On MinGW the plain "printf"
// archetype means the system library's dialect (no %zu); the tools use the C99 one everywhere.
#if defined(__MINGW32__)
#define ZRV_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#elif defined(__GNUC__)
#define ZRV_PRINTF_FORMAT(format_index, first_argument) __attribute__((format(printf, format_index, first_argument)))
#else
#define ZRV_PRINTF_FORMAT(format_index, first_argument)
#endif

// Pointer and length; owns nothing and is not NUL-terminated in general.
struct zrv_string_view {
    const char* data;
    uint64_t length;
};

// Heap text, NUL-terminated at length whenever data is non-null.
// capacity counts text bytes; the allocation is one byte more.
struct zrv_owned_string {
    char* data;
    uint64_t length;
    uint64_t capacity;
};

// Takes a piece of a long text as it is made (a dump written to its file as it goes).
using zrv_text_sink = zrv_status (*)(void* context, zrv_string_view piece);

// Same layout and invariants as zrv_owned_string, used while text is assembled.
struct zrv_string_builder {
    char* data;
    uint64_t length;
    uint64_t capacity;
};

zrv_status zrv_string_view_from_cstr(zrv_string_view* view, const char* text);
bool zrv_string_view_equals(zrv_string_view a, zrv_string_view b);
// The same without regard to ASCII case (identifiers and keywords are ASCII; other bytes must
// match exactly). Inline, with the common case of equal bytes first: every name lookup of
// analysis and lowering ends in one.
inline bool zrv_string_view_iequals(zrv_string_view a, zrv_string_view b) {
    if (a.length != b.length)
        return false;
    if (a.length == 0)
        return true;
    if (a.data == nullptr || b.data == nullptr)
        return false;
    for (uint64_t i = 0; i < a.length; ++i) {
        unsigned char x = static_cast<unsigned char>(a.data[i]), y = static_cast<unsigned char>(b.data[i]);
        if (x == y)
            continue;
        // Bytes that differ match only as the two cases of one letter.
        unsigned char lower = static_cast<unsigned char>(x | 0x20);
        if (lower != (y | 0x20) || lower < 'a' || lower > 'z')
            return false;
    }
    return true;
}
// A hash of the text that folds case as zrv_string_view_iequals does: texts equal without regard
// to case hash alike.
uint32_t zrv_string_view_ihash(zrv_string_view text);

zrv_status zrv_owned_string_init(zrv_owned_string* string, uint64_t capacity);
zrv_status zrv_owned_string_assign(zrv_owned_string* string, zrv_string_view view);
void zrv_owned_string_release(zrv_owned_string* string);

zrv_status zrv_string_builder_init(zrv_string_builder* builder, uint64_t capacity);
zrv_status zrv_string_builder_append(zrv_string_builder* builder, zrv_string_view view);
zrv_status zrv_string_builder_append_cstr(zrv_string_builder* builder, const char* text);
zrv_status zrv_string_builder_build(const zrv_string_builder* builder, zrv_owned_string* out);
void zrv_string_builder_release(zrv_string_builder* builder);
// Moves the builder's text into out (whose old text is released) without copying it; the builder
// is left empty. The length counts, not a NUL: the text may hold NUL bytes.
void zrv_string_builder_hand_over(zrv_string_builder* builder, zrv_owned_string* out);

// printf-style append; the formatted text is appended exactly.
zrv_status zrv_string_builder_appendf(zrv_string_builder* builder, const char* format, ...)
    ZRV_PRINTF_FORMAT(2, 3)
    ;

// Number text for generated names, without the cost of printf (a large program makes hundreds of
// thousands of them). Both write no NUL and return the characters written.
size_t zrv_format_decimal(char* out, uint32_t value);  // at most 10 characters
size_t zrv_format_hex8(char* out, uint32_t value);     // always 8, upper case

// View helpers.
inline zrv_string_view zrv_sv(const char* text) {
    zrv_string_view view{};
    zrv_string_view_from_cstr(&view, text);
    return view;
}
inline zrv_string_view zrv_sv(const char* data, uint64_t length) { return zrv_string_view{data, length}; }
inline zrv_string_view zrv_sv(const zrv_owned_string& string) {
    return zrv_string_view{string.data, string.length};
}
inline zrv_string_view zrv_sv(const zrv_string_builder& builder) {
    return zrv_string_view{builder.data, builder.length};
}
