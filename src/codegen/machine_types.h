// Type queries of the code generator against the IR module's type table (zrv_ir_type records).
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "ir/ir.h"

// Record with this id, or (when absent, or the table holds other records) a built-in record
// written into scratch for ids up to 12: the fixed ids 1 to 10 have kind id - 1, ids 0, 11 and 12
// the kind equal to the id. Null when neither applies.
const zrv_ir_type* zrv_cg_find_type_searched(const zrv_buffer* table, uint32_t id, zrv_ir_type* scratch);

// Selection asks these of nearly every IR value, so the usual case is answered inline: the table
// is built in id order from 1, and the record sits at id - 1 with its predecessor's id one lower.
inline const zrv_ir_type* zrv_cg_find_type(const zrv_buffer* table, uint32_t id, zrv_ir_type* scratch) {
    if (zrv_buffer_holds<zrv_ir_type>(table) && id >= 1 && id <= table->count) {
        const zrv_ir_type* guess = zrv_buffer_at<zrv_ir_type>(table, id - 1);
        if (guess->id == id && (id == 1 || (guess - 1)->id == id - 1))
            return guess;
    }
    return zrv_cg_find_type_searched(table, id, scratch);
}

// 4 (i32) when unknown.
inline uint32_t zrv_cg_type_kind(const zrv_buffer* table, uint32_t id) {
    zrv_ir_type scratch{};
    const zrv_ir_type* type = zrv_cg_find_type(table, id, &scratch);
    return type == nullptr ? ZRV_IR_KIND_I32 : type->kind;
}
inline bool zrv_cg_type_is_float(const zrv_buffer* table, uint32_t id) {
    uint32_t kind = zrv_cg_type_kind(table, id);
    return kind == ZRV_IR_KIND_F32 || kind == ZRV_IR_KIND_F64 || kind == ZRV_IR_KIND_F80;
}
// Bits a value of a type of this kind occupies: 0 void, 64 i64/f64, 80 f80, 32 everything else.
inline uint32_t zrv_cg_kind_width_bits(uint32_t kind) {
    switch (kind) {
    case ZRV_IR_KIND_VOID:
        return 0;
    case ZRV_IR_KIND_I64:
    case ZRV_IR_KIND_F64:
        return 64;
    case ZRV_IR_KIND_F80:
        return 80;
    default:
        return 32;
    }
}
inline uint32_t zrv_cg_effective_width_bits(const zrv_buffer* table, uint32_t id) {
    return zrv_cg_kind_width_bits(zrv_cg_type_kind(table, id));
}

// Width in bits, size and alignment of a type from one look-up; size and alignment are 4 when
// unknown or 0.
struct zrv_cg_type_shape {
    uint32_t width;
    uint32_t size;
    uint32_t align;
};
zrv_cg_type_shape zrv_cg_shape_of(const zrv_buffer* table, uint32_t id);
inline uint32_t zrv_cg_type_size(const zrv_buffer* table, uint32_t id) { return zrv_cg_shape_of(table, id).size; }
inline uint32_t zrv_cg_type_align(const zrv_buffer* table, uint32_t id) { return zrv_cg_shape_of(table, id).align; }
