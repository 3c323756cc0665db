// Type record of the IR module's type table, read by the code generator's type queries.
#pragma once
#include <cstdint>

#include "support/memory.h"

struct zrv_ir_type {
    uint32_t id;
    uint32_t kind;  // 0 void, 1 i1, 2 i8, 3 i16, 4 i32, 5 i64, 6 f32, 7 f64, 8 f80, 9 ptr, 10 label, 11 array, 12 struct
    uint32_t size;
    uint32_t align;
    zrv_buffer members;  // always empty
};
