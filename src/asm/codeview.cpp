#include "asm/codeview.h"

namespace {

constexpr uint8_t kCodeViewSignature[4] = {4, 0, 0, 0};  // CV_SIGNATURE_C13
constexpr uint32_t kDebugCharacteristics = 0x42000040;   // initialised, discardable, read

zrv_status append_debug_section(zrv_object_file* object, const char* name, const zrv_blob* data) {
    zrv_object_section* section = nullptr;
    ZRV_TRY(zrv_get_or_create_section(object, zrv_sv(name), ZRV_SECTION_DEBUG,
                                      kDebugCharacteristics, 4, nullptr, &section));
    return zrv_blob_append(&section->data, data->data, data->size);
}

}  // namespace

zrv_status zrv_codeview_builder_init(zrv_codeview_builder* builder) {
    if (builder == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *builder = zrv_codeview_builder{};
    return ZRV_STATUS_OK;
}

zrv_status zrv_debug_write_codeview(zrv_codeview_builder* builder) {
    if (builder == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(zrv_blob_append(&builder->symbols, kCodeViewSignature, sizeof kCodeViewSignature));
    return zrv_blob_append(&builder->types, kCodeViewSignature, sizeof kCodeViewSignature);
}

void zrv_codeview_builder_release(zrv_codeview_builder* builder) {
    if (builder == nullptr)
        return;
    zrv_blob_release(&builder->symbols);
    zrv_blob_release(&builder->types);
}

zrv_status zrv_add_codeview_sections(zrv_asm* assembler) {
    if (assembler == nullptr || assembler->object == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_codeview_builder builder{};
    ZRV_TRY(zrv_codeview_builder_init(&builder));
    zrv_scope_guard release([&builder] { zrv_codeview_builder_release(&builder); });
    ZRV_TRY(zrv_debug_write_codeview(&builder));
    ZRV_TRY(append_debug_section(assembler->object, ".debug$S", &builder.symbols));
    return append_debug_section(assembler->object, ".debug$T", &builder.types);
}
