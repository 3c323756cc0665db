// The DATA store: the values of every DATA statement, added at start-up and read in order. Each
// item remembers whether it was written as an integer or with a fraction, so that READ converts
// it to what the target variable holds.
#include "real.h"

#define RT_DATA_CAPACITY 1024

struct rt_data_item {
    rt_real real;
    int value;
    int is_real;
};

static rt_data_item ziva32_data_buf[RT_DATA_CAPACITY];
static int ziva32_data_count;
static int ziva32_data_pos;

// A full store keeps what it has and answers with its capacity.
ZIVA32_ENTRY int __ziva32_data_add(int v) {
    if (ziva32_data_count >= RT_DATA_CAPACITY)
        return RT_DATA_CAPACITY;
    rt_data_item& item = ziva32_data_buf[ziva32_data_count++];
    item.value = v;
    item.is_real = 0;
    return v;
}

// As __ziva32_data_add; answers with the number of items stored.
ZIVA32_ENTRY int __ziva32_data_add_real(rt_real x) {
    if (ziva32_data_count >= RT_DATA_CAPACITY)
        return RT_DATA_CAPACITY;
    rt_data_item& item = ziva32_data_buf[ziva32_data_count++];
    item.real = x;
    item.is_real = 1;
    return ziva32_data_count;
}

// Threads READ from the same store: taking an item and moving on is one step. Past the end an
// item reads as 0.
static rt_lock_word ziva32_data_lock;

static rt_data_item rt_data_take(void) {
    rt_data_item item = {0, 0, 0};
    rt_lock(&ziva32_data_lock);
    if (ziva32_data_pos < ziva32_data_count)
        item = ziva32_data_buf[ziva32_data_pos++];
    rt_unlock(&ziva32_data_lock);
    return item;
}

// A real item converts outside the lock: its overflow error may leave this function for good.
ZIVA32_ENTRY int __ziva32_data_read(void) {
    rt_data_item item = rt_data_take();
    return item.is_real ? __ziva32_real_to_i32(item.real) : item.value;
}

ZIVA32_ENTRY rt_real __ziva32_data_read_real(void) {
    rt_data_item item = rt_data_take();
    return item.is_real ? item.real : rt_real_from_i32(item.value);
}

ZIVA32_ENTRY void __ziva32_data_restore(void) { __atomic_store_n(&ziva32_data_pos, 0, __ATOMIC_RELAXED); }
