// PEEK and POKE: a 32-bit value read or written straight in memory. A bad address faults like
// any other access, so a TRY around it catches the fault.
#include "runtime.h"

ZIVA32_ENTRY int __ziva32_peek(int address) { return *(volatile int*)(rt_uptr)(rt_u32)address; }

// POKE address, value: the 32-bit value written straight to memory; returns it.
ZIVA32_ENTRY int __ziva32_poke(int address, int value) {
    *(volatile int*)(rt_uptr)(rt_u32)address = value;
    return value;
}
