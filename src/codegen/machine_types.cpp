#include "codegen/machine_types.h"

namespace {

constexpr uint32_t kLastBuiltinKind = 12;

struct builtin_shape {
    uint32_t size;
    uint32_t align;
};

// Size and alignment of the built-in type of each kind, used when the table lacks the id.
constexpr builtin_shape kBuiltinShapes[kLastBuiltinKind + 1] = {
    {0, 1},                  // void
    {1, 1},  {1, 1},         // i1, i8
    {2, 2},                  // i16
    {4, 4},                  // i32
    {8, 4},                  // i64
    {4, 4},                  // f32
    {8, 4},                  // f64
    {10, 4},                 // f80
    {4, 4},  {4, 4}, {4, 4}, {4, 4},  // ptr, label, array, struct
};

}  // namespace

const zrv_ir_type* zrv_cg_find_type_searched(const zrv_buffer* table, uint32_t id, zrv_ir_type* scratch) {
    if (zrv_buffer_holds<zrv_ir_type>(table)) {
        for (size_t i = 0; i < table->count; ++i) {
            const zrv_ir_type* type = zrv_buffer_at<zrv_ir_type>(table, i);
            if (type->id == id)
                return type;
        }
    }
    if (id > kLastBuiltinKind || scratch == nullptr)
        return nullptr;
    // The fixed IR type ids 1 to 10 are the kinds 0 to 9 in order; other small ids name kinds.
    uint32_t kind = id >= 1 && id <= 10 ? id - 1 : id;
    *scratch = zrv_ir_type{};
    scratch->id = id;
    scratch->kind = kind;
    scratch->size = kBuiltinShapes[kind].size;
    scratch->align = kBuiltinShapes[kind].align;
    return scratch;
}

zrv_cg_type_shape zrv_cg_shape_of(const zrv_buffer* table, uint32_t id) {
    zrv_ir_type scratch{};
    const zrv_ir_type* type = zrv_cg_find_type(table, id, &scratch);
    if (type == nullptr)
        return {32, 4, 4};
    return {zrv_cg_kind_width_bits(type->kind), type->size == 0 ? 4 : type->size, type->align == 0 ? 4 : type->align};
}

