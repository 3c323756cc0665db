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

// Every block carries its size in front of it, so that the runtime knows how many bytes are
// live: programs that build strings in a loop must not grow, and tests check that they do not.
#define RT_BLOCK_PREFIX 8

static rt_size rt_live_bytes;
static rt_size rt_peak_bytes;

void* rt_malloc(rt_size n) {
    if (n > (rt_size)-1 - RT_BLOCK_PREFIX)
        return 0;
    char* block = (char*)HeapAlloc(GetProcessHeap(), 0, n + RT_BLOCK_PREFIX);
    if (!block)
        return 0;
    *(rt_size*)block = n;
    // Threads allocate at the same time: the figures move atomically (the peak may lag a
    // little behind a race, never the live count).
    rt_size live = __atomic_add_fetch(&rt_live_bytes, n, __ATOMIC_RELAXED);
    if (live > __atomic_load_n(&rt_peak_bytes, __ATOMIC_RELAXED))
        __atomic_store_n(&rt_peak_bytes, live, __ATOMIC_RELAXED);
    return block + RT_BLOCK_PREFIX;
}

void* rt_zalloc(rt_size n) {
    void* block = rt_malloc(n);
    if (block)
        rt_memset(block, 0, n);
    return block;
}

void rt_free(void* p) {
    if (!p)
        return;
    char* block = (char*)p - RT_BLOCK_PREFIX;
    __atomic_sub_fetch(&rt_live_bytes, *(rt_size*)block, __ATOMIC_RELAXED);
    HeapFree(GetProcessHeap(), 0, block);
}

ZIVA32_ENTRY int __ziva32_heap_live(void) { return (int)rt_live_bytes; }
ZIVA32_ENTRY int __ziva32_heap_peak(void) { return (int)rt_peak_bytes; }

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
