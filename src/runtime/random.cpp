// RND: a linear congruential generator; the sequence is the same in every run until reseeded.
#include "runtime.h"

static rt_u32 ziva32_rng_state = 1;

static rt_lock_word ziva32_rng_lock;

ZIVA32_ENTRY int __ziva32_rnd_i32(int seed) {
    rt_lock(&ziva32_rng_lock);
    if (seed >= 0)
        ziva32_rng_state = (rt_u32)seed;
    ziva32_rng_state = ziva32_rng_state * 1103515245u + 12345u;
    rt_u32 value = ziva32_rng_state;
    rt_unlock(&ziva32_rng_lock);
    return (int)(value & 0x7FFFFFFFu);
}

ZIVA32_ENTRY int __ziva32_rnd(void) { return __ziva32_rnd_i32(-1); }
