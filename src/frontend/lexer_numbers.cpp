// Decimal numbers and prefixed integers (&H, &O, &Q, &B, '&' followed by an octal digit).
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

uint32_t zrv_lexer_consume_radix_digits(zrv_lexer* lexer, uint32_t base) {
    uint32_t start = lexer->position;
    for (int c = zrv_lexer_peek_char(lexer, 0); zrv_lexer_is_digit_for_base(c, base) || c == '_';
         c = zrv_lexer_peek_char(lexer, 0))
        zrv_lexer_advance_char(lexer);
    return lexer->position - start;
}

uint32_t zrv_lexer_has_valid_exponent(const zrv_lexer* lexer, uint32_t offset) {
    int marker = zrv_lexer_ascii_upper(zrv_lexer_char_at(lexer, offset));
    if (marker != 'E' && marker != 'D')
        return 0;
    uint32_t length = 1;
    int sign = zrv_lexer_char_at(lexer, static_cast<uint64_t>(offset) + length);
    if (sign == '+' || sign == '-')
        ++length;
    return zrv_lexer_is_digit(zrv_lexer_char_at(lexer, static_cast<uint64_t>(offset) + length)) ? length : 0;
}

uint32_t zrv_lexer_starts_prefixed_integer(const zrv_lexer* lexer, uint32_t* prefix_length) {
    int next = zrv_lexer_char_at(lexer, static_cast<uint64_t>(lexer->position) + 1);
    *prefix_length = 2;
    switch (zrv_lexer_ascii_upper(next)) {
    case 'B':
        return 2;
    case 'H':
        return 16;
    case 'O':
    case 'Q':
        return 8;
    default:
        *prefix_length = 1;
        return zrv_lexer_is_digit(next) ? 8 : 0;  // &17 is octal
    }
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

// ---- scanners ------------------------------------------------------------------------------

namespace {

// Takes an optional numeric suffix; reports whether there was one and whether it makes the number real.
bool consume_numeric_suffix(zrv_lexer* lexer, bool* real) {
    *real = false;
    if (!zrv_lexer_type_suffixes_allowed(lexer))
        return false;
    uint32_t length = zrv_lexer_numeric_suffix_length(lexer, lexer->position, real);
    zrv_lexer_advance_n(lexer, length);
    return length != 0;
}

}  // namespace

zrv_status zrv_lexer_scan_number(zrv_lexer* lexer, zrv_token* out) {
    zrv_lexer_checkpoint start = zrv_lexer_mark(lexer);
    bool fraction = false;
    if (zrv_lexer_peek_char(lexer, 0) == '.') {
        fraction = true;
        zrv_lexer_advance_char(lexer);
        zrv_lexer_consume_radix_digits(lexer, 10);
    } else {
        zrv_lexer_consume_radix_digits(lexer, 10);
        if (zrv_lexer_peek_char(lexer, 0) == '.' && zrv_lexer_peek_char(lexer, 1) != '.') {
            fraction = true;  // 1..10 is a range, 1.e5 a real
            zrv_lexer_advance_char(lexer);
            zrv_lexer_consume_radix_digits(lexer, 10);
        }
    }
    bool exponent = false;
    if (uint32_t marker = zrv_lexer_has_valid_exponent(lexer, lexer->position)) {
        exponent = true;
        zrv_lexer_advance_n(lexer, marker);
        zrv_lexer_consume_radix_digits(lexer, 10);
    }
    bool real_suffix = false;
    bool suffix = consume_numeric_suffix(lexer, &real_suffix);

    uint32_t flags = suffix ? ZRV_TOKEN_FLAG_SUFFIXED : 0;
    uint32_t kind = fraction || exponent || real_suffix ? ZRV_TOK_REAL_LITERAL : ZRV_TOK_INTEGER_LITERAL;
    zrv_lexer_set_token(lexer, start, kind, flags, out);
    return ZRV_STATUS_OK;
}

zrv_status zrv_lexer_scan_prefixed_integer(zrv_lexer* lexer, zrv_token* out) {
    zrv_lexer_checkpoint start = zrv_lexer_mark(lexer);
    uint32_t prefix = 0;
    uint32_t base = zrv_lexer_starts_prefixed_integer(lexer, &prefix);
    if (base == 0 || !zrv_lexer_is_digit_for_base(zrv_lexer_peek_char(lexer, prefix), base)) {
        // No digit of the base: a lone '&', and scanning resumes right after it.
        zrv_lexer_advance_char(lexer);
        zrv_lexer_set_token(lexer, start, ZRV_TOK_AMPERSAND, 0, out);
        return ZRV_STATUS_OK;
    }
    zrv_lexer_advance_n(lexer, prefix);
    zrv_lexer_consume_radix_digits(lexer, base);
    bool real_suffix = false;
    uint32_t flags = consume_numeric_suffix(lexer, &real_suffix) ? ZRV_TOKEN_FLAG_SUFFIXED : 0;
    zrv_lexer_set_token(lexer, start, real_suffix ? ZRV_TOK_REAL_LITERAL : ZRV_TOK_INTEGER_LITERAL, flags, out);
    return ZRV_STATUS_OK;
}
