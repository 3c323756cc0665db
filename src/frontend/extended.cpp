// Decimal to x87 extended conversion by exact big-integer arithmetic, and small helpers.
#include "frontend/extended.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kExponentBias = 16383;
constexpr int kMinNormalExponent = 1 - kExponentBias;  // -16382
constexpr int kMaxExponent = kExponentBias;            // 16383
// value * 2^kSubnormalShift is the significand of a subnormal (exponent field 0).
constexpr int kSubnormalShift = 63 - kMinNormalExponent;  // 16445
// Decimal magnitudes beyond these are infinity or zero whatever the digits.
constexpr long kMaxDecimalMagnitude = 4933;   // 10^4933 > largest finite value
constexpr long kMinDecimalMagnitude = -4951;  // below 10^-4952 rounds to zero
// Significant digits kept exactly. Every tie between two extended values has fewer decimal
// digits than this, so replacing the digits beyond it by one non-zero digit cannot change the
// rounding.
constexpr size_t kMaxDigits = 12000;
// Enough 32-bit limbs for the largest operand the bounds above allow (about 73,000 bits).
constexpr size_t kLimbs = 2600;

struct big {
    uint32_t limb[kLimbs];
    size_t size;  // limbs in use; the top one is non-zero (size 0 is the value 0)
};

void trim(big& a) {
    while (a.size != 0 && a.limb[a.size - 1] == 0)
        --a.size;
}

// Copies only the limbs in use; the records are large.
void assign(big& to, const big& from) {
    std::memcpy(to.limb, from.limb, from.size * sizeof(uint32_t));
    to.size = from.size;
}

void set_small(big& a, uint32_t value) {
    a.size = 0;
    if (value != 0)
        a.limb[a.size++] = value;
}

bool mul_add_small(big& a, uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (size_t i = 0; i < a.size; ++i) {
        uint64_t product = static_cast<uint64_t>(a.limb[i]) * factor + carry;
        a.limb[i] = static_cast<uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) {
        if (a.size == kLimbs)
            return false;
        a.limb[a.size++] = static_cast<uint32_t>(carry);
    }
    return true;
}

bool mul_pow10(big& a, long exponent) {
    for (; exponent >= 9; exponent -= 9) {
        if (!mul_add_small(a, 1000000000u, 0))
            return false;
    }
    uint32_t rest = 1;
    for (; exponent > 0; --exponent)
        rest *= 10;
    return mul_add_small(a, rest, 0);
}

bool shift_left(big& a, size_t bits) {
    if (a.size == 0)
        return true;
    size_t words = bits / 32;
    unsigned rest = bits % 32;
    if (a.size + words + 1 > kLimbs)
        return false;
    a.limb[a.size + words] = 0;
    for (size_t i = a.size; i-- > 0;) {
        uint64_t wide = static_cast<uint64_t>(a.limb[i]) << rest;
        a.limb[i + words + 1] |= static_cast<uint32_t>(wide >> 32);
        a.limb[i + words] = static_cast<uint32_t>(wide);
    }
    std::memset(a.limb, 0, words * sizeof(uint32_t));
    a.size += words + 1;
    trim(a);
    return true;
}

size_t bit_length(const big& a) {
    if (a.size == 0)
        return 0;
    return (a.size - 1) * 32 + static_cast<size_t>(std::bit_width(a.limb[a.size - 1]));
}

int compare(const big& a, const big& b) {
    if (a.size != b.size)
        return a.size < b.size ? -1 : 1;
    for (size_t i = a.size; i-- > 0;) {
        if (a.limb[i] != b.limb[i])
            return a.limb[i] < b.limb[i] ? -1 : 1;
    }
    return 0;
}

// a -= b, with a >= b.
void subtract(big& a, const big& b) {
    int64_t borrow = 0;
    for (size_t i = 0; i < a.size; ++i) {
        int64_t difference = static_cast<int64_t>(a.limb[i]) - (i < b.size ? b.limb[i] : 0) - borrow;
        borrow = difference < 0;
        a.limb[i] = static_cast<uint32_t>(difference + (borrow << 32));
    }
    trim(a);
}

struct workspace {
    big num;
    big den;
    big scratch;
};

// The digits of the text without leading and trailing zeros, and the decimal exponent of the last.
struct decimal {
    const char* text;
    size_t length;
    bool negative;
    size_t first_digit;   // offsets into text; digits are read skipping the '.'
    size_t digit_count;   // significant digits
    long exponent;        // value = digits * 10^exponent
};

