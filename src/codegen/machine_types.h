// Type queries of the code generator against the IR module's type table (zrv_ir_type records).
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "ir/ir.h"

// Record with this id, or (when absent, or the table holds other records) a built-in record
// written into scratch for ids up to 12: the fixed ids 1 to 10 have kind id - 1, ids 0, 11 and 12
// the kind equal to the id. Null when neither applies.
const zrv_ir_type* zrv_cg_find_type(const zrv_buffer* table, uint32_t id, zrv_ir_type* scratch);

uint32_t zrv_cg_type_kind(const zrv_buffer* table, uint32_t id);   // 4 (i32) when unknown
uint32_t zrv_cg_type_size(const zrv_buffer* table, uint32_t id);   // 4 when unknown or 0
uint32_t zrv_cg_type_align(const zrv_buffer* table, uint32_t id);  // 4 when unknown or 0
bool zrv_cg_type_is_float(const zrv_buffer* table, uint32_t id);
// Bits a value of this type occupies: 0 void, 64 i64/f64, 80 f80, 32 everything else.
uint32_t zrv_cg_effective_width_bits(const zrv_buffer* table, uint32_t id);
// The same for a type of this kind.
uint32_t zrv_cg_kind_width_bits(uint32_t kind);
