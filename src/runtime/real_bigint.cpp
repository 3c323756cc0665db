// Unsigned big integers for exact conversions between binary and decimal: an extended value
// needs up to about 40000 bits (a denormal's mantissa times 5^16445), so the words live on the
// heap. Only what the conversions use: multiply by a word, divide by a word, shifts, subtract.
#include "real.h"

int rt_big_init(rt_big* big, rt_u32 capacity) {
    big->words = (rt_u32*)rt_malloc((rt_size)capacity * sizeof(rt_u32));
    big->count = 0;
    big->capacity = big->words ? capacity : 0;
    return big->words != 0;
}

void rt_big_release(rt_big* big) {
    rt_free(big->words);
    big->words = 0;
    big->count = 0;
    big->capacity = 0;
}

static void rt_big_trim(rt_big* big) {
    while (big->count && big->words[big->count - 1] == 0)
        --big->count;
}

void rt_big_set_u64(rt_big* big, rt_u64 value) {
    big->words[0] = (rt_u32)value;
    big->words[1] = (rt_u32)(value >> 32);
    big->count = 2;
    rt_big_trim(big);
}

void rt_big_mul_add(rt_big* big, rt_u32 factor, rt_u32 addend) {
    rt_u64 carry = addend;
    for (rt_u32 i = 0; i < big->count; ++i) {
        rt_u64 product = (rt_u64)big->words[i] * factor + carry;
        big->words[i] = (rt_u32)product;
        carry = product >> 32;
    }
    if (carry)
        big->words[big->count++] = (rt_u32)carry;
}

// The largest power of base that fits a word, applied as often as it goes.
void rt_big_mul_pow(rt_big* big, rt_u32 base, rt_u32 exponent) {
    rt_u32 step = base == 5 ? 13 : 9;
    rt_u32 word = 1;
    for (rt_u32 i = 0; i < step; ++i)
        word *= base;
    for (; exponent >= step; exponent -= step)
        rt_big_mul_add(big, word, 0);
    word = 1;
    while (exponent--)
        word *= base;
    if (word != 1)
        rt_big_mul_add(big, word, 0);
}

// One 64-by-32-bit division per word (the quotient always fits, as remainder < divisor): the
// divl instruction does it without the compiler's 64-bit division helper.
rt_u32 rt_big_div_small(rt_big* big, rt_u32 divisor) {
    rt_u32 remainder = 0;
    for (rt_u32 i = big->count; i-- > 0;) {
        rt_u32 quotient;
        __asm__("divl %[d]" : "=a"(quotient), "+d"(remainder) : "a"(big->words[i]), [d] "rm"(divisor) : "cc");
        big->words[i] = quotient;
    }
    rt_big_trim(big);
    return remainder;
}

void rt_big_shl(rt_big* big, rt_u32 bits) {
    if (big->count == 0)
        return;
    rt_u32 words = bits / 32, shift = bits % 32;
    rt_u32 count = big->count + words + 1;
    big->words[count - 1] = 0;
    for (rt_u32 i = big->count; i-- > 0;) {
        rt_u64 wide = (rt_u64)big->words[i] << shift;
        big->words[i + words + 1] |= (rt_u32)(wide >> 32);
        big->words[i + words] = (rt_u32)wide;
    }
    for (rt_u32 i = 0; i < words; ++i)
        big->words[i] = 0;
    big->count = count;
    rt_big_trim(big);
}

void rt_big_shr_into(const rt_big* big, rt_u32 bits, rt_big* out) {
    rt_u32 length = rt_big_bit_length(big);
    out->count = 0;
    if (bits >= length)
        return;
    rt_u32 count = (length - bits + 31) / 32;
    for (rt_u32 i = 0; i < count; ++i)
        out->words[i] = (rt_u32)rt_big_u64_at(big, bits + 32 * i);
    out->count = count;
    rt_big_trim(out);
}

void rt_big_sub(rt_big* a, const rt_big* b) {
    rt_u32 borrow = 0;
    for (rt_u32 i = 0; i < a->count; ++i) {
        rt_u64 subtrahend = (rt_u64)(i < b->count ? b->words[i] : 0) + borrow;
        borrow = (rt_u64)a->words[i] < subtrahend;
        a->words[i] = (rt_u32)((rt_u64)a->words[i] - subtrahend);
    }
    rt_big_trim(a);
}

int rt_big_compare(const rt_big* a, const rt_big* b) {
    if (a->count != b->count)
        return a->count < b->count ? -1 : 1;
    for (rt_u32 i = a->count; i-- > 0;)
        if (a->words[i] != b->words[i])
            return a->words[i] < b->words[i] ? -1 : 1;
    return 0;
}

rt_u32 rt_big_bit_length(const rt_big* big) {
    if (big->count == 0)
        return 0;
    return 32 * big->count - (rt_u32)__builtin_clz(big->words[big->count - 1]);
}

int rt_big_bit(const rt_big* big, rt_u32 index) {
    rt_u32 word = index / 32;
    return word < big->count ? (int)((big->words[word] >> (index % 32)) & 1u) : 0;
}

int rt_big_any_below(const rt_big* big, rt_u32 index) {
    rt_u32 word = index / 32;
    for (rt_u32 i = 0; i < word && i < big->count; ++i)
        if (big->words[i])
            return 1;
    return word < big->count && (big->words[word] & ((1u << (index % 32)) - 1u)) != 0;
}

rt_u64 rt_big_u64_at(const rt_big* big, rt_u32 index) {
    rt_u32 word = index / 32, shift = index % 32;
    rt_u64 value = 0;
    for (rt_u32 i = 0; i < 3; ++i) {
        rt_u64 w = word + i < big->count ? big->words[word + i] : 0;
        rt_u32 at = 32 * i;  // position of this word's bit 0 relative to bit index + shift
        if (at >= shift + 64)
            break;
        value |= at >= shift ? w << (at - shift) : w >> (shift - at);
    }
    return value;
}
