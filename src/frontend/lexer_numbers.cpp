// Values of numbers: decimal numbers and prefixed integers (&H, &O, &Q, &B, '&' followed by an
// octal digit), decoded from their text.
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "frontend/lexer_internal.h"

bool zrv_lexer_is_digit_for_base(int c, uint32_t base) {
    if (c < 0)
        return false;
    if (base == 16)
        return zrv_lexer_is_digit(c) || (zrv_lexer_ascii_upper(c) >= 'A' && zrv_lexer_ascii_upper(c) <= 'F');
    return c >= '0' && c < '0' + static_cast<int>(base);
}

uint32_t zrv_lexer_digit_value(int c) {
    return zrv_lexer_is_digit(c) ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>(zrv_lexer_ascii_upper(c) - 'A' + 10);
}

uint64_t zrv_lexer_parse_integer_value(zrv_string_view digits, uint32_t base) {
    uint64_t value = 0;
    for (uint64_t i = 0; i < digits.length; ++i) {
        int c = static_cast<unsigned char>(digits.data[i]);
        if (c == '_')
            continue;
        uint64_t digit = zrv_lexer_digit_value(c);
        if (value > (UINT64_MAX - digit) / base)
            return UINT64_MAX;  // saturate: all ones
        value = value * base + digit;
    }
    return value;
}

namespace {

constexpr size_t kLocalRealText = 255;

// The text as the C library reads it: no separators, 'D' exponents as 'e', a leading '0' before
// a bare '.'.
size_t clean_real_text(zrv_string_view text, char* out) {
    size_t length = 0;
    if (text.length != 0 && text.data[0] == '.')
        out[length++] = '0';
    for (uint64_t i = 0; i < text.length; ++i) {
        char c = text.data[i];
        if (c == '_')
            continue;
        out[length++] = (c == 'D' || c == 'd') ? 'e' : c;
    }
    out[length] = '\0';
    return length;
}

zrv_status convert_clean_text(const char* text, size_t length, zrv_extended* out) {
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && (defined(__i386__) || defined(__x86_64__))
    // The host's long double is the x87 format itself: strtold rounds correctly into it.
    (void)length;
    long double value = std::strtold(text, nullptr);
    std::memcpy(&out->mantissa, &value, sizeof out->mantissa);
    std::memcpy(&out->sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, sizeof out->sign_exponent);
    return ZRV_STATUS_OK;
#else
    return zrv_extended_from_decimal(zrv_sv(text, length), out);
#endif
}

}  // namespace

zrv_status zrv_lexer_parse_real_value(zrv_string_view text, zrv_extended* out) {
    if (out == nullptr || (text.data == nullptr && text.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = zrv_extended{};
    if (text.length + 2 <= kLocalRealText) {
        char local[kLocalRealText];
        size_t length = clean_real_text(text, local);
        return convert_clean_text(local, length, out);
    }
    if (text.length > SIZE_MAX - 2)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    std::unique_ptr<char[]> heap(new (std::nothrow) char[text.length + 2]);
    if (!heap)
        return ZRV_STATUS_OUT_OF_MEMORY;
    size_t length = clean_real_text(text, heap.get());
    return convert_clean_text(heap.get(), length, out);
}
