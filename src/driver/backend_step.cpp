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

// "the machine code could not be encoded: STATUS", unless the encoder reported already.
void report_encode_failure(zrv_compiler* context, zrv_status status) {
    if (context->diag.error_count != 0)
        return;
    zrv_string_builder text{};
    if (zrv_string_builder_appendf(&text, "the machine code could not be encoded: %s", zrv_status_name(status)) ==
        ZRV_STATUS_OK)
        zrv_compiler_report(context, ZRV_DRIVER_ENCODE_FAILED, zrv_sv(text));
    zrv_string_builder_release(&text);
}

// Code generation and encoding, one function at a time: each function's machine code is
// encoded into the object as soon as it is complete and then dropped, and so is the IR body it
// came from, so a large program never holds more than one function's machine code.
struct backend_run {
    zrv_compiler* context;
    zrv_codegen codegen;
    zrv_asm assembler;
    bool encoding_failed;

    zrv_status encoded(zrv_status status) {
        encoding_failed = status != ZRV_STATUS_OK;
        return status;
    }

    zrv_status encode_function(size_t index) {
        zrv_machine_function* function = zrv_buffer_at<zrv_machine_function>(&context->machine.functions, index);
        ZRV_TRY(encoded(zrv_asm_encode_function(&assembler, function)));
        zrv_cg_release_function_code(function);
        return ZRV_STATUS_OK;
    }

    zrv_status run() {
        ZRV_TRY(zrv_codegen_begin(&codegen));
        ZRV_TRY(encoded(zrv_asm_begin_object(&assembler)));
        zrv_buffer* ir_functions = &context->ir.functions;
        for (size_t i = 0; i < ir_functions->count; ++i) {
            ZRV_TRY(zrv_codegen_generate_function(&codegen, i));
            ZRV_TRY(encode_function(i));
            zrv_ir_release_function_blocks(zrv_buffer_at<zrv_ir_function>(ir_functions, i));
        }
        ZRV_TRY(zrv_codegen_finish(&codegen));
        for (size_t i = ir_functions->count; i < context->machine.functions.count; ++i)
            ZRV_TRY(encode_function(i));
        return encoded(zrv_asm_finish_object(&assembler));
    }
};

zrv_status generate_and_encode(zrv_compiler* context) {
    backend_run run{};
    run.context = context;
    ZRV_TRY(zrv_codegen_init(&run.codegen, &context->options, &context->diag, &context->ir, &context->machine));
    run.codegen.check_instruction = zrv_asm_check_instruction;
    zrv_status status = zrv_asm_init(&run.assembler, &context->options, &context->machine, &context->object);
    if (status == ZRV_STATUS_OK)
        status = run.run();
    if (status != ZRV_STATUS_OK) {
        if (run.encoding_failed)
            report_encode_failure(context, status);
        else
            report_codegen_failure(context, &run.codegen, status);
    }
    zrv_asm_release(&run.assembler);
    run.codegen.machine = nullptr;  // owned by the context
    zrv_codegen_release(&run.codegen);
    zrv_cg_clear_machine_module(&context->machine);
    if (status == ZRV_STATUS_OK && context->options.emit_mode == ZRV_EMIT_OBJ)
        status = zrv_compiler_write_object(context);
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

}  // namespace

zrv_status zrv_compiler_build_outputs(zrv_compiler* context) {
    if (context == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // A product of an earlier run is removed too: it must not pass for the result of this one.
    zrv_status status = zrv_compiler_check_dll_exports(context);
    if (status == ZRV_STATUS_OK)
        status = generate_and_encode(context);
    // Only a DLL's link reads the IR afterwards: the records of its exported procedures.
    if (status == ZRV_STATUS_OK && context->options.emit_mode != ZRV_EMIT_DLL)
        zrv_ir_module_release(&context->ir);
    if (status == ZRV_STATUS_OK && context->options.emit_mode != ZRV_EMIT_OBJ)
        status = zrv_compiler_link_image(context);
    if (status != ZRV_STATUS_OK)
        remove_outputs(context);
    return status;
}
