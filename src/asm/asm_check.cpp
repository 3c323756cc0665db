// Whether the encoder accepts one instruction: it is encoded into a scratch object and dropped.
#include "asm/asm.h"
#include "asm/x86_encoder.h"

// Encodes the instruction exactly as the module encoder would, but into a throwaway object; the
// context has no assembler and no function, so any label name gets function id 0.
zrv_status zrv_asm_check_instruction(const zrv_machine_instr* instr) {
    if (instr == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_object_file scratch{};
    zrv_asm_context context{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_asm_context_release(&context);
        zrv_object_file_release(&scratch);
    });
    ZRV_TRY(zrv_object_file_init(&scratch));
    ZRV_TRY(zrv_asm_context_init(&context, nullptr, &scratch));
    uint32_t index = 0;
    zrv_object_section* section = nullptr;
    // The same .text template the module encoder uses, so the check sees the same section
    // settings.
    ZRV_TRY(zrv_get_or_create_section(&scratch, zrv_sv(".text"), ZRV_SECTION_TEXT, 0x60000020, 16, &index, &section));
    context.code_section = index;
    return zrv_emit_instruction(&context, section, instr);
}
