/*
 * Adds .debug$S and .debug$T to the object being encoded, each created or reused by name with
 * 4-byte alignment and given the four signature bytes.
 */
#include "asm/codeview.h"

namespace {

constexpr uint8_t kCodeViewSignature[4] = {4, 0, 0, 0};  // CV_SIGNATURE_C13
constexpr uint32_t kDebugCharacteristics = 0x42000040;   // initialised, discardable, read

zrv_status append_debug_section(zrv_object_file* object, const char* name) {
    zrv_object_section* section = nullptr;
    ZRV_TRY(zrv_get_or_create_section(object, zrv_sv(name), ZRV_SECTION_DEBUG,
                                      kDebugCharacteristics, 4, nullptr, &section));
    // An existing section of the same name is reused, so a second call appends another signature
    // after the first.
    return zrv_blob_append(&section->data, kCodeViewSignature, sizeof kCodeViewSignature);
}

}  // namespace

zrv_status zrv_add_codeview_sections(zrv_asm* assembler) {
    if (assembler == nullptr || assembler->object == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(append_debug_section(assembler->object, ".debug$S"));
    return append_debug_section(assembler->object, ".debug$T");
}
