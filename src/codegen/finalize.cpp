// Finalisation: the IR globals become data objects, after the string literals that selection
// created, in IR order.
#include <cstring>

#include "codegen/codegen.h"
#include "codegen/select_internal.h"

namespace {

// Pool offset of the bytes of the literal named `name` (entries are name, NUL, bytes, NUL).
bool find_literal(const zrv_blob* pool, zrv_string_view name, uint64_t* out) {
    size_t at = 0;
    while (at < pool->size) {
        const char* entry = reinterpret_cast<const char*>(pool->data + at);
        size_t name_length = strnlen(entry, pool->size - at);
        size_t bytes_at = at + name_length + 1;
        if (bytes_at > pool->size)
            return false;
        size_t bytes_length = strnlen(reinterpret_cast<const char*>(pool->data + bytes_at), pool->size - bytes_at);
        if (name_length == name.length && std::memcmp(entry, name.data, name.length) == 0) {
            *out = bytes_at;
            return true;
        }
        at = bytes_at + bytes_length + 1;
    }
    return false;
}

// A global may start out holding a literal's address that no instruction names: the literal
// still needs its data object.
zrv_status add_literals_of(zrv_codegen* codegen, const zrv_ir_global* global) {
    for (size_t i = 0; i < global->relocations.count; ++i) {
        zrv_string_view target = zrv_sv(zrv_buffer_at<zrv_ir_reloc>(&global->relocations, i)->symbol);
        uint64_t offset = 0;
        if (target.length > 6 && std::memcmp(target.data, "@.str.", 6) == 0 &&
            find_literal(&codegen->ir->string_pool, target, &offset))
            ZRV_TRY(zrv_cg_add_string_object(codegen, target, static_cast<int64_t>(offset << 32)));
    }
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_codegen_finalize_module(zrv_codegen* codegen) {
    if (codegen == nullptr || codegen->ir == nullptr || codegen->machine == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_buffer* globals = &codegen->ir->globals;
    if (globals->count != 0 && !zrv_buffer_holds<zrv_ir_global>(globals))
        return ZRV_STATUS_INVALID_STATE;
    for (size_t i = 0; i < globals->count; ++i)
        ZRV_TRY(add_literals_of(codegen, zrv_buffer_at<zrv_ir_global>(globals, i)));
    for (size_t i = 0; i < globals->count; ++i) {
        zrv_data_object object{};
        ZRV_TRY(zrv_cg_copy_data_object(zrv_buffer_at<zrv_ir_global>(globals, i), &object));
        zrv_status status = zrv_buffer_push(&codegen->machine->data_objects, object);
        if (status != ZRV_STATUS_OK) {
            zrv_cg_release_data_object(&object);
            return status;
        }
    }
    return ZRV_STATUS_OK;
}
