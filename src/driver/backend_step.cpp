#include "driver/backend_step.h"

#include <cstdio>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "driver/compiler.h"
#include "driver/dll_step.h"
#include "driver/encode_step.h"
#include "driver/link_step.h"
#include "driver/messages.h"
#include "linker/linker.h"
#include "support/fs.h"

namespace {

using stage = zrv_status (*)(zrv_codegen*);

// "code generation failed in procedure 'NAME': why (STATUS)"; a failure the source is to blame
// for is reported at its place instead, with its own code.
void report_codegen_failure(zrv_compiler* context, const zrv_codegen* codegen, zrv_status status) {
    if (codegen->failure_code != 0 && codegen->failure.length != 0) {
        zrv_compiler_report_at(context, ZRV_DIAG_ASSEMBLER, codegen->failure_code, &codegen->failure_span,
                               zrv_sv(codegen->failure));
        return;
    }
    zrv_string_builder text{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&text); });
    zrv_status built = zrv_string_builder_append_cstr(&text, "code generation failed");
    if (built == ZRV_STATUS_OK && codegen->failed_function.length != 0) {
        built = zrv_string_builder_append_cstr(&text, " in procedure '");
        if (built == ZRV_STATUS_OK)
            built = zrv_string_builder_append(&text, zrv_sv(codegen->failed_function));
        if (built == ZRV_STATUS_OK)
            built = zrv_string_builder_append_cstr(&text, "'");
    }
    if (built == ZRV_STATUS_OK)
        built = zrv_string_builder_appendf(&text, ": %s", codegen->failure.length != 0 ? codegen->failure.data
                                                                                       : zrv_status_name(status));
    if (built == ZRV_STATUS_OK)
        zrv_compiler_report(context, ZRV_DRIVER_CODEGEN_FAILED, zrv_sv(text));
}

// The code generator's stages; the machine module stays in the context for the encoder.
zrv_status generate_code(zrv_compiler* context) {
    zrv_codegen codegen{};
    ZRV_TRY(zrv_codegen_init(&codegen, &context->options, &context->diag, &context->ir, &context->machine));
    codegen.check_instruction = zrv_asm_check_instruction;
    constexpr stage kStages[] = {zrv_codegen_select_instructions, zrv_codegen_allocate_registers,
                                 zrv_codegen_improve_code, zrv_codegen_check_float_stack, zrv_codegen_emit_frames,
                                 zrv_codegen_add_dll_entry, zrv_codegen_finalize_module};
    zrv_status status = ZRV_STATUS_OK;
    for (stage run : kStages) {
        status = run(&codegen);
        if (status != ZRV_STATUS_OK)
            break;
    }
    if (status != ZRV_STATUS_OK)
        report_codegen_failure(context, &codegen, status);
    codegen.machine = nullptr;  // owned by the context
    zrv_codegen_release(&codegen);
    return status;
}

// The files the run writes; after a failure none of them may remain, broken or stale.
void remove_outputs(const zrv_compiler* context) {
    const zrv_build_options* options = &context->options;
    zrv_file_remove(options->output_path);
    if (!options->emit_map || options->emit_mode == ZRV_EMIT_OBJ)
        return;
    if (options->map_path.length != 0) {
        zrv_file_remove(options->map_path);
        return;
    }
    zrv_owned_string map{};
    if (zrv_derive_map_path(options->output_path, &map) == ZRV_STATUS_OK)
        zrv_file_remove(zrv_sv(map));
    zrv_owned_string_release(&map);
}

zrv_status encode(zrv_compiler* context) {
    zrv_status status = zrv_compiler_encode_object(context);
    if (status != ZRV_STATUS_OK && context->diag.error_count == 0) {
        zrv_string_builder text{};
        if (zrv_string_builder_appendf(&text, "the machine code could not be encoded: %s", zrv_status_name(status)) ==
            ZRV_STATUS_OK)
            zrv_compiler_report(context, ZRV_DRIVER_ENCODE_FAILED, zrv_sv(text));
        zrv_string_builder_release(&text);
    }
    return status;
}

}  // namespace

zrv_status zrv_compiler_build_outputs(zrv_compiler* context) {
    if (context == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // A product of an earlier run is removed too: it must not pass for the result of this one.
    zrv_status status = zrv_compiler_check_dll_exports(context);
    if (status == ZRV_STATUS_OK)
        status = generate_code(context);
    // Each stage's input is released once the next stage holds what it needs, so the peak is
    // the largest stage rather than their sum: the machine module keeps its own names, and the
    // object its own after encoding. A DLL's link still reads its exports from the IR.
    if (status == ZRV_STATUS_OK && context->options.emit_mode != ZRV_EMIT_DLL)
        zrv_ir_module_release(&context->ir);
    if (status == ZRV_STATUS_OK)
        status = encode(context);
    if (status == ZRV_STATUS_OK)
        zrv_cg_clear_machine_module(&context->machine);
    if (status == ZRV_STATUS_OK && context->options.emit_mode != ZRV_EMIT_OBJ)
        status = zrv_compiler_link_image(context);
    if (status != ZRV_STATUS_OK)
        remove_outputs(context);
    return status;
}
