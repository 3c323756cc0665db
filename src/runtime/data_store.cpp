// The DATA store: the values of every DATA statement, added at start-up and read in order.
#include "runtime.h"

#define RT_DATA_CAPACITY 1024

static int ziva32_data_buf[RT_DATA_CAPACITY];
static int ziva32_data_count;
static int ziva32_data_pos;

// A full store keeps what it has and answers with its capacity.
ZIVA32_ENTRY int __ziva32_data_add(int v) {
    if (ziva32_data_count >= RT_DATA_CAPACITY)
        return RT_DATA_CAPACITY;
    ziva32_data_buf[ziva32_data_count++] = v;
    return v;
}

// Threads READ from the same store: taking an item and moving on is one step.
static rt_lock_word ziva32_data_lock;

ZIVA32_ENTRY int __ziva32_data_read(void) {
    rt_lock(&ziva32_data_lock);
    int value = ziva32_data_pos < ziva32_data_count ? ziva32_data_buf[ziva32_data_pos++] : 0;
    rt_unlock(&ziva32_data_lock);
    return value;
}

ZIVA32_ENTRY void __ziva32_data_restore(void) { __atomic_store_n(&ziva32_data_pos, 0, __ATOMIC_RELAXED); }
