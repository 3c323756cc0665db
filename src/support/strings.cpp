/*
 * Implements the views, owned strings and builders declared in strings.h. Owned strings and
 * builders share one layout, so the same two helpers allocate and grow both, and each allocation
 * keeps one byte past capacity for the NUL terminator. Appending doubles a builder's capacity to
 * keep long runs of appends cheap. Building copies the text into an owned string, while handing
 * over moves the allocation without copying. The two number formatters write digits without printf
 * and add no terminator.
 */
#include "support/strings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/memory.h"

// A null text gives a view with null data and length 0, which the view functions here treat as
// empty.
zrv_status zrv_string_view_from_cstr(zrv_string_view* view, const char* text) {
    if (view == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    view->data = text;
    view->length = text == nullptr ? 0 : std::strlen(text);
    return ZRV_STATUS_OK;
}

// Identifiers and keywords are ASCII, so case folding touches only A-Z; other bytes must
// match exactly.
static char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Two empty views are equal whatever their data pointers, so a null view equals a zero-length one;
// a null pointer with a non-zero length never matches.
bool zrv_string_view_equals(zrv_string_view a, zrv_string_view b) {
    if (a.length != b.length)
        return false;
    if (a.length == 0)
        return true;
    if (a.data == nullptr || b.data == nullptr)
        return false;
    return std::memcmp(a.data, b.data, a.length) == 0;
}

// FNV-1a over the bytes with A-Z folded to lower case, so "Foo" and "FOO" hash alike; the final
// shift and xor mixes the high bits into the low ones.
uint32_t zrv_string_view_ihash(zrv_string_view text) {
    uint32_t hash = 2166136261u;
    for (uint64_t i = 0; i < text.length; ++i)
        hash = (hash ^ static_cast<unsigned char>(ascii_lower(text.data[i]))) * 16777619u;
    return hash ^ (hash >> 15);
}

// Shared by owned strings and builders, which have the same layout.
static zrv_status text_init(char** data, uint64_t* length, uint64_t* capacity, uint64_t wanted) {
    *data = nullptr;
    *length = 0;
    *capacity = 0;
    // Zero capacity allocates nothing: data stays null until the first grow.
    if (wanted == 0)
        return ZRV_STATUS_OK;
    // The +1 for the terminator below must not wrap size_t.
    if (wanted >= SIZE_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // calloc zeroes the block, so the text is already NUL-terminated at length 0.
    char* storage = static_cast<char*>(std::calloc(static_cast<size_t>(wanted) + 1, 1));
    if (storage == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    *data = storage;
    *capacity = wanted;
    return ZRV_STATUS_OK;
}

// Grows the storage to exactly `wanted` text bytes (plus the terminator); the text is kept.
static zrv_status text_grow(char** data, uint64_t* capacity, uint64_t wanted) {
    if (wanted >= SIZE_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // On failure realloc leaves the old block in place, and the capacity is not changed.
    char* grown = static_cast<char*>(std::realloc(*data, static_cast<size_t>(wanted) + 1));
    if (grown == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    *data = grown;
    *capacity = wanted;
    return ZRV_STATUS_OK;
}

zrv_status zrv_owned_string_init(zrv_owned_string* string, uint64_t capacity) {
    if (string == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return text_init(&string->data, &string->length, &string->capacity, capacity);
}

zrv_status zrv_owned_string_assign(zrv_owned_string* string, zrv_string_view view) {
    // A null view is allowed only when it is empty, and assigning it empties the string.
    if (string == nullptr || (view.data == nullptr && view.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (string->capacity < view.length)
        ZRV_TRY(text_grow(&string->data, &string->capacity, view.length));
    if (view.length != 0)
        std::memmove(string->data, view.data, static_cast<size_t>(view.length));
    // A string that never allocated (capacity 0, empty view) keeps null data, so there is no byte
    // to terminate.
    if (string->data != nullptr)
        string->data[view.length] = '\0';
    string->length = view.length;
    return ZRV_STATUS_OK;
}

void zrv_owned_string_release(zrv_owned_string* string) {
    if (string == nullptr)
        return;
    // The struct is zeroed after freeing, so a second release frees null and does nothing.
    std::free(string->data);
    *string = zrv_owned_string{};
}

zrv_status zrv_string_builder_init(zrv_string_builder* builder, uint64_t capacity) {
    if (builder == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return text_init(&builder->data, &builder->length, &builder->capacity, capacity);
}

zrv_status zrv_string_builder_append(zrv_string_builder* builder, zrv_string_view view) {
    if (builder == nullptr || (view.data == nullptr && view.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (view.length == 0)
        return ZRV_STATUS_OK;
    // Checked before adding, so neither the sum nor the +1 for the terminator can pass SIZE_MAX.
    if (view.length >= SIZE_MAX - builder->length)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    uint64_t new_length = builder->length + view.length;
    if (new_length > builder->capacity || builder->data == nullptr) {
        // Doubling keeps a long run of appends linear instead of one reallocation each.
        uint64_t doubled = builder->capacity <= SIZE_MAX / 4 ? builder->capacity * 2 : new_length;
        // Example: capacity 10 holding 8 bytes, appending 5 gives new_length 13, and the doubled
        // 20 is used because it is larger. From capacity 0 the doubled value is 0, so the exact
        // new length is used.
        ZRV_TRY(text_grow(&builder->data, &builder->capacity, doubled > new_length ? doubled : new_length));
    }
    zrv_prefault_ahead(builder->data, static_cast<size_t>(builder->capacity) + 1, static_cast<size_t>(builder->length),
                       static_cast<size_t>(new_length));
    std::memmove(builder->data + builder->length, view.data, static_cast<size_t>(view.length));
    builder->length = new_length;
    // The terminator goes at the new length, in the one spare byte past capacity.
    builder->data[new_length] = '\0';
    return ZRV_STATUS_OK;
}

zrv_status zrv_string_builder_append_cstr(zrv_string_builder* builder, const char* text) {
    return zrv_string_builder_append(builder, zrv_sv(text));
}

zrv_status zrv_string_builder_appendf(zrv_string_builder* builder, const char* format, ...) {
    if (builder == nullptr || format == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    char small[256];
    va_list args;
    va_start(args, format);
    // The first pass formats into a 256-byte stack buffer; vsnprintf returns the full length it
    // needed even when that did not fit.
    int written = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (written < 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Example: 40 characters fit and are appended from the stack, but 300 do not, so a 301-byte
    // heap buffer is formatted into.
    if (static_cast<size_t>(written) < sizeof small)
        return zrv_string_builder_append(builder, zrv_sv(small, static_cast<uint64_t>(written)));
    char* large = static_cast<char*>(std::malloc(static_cast<size_t>(written) + 1));
    if (large == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    // The first va_list was used up, so the arguments are started again for the second pass.
    va_start(args, format);
    std::vsnprintf(large, static_cast<size_t>(written) + 1, format, args);
    va_end(args);
    zrv_status status = zrv_string_builder_append(builder, zrv_sv(large, static_cast<uint64_t>(written)));
    std::free(large);
    return status;
}

zrv_status zrv_string_builder_build(const zrv_string_builder* builder, zrv_owned_string* out) {
    if (builder == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_string_view text{};
    // A builder that never allocated builds an empty string.
    if (builder->data != nullptr)
        text = zrv_string_view{builder->data, std::strlen(builder->data)};
    return zrv_owned_string_assign(out, text);
}

void zrv_string_builder_hand_over(zrv_string_builder* builder, zrv_owned_string* out) {
    // The old text of out is freed first, and the builder is then zeroed so that releasing it
    // later cannot free the moved text.
    zrv_owned_string_release(out);
    out->data = builder->data;
    out->length = builder->length;
    out->capacity = builder->capacity;
    *builder = zrv_string_builder{};
}

void zrv_string_builder_release(zrv_string_builder* builder) {
    if (builder == nullptr)
        return;
    std::free(builder->data);
    *builder = zrv_string_builder{};
}

size_t zrv_format_decimal(char* out, uint32_t value) {
    // Ten digits hold the largest uint32_t, 4294967295.
    char reversed[10];
    size_t count = 0;
    // A do-while loop, so 0 still writes "0". Example: 407 fills reversed with "704", then out
    // gets "407" and 3 is returned.
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
}

size_t zrv_format_hex8(char* out, uint32_t value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    // Nibbles are taken from the most significant down, so 0x1A gives "0000001A".
    for (size_t i = 0; i < 8; ++i)
        out[i] = kDigits[(value >> (28 - 4 * i)) & 0xF];
    return 8;
}
