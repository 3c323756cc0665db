// Floating point on the x87: what the real_*.cpp parts share. A `real` is the 80-bit extended
// type (64-bit mantissa with an explicit leading bit); every value converts to and from decimal
// text exactly through a small big-integer helper, so no library conversion is needed.
#pragma once
#include "runtime.h"

typedef long double rt_real;

#define RT_ERR_ILLEGAL_CALL 5
#define RT_ERR_OVERFLOW 6

// The x87 rounding field of the control word.
#define RT_ROUND_NEAREST 0x0000u
#define RT_ROUND_DOWN 0x0400u
#define RT_ROUND_CHOP 0x0C00u

// The fields of an extended value: value = mantissa * 2^(exponent - 16383 - 63) for a biased
// exponent of 1..0x7FFE, mantissa * 2^(1 - 16383 - 63) for 0 (denormals), 0x7FFF for INF/NAN.
struct rt_real_parts {
    rt_u64 mantissa;
    rt_u32 exponent;  // biased
    int negative;
};
#define RT_REAL_EXPONENT_SPECIAL 0x7FFFu
#define RT_REAL_MIN_BINARY_EXPONENT (-16445)  // of a mantissa's last bit, normal or not
rt_real_parts rt_real_split(rt_real x);
rt_real rt_real_join(rt_real_parts parts);
int rt_real_is_nan(rt_real x);
int rt_real_is_inf(rt_real x);
rt_real rt_real_infinity(int negative);
// x rounded to an integral value with the given rounding field (the control word is restored).
rt_real rt_real_rndint(rt_real x, rt_u32 rounding);
// An integral real that fits in 32 bits to the integer (no checks).
rt_i32 rt_real_store_i32(rt_real integral);
rt_real rt_real_from_i32(rt_i32 n);

// Unsigned big integers, least significant word first, on the heap (capacity fixed at init).
struct rt_big {
    rt_u32* words;
    rt_u32 count;  // words in use; the top one is never 0
    rt_u32 capacity;
};
int rt_big_init(rt_big* big, rt_u32 capacity);  // 0 when memory runs out
void rt_big_release(rt_big* big);
void rt_big_set_u64(rt_big* big, rt_u64 value);
void rt_big_mul_add(rt_big* big, rt_u32 factor, rt_u32 addend);
void rt_big_mul_pow(rt_big* big, rt_u32 base, rt_u32 exponent);  // base is 5 or 10
rt_u32 rt_big_div_small(rt_big* big, rt_u32 divisor);           // returns the remainder
void rt_big_shl(rt_big* big, rt_u32 bits);
void rt_big_shr_into(const rt_big* big, rt_u32 bits, rt_big* out);
void rt_big_sub(rt_big* a, const rt_big* b);  // a >= b
int rt_big_compare(const rt_big* a, const rt_big* b);
rt_u32 rt_big_bit_length(const rt_big* big);
int rt_big_bit(const rt_big* big, rt_u32 index);
int rt_big_any_below(const rt_big* big, rt_u32 index);  // a bit set below bit index
rt_u64 rt_big_u64_at(const rt_big* big, rt_u32 index);  // the 64 bits from bit index up

// A decimal expansion: value = 0.d1 d2 ... d(count) * 10^point, digits as characters without
// leading or trailing zeros (count 0 is zero). digits is a heap block.
struct rt_decimal {
    char* digits;
    int count;
    int point;
    int negative;
};
// The exact expansion of a finite x; 0 when memory runs out.
int rt_decimal_of(rt_real x, rt_decimal* out);
void rt_decimal_release(rt_decimal* d);
// Keeps the first `keep` digits (keep may be <= 0), rounding half to even on the rest.
void rt_decimal_round(rt_decimal* d, int keep);

// digits (count of them, '0'..'9') * 10^exponent10, correctly rounded (half to even); 0 with
// ok cleared when memory runs out.
rt_real rt_real_from_digits(const char* digits, int count, int exponent10, int negative, int* ok);
// Number text of a finite or special x with at most `digits` significant digits.
char* rt_real_text(rt_real x, int digits);

ZIVA32_ENTRY void __ziva32_fpu_init(void);
ZIVA32_ENTRY int __ziva32_real_to_i32(rt_real x);
