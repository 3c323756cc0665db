// Memory primitives: byte copy and fill, and blocks from the process heap.
#include "runtime.h"
#include "win32.h"

void* rt_memcpy(void* dst, const void* src, rt_size n) {
    rt_u8* d = (rt_u8*)dst;
    const rt_u8* s = (const rt_u8*)src;
    for (rt_size i = 0; i < n; ++i)
        d[i] = s[i];
    return dst;
}

void* rt_memset(void* dst, int value, rt_size n) {
    rt_u8* d = (rt_u8*)dst;
    for (rt_size i = 0; i < n; ++i)
        d[i] = (rt_u8)value;
    return dst;
}

void* rt_malloc(rt_size n) { return HeapAlloc(GetProcessHeap(), 0, n); }

void* rt_zalloc(rt_size n) {
    void* block = rt_malloc(n);
    if (block)
        rt_memset(block, 0, n);
    return block;
}

void rt_free(void* p) {
    if (p)
        HeapFree(GetProcessHeap(), 0, p);
}

ZIVA32_ENTRY void* __ziva32_memcpy(void* dst, const void* src, int n) {
    return n > 0 ? rt_memcpy(dst, src, (rt_size)n) : dst;
}

ZIVA32_ENTRY void* __ziva32_memset(void* dst, int value, int n) {
    return n > 0 ? rt_memset(dst, value, (rt_size)n) : dst;
}

#ifndef ZIVA32_RUNTIME_HOST
// The compiler may emit calls to these for block copies even in freestanding code.
extern "C" void* memcpy(void* dst, const void* src, rt_size n) { return rt_memcpy(dst, src, n); }
extern "C" void* memset(void* dst, int value, rt_size n) { return rt_memset(dst, value, n); }
#endif
