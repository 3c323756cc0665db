// PEEK: a 32-bit value read straight from memory. A bad address faults like any other access,
// so a TRY around it catches the fault.
#include "runtime.h"

ZIVA32_ENTRY int __ziva32_peek(int address) { return *(volatile int*)(rt_uptr)(rt_u32)address; }