decimal scan_decimal(zrv_string_view text) {
    decimal d{text.data, static_cast<size_t>(text.length), false, 0, 0, 0};
    size_t i = 0;
    if (i < d.length && (d.text[i] == '+' || d.text[i] == '-'))
        d.negative = d.text[i++] == '-';
    long fraction_digits = 0;
    bool seen_dot = false;
    bool seen_nonzero = false;
    size_t trailing_zeros = 0;
    for (; i < d.length; ++i) {
        char c = d.text[i];
        if (c == '.' && !seen_dot) {
            seen_dot = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (seen_dot)
            ++fraction_digits;
        if (c == '0' && !seen_nonzero)
            continue;
        if (!seen_nonzero) {
            seen_nonzero = true;
            d.first_digit = i;
        }
        ++d.digit_count;
        trailing_zeros = c == '0' ? trailing_zeros + 1 : 0;
    }
    long exponent = 0;
    if (i < d.length && (d.text[i] == 'e' || d.text[i] == 'E')) {
        size_t j = i + 1;
        bool negative_exponent = false;
        if (j < d.length && (d.text[j] == '+' || d.text[j] == '-'))
            negative_exponent = d.text[j++] == '-';
        if (j < d.length && d.text[j] >= '0' && d.text[j] <= '9') {
            for (; j < d.length && d.text[j] >= '0' && d.text[j] <= '9'; ++j) {
                if (exponent < 100000000)  // saturate far beyond any representable magnitude
                    exponent = exponent * 10 + (d.text[j] - '0');
            }
            if (negative_exponent)
                exponent = -exponent;
        }
    }
    d.digit_count -= trailing_zeros;
    d.exponent = exponent - fraction_digits + static_cast<long>(trailing_zeros);
    return d;
}

// Loads at most kMaxDigits significant digits into num; beyond that one non-zero digit stands for
// the rest. Adjusts the exponent accordingly.
bool load_digits(decimal& d, big& num) {
    set_small(num, 0);
    size_t kept = d.digit_count > kMaxDigits ? kMaxDigits : d.digit_count;
    size_t taken = 0;
    uint32_t chunk = 0;
    uint32_t chunk_scale = 1;
    for (size_t i = d.first_digit; taken < kept; ++i) {
        if (d.text[i] == '.')
            continue;
        chunk = chunk * 10 + static_cast<uint32_t>(d.text[i] - '0');
        chunk_scale *= 10;
        ++taken;
        if (chunk_scale == 1000000000u) {
            if (!mul_add_small(num, chunk_scale, chunk))
                return false;
            chunk = 0;
            chunk_scale = 1;
        }
    }
    if (chunk_scale != 1 && !mul_add_small(num, chunk_scale, chunk))
        return false;
    if (kept < d.digit_count) {
        // The last significant digit is non-zero, so the dropped part is never zero.
        if (!mul_add_small(num, 10, 1))
            return false;
        d.exponent += static_cast<long>(d.digit_count - kept) - 1;
        d.digit_count = kept + 1;
    }
    return true;
}

zrv_extended make(bool negative, uint64_t mantissa, int biased) {
    return zrv_extended{mantissa, static_cast<uint16_t>((negative ? 0x8000 : 0) | biased)};
}

zrv_extended infinity(bool negative) { return make(negative, 0x8000000000000000ull, 0x7fff); }

// floor(log2(num / den)), both non-zero.
bool binary_exponent(workspace& w, long* out) {
    long e = static_cast<long>(bit_length(w.num)) - static_cast<long>(bit_length(w.den));
    int order;
    if (e >= 0) {
        assign(w.scratch, w.den);
        if (!shift_left(w.scratch, static_cast<size_t>(e)))
            return false;
        order = compare(w.num, w.scratch);
    } else {
        assign(w.scratch, w.num);
        if (!shift_left(w.scratch, static_cast<size_t>(-e)))
            return false;
        order = compare(w.scratch, w.den);
    }
    *out = order < 0 ? e - 1 : e;
    return true;
}

// q = floor(num / den) for a quotient below 2^64; num keeps the remainder.
bool divide(workspace& w, uint64_t* quotient) {
    uint64_t q = 0;
    for (int bit = 63; bit >= 0; --bit) {
        assign(w.scratch, w.den);
        if (!shift_left(w.scratch, static_cast<size_t>(bit)))
            return false;
        if (compare(w.num, w.scratch) >= 0) {
            subtract(w.num, w.scratch);
            q |= 1ull << bit;
        }
    }
    *quotient = q;
    return true;
}

zrv_status convert(decimal d, workspace& w, zrv_extended* out) {
    if (d.digit_count == 0) {
        *out = make(d.negative, 0, 0);
        return ZRV_STATUS_OK;
    }
    if (!load_digits(d, w.num))
        return ZRV_STATUS_INTERNAL_ERROR;
    long magnitude = static_cast<long>(d.digit_count) + d.exponent;  // value < 10^magnitude
    if (magnitude > kMaxDecimalMagnitude) {
        *out = infinity(d.negative);
        return ZRV_STATUS_OK;
    }
    if (magnitude < kMinDecimalMagnitude) {
        *out = make(d.negative, 0, 0);
        return ZRV_STATUS_OK;
    }
    set_small(w.den, 1);
    if (!mul_pow10(d.exponent >= 0 ? w.num : w.den, d.exponent >= 0 ? d.exponent : -d.exponent))
        return ZRV_STATUS_INTERNAL_ERROR;

    long e = 0;
    if (!binary_exponent(w, &e))
        return ZRV_STATUS_INTERNAL_ERROR;
    if (e > kMaxExponent) {
        *out = infinity(d.negative);
        return ZRV_STATUS_OK;
    }
    // Scale so that the integer part holds the significand: 64 bits for normal numbers, fewer
    // for subnormals, whose scale is fixed.
    long shift = 63 - e < kSubnormalShift ? 63 - e : kSubnormalShift;
    if (!shift_left(shift >= 0 ? w.num : w.den, static_cast<size_t>(shift >= 0 ? shift : -shift)))
        return ZRV_STATUS_INTERNAL_ERROR;
    uint64_t q = 0;
    if (!divide(w, &q) || !shift_left(w.num, 1))
        return ZRV_STATUS_INTERNAL_ERROR;
    int half = compare(w.num, w.den);  // twice the remainder against the divisor
    if (half > 0 || (half == 0 && (q & 1) != 0)) {
        ++q;
        if (q == 0) {  // carried out of 64 bits: 2^64 * 2^-shift
            q = 0x8000000000000000ull;
            --shift;
        }
    }
    if (q == 0) {
        *out = make(d.negative, 0, 0);
        return ZRV_STATUS_OK;
    }
    long bits = std::bit_width(q);
    long unbiased = bits - 1 - shift;
    if (unbiased > kMaxExponent)
        *out = infinity(d.negative);
    else if (unbiased >= kMinNormalExponent)
        *out = make(d.negative, q << (64 - bits), static_cast<int>(unbiased + kExponentBias));
    else
        *out = make(d.negative, q, 0);
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_extended_from_decimal(zrv_string_view text, zrv_extended* out) {
    if (out == nullptr || (text.data == nullptr && text.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = zrv_extended{};
    std::unique_ptr<workspace> w(new (std::nothrow) workspace);
    if (!w)
        return ZRV_STATUS_OUT_OF_MEMORY;
    return convert(scan_decimal(text), *w, out);
}

zrv_extended zrv_extended_from_u64(uint64_t value) {
    if (value == 0)
        return zrv_extended{};
    // Normalise so that the explicit integer bit (bit 63) is set.
    int shift = std::countl_zero(value);
    return zrv_extended{value << shift, static_cast<uint16_t>(16383 + 63 - shift)};
}

long double zrv_extended_to_long_double(zrv_extended value) {
#if LDBL_MANT_DIG == 64 && (defined(__i386__) || defined(__x86_64__))
    long double result = 0;
    std::memcpy(&result, &value.mantissa, sizeof value.mantissa);
    std::memcpy(reinterpret_cast<unsigned char*>(&result) + 8, &value.sign_exponent, sizeof value.sign_exponent);
    return result;
#else
    const bool negative = (value.sign_exponent & 0x8000u) != 0;
    const int exponent = value.sign_exponent & 0x7fff;
    long double magnitude;
    if (exponent == 0x7fff)
        magnitude = (value.mantissa << 1) == 0 ? HUGE_VALL : NAN;
    else  // exponent 0 holds subnormals, whose scale is that of exponent 1
        magnitude = std::ldexp(static_cast<long double>(value.mantissa), (exponent == 0 ? 1 : exponent) - 16383 - 63);
    return negative ? -magnitude : magnitude;
#endif
}
