// REDIM and ERASE. An array variable holds a pointer to its first element; a 16-byte header in
// front of the data records the element size, the bounds and the elements in use.
#include "runtime.h"

#define RT_ARRAY_HEADER 16
#define RT_ARRAY_MAX_BYTES 0x7FFFFFF0ll

struct rt_array_header {
    rt_i32 descriptor;  // element size in bytes
    rt_i32 lower;
    rt_i32 upper;
    rt_i32 in_use;
};

static rt_array_header* rt_array_header_of(void* data) {
    return (rt_array_header*)((char*)data - RT_ARRAY_HEADER);
}

// Makes *pvar an array lo..hi of zeroed elements; with preserve, the elements the old and new
// arrays share keep their values. On failure (bad bounds, too large, out of memory) the old
// array stays as it was and the result is null.
ZIVA32_ENTRY void* __ziva32_redim(void** pvar, int lo, int hi, int elem_size, int preserve) {
    if (!pvar || elem_size <= 0)
        return 0;
    rt_i64 count = (rt_i64)hi - lo + 1;
    if (count <= 0)
        return 0;
    rt_i64 bytes = count * elem_size;
    if (bytes > RT_ARRAY_MAX_BYTES)
        return 0;
    char* block = (char*)rt_zalloc((rt_size)bytes + RT_ARRAY_HEADER);
    if (!block)
        return 0;
    rt_array_header* header = (rt_array_header*)block;
    header->descriptor = elem_size;
    header->lower = lo;
    header->upper = hi;
    header->in_use = (rt_i32)count;
    void* data = block + RT_ARRAY_HEADER;
    void* old = *pvar;
    if (old) {
        if (preserve) {
            rt_i32 old_count = rt_array_header_of(old)->in_use;
            rt_i64 keep = old_count < count ? old_count : count;
            if (keep > 0)
                rt_memcpy(data, old, (rt_size)(keep * elem_size));
        }
        rt_free(rt_array_header_of(old));
    }
    *pvar = data;
    return data;
}

ZIVA32_ENTRY void __ziva32_erase(void** pvar) {
    if (!pvar || !*pvar)
        return;
    rt_free(rt_array_header_of(*pvar));
    *pvar = 0;
}
