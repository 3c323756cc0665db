// CRC32, HASH$, COMBIN and PERMUT.
#include "runtime.h"

// CRC-32 as in IEEE 802.3 and zlib (reflected polynomial 0xEDB88320). The initial value is a
// CRC already computed, so CRC32(b, CRC32(a)) equals CRC32(a + b).
ZIVA32_ENTRY int __ziva32_crc32(const char* text, int initial) {
    if (!text)
        return initial;
    rt_u32 c = ~(rt_u32)initial;
    for (const rt_u8* p = (const rt_u8*)text; *p; ++p) {
        c ^= *p;
        for (int bit = 0; bit < 8; ++bit)
            c = c & 1u ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return (int)~c;
}

// 32-bit FNV-1a of the text, started from seed XOR the offset basis, as 8 upper-case hexadecimal
// digits in a new string; "0" for a null text.
ZIVA32_ENTRY char* __ziva32_hash(const char* text, int seed) {
    if (!text)
        return rt_str_dup("0");
    rt_u32 h = (rt_u32)seed ^ 0x811C9DC5u;
    for (const rt_u8* p = (const rt_u8*)text; *p; ++p)
        h = (h ^ *p) * 16777619u;
    char* hex = rt_str_new(8);
    if (hex)
        for (int i = 7; i >= 0; --i, h >>= 4)
            hex[i] = "0123456789ABCDEF"[h & 15u];
    return hex;
}

// COMBIN(n, k): the number of ways to choose k of n; 0 when k is outside 0..n, 2147483647 once
// the count exceeds it.
ZIVA32_ENTRY int __ziva32_cbc(int n, int k) {
    if (n < 0 || k < 0 || k > n)
        return 0;
    rt_i32 m = k < n - k ? k : n - k;
    rt_u64 r = 1;
    for (rt_i32 i = 0; i < m; ++i) {
        // r * (n - i) / (i + 1) is exact: r is C(n, i), the product is C(n, i + 1) * (i + 1).
        r = rt_udivmod64(r * (rt_u64)(n - i), (rt_u64)(i + 1), 0);
        if (r > RT_INT32_MAX)
            return RT_INT32_MAX;
    }
    return (int)r;
}

// PERMUT(n, k): n (n - 1) ... (n - k + 1); 0 when k is outside 0..n, 2147483647 once the product
// exceeds it.
ZIVA32_ENTRY int __ziva32_permut(int n, int k) {
    if (n < 0 || k < 0 || k > n)
        return 0;
    rt_u64 r = 1;
    for (rt_i32 i = 0; i < k; ++i) {
        r *= (rt_u64)(n - i);
        if (r > RT_INT32_MAX)
            return RT_INT32_MAX;
    }
    return (int)r;
}
