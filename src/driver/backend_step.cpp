#include "driver/backend_step.h"

#include <cstdio>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "driver/compiler.h"
#include "driver/dll_step.h"
#include "driver/encode_step.h"
#include "driver/link_step.h"
#include "driver/messages.h"
#include "ir/ir_verify.h"
#include "ir/lower.h"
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

enum backend_failure : uint8_t { FAILED_NOWHERE, FAILED_CHECK, FAILED_CODEGEN, FAILED_ENCODING };

// Lowering, code generation and encoding, one function at a time: each function is checked,
// compiled and encoded into the object as soon as lowering says it is final, and then its IR
// body and machine code are dropped, so a large program never holds more than the tree and a
// function or two of IR and machine code. A DLL is lowered whole first (its exports are checked
// before any code is made).
struct backend_run {
    zrv_compiler* context;
    zrv_codegen codegen;
    zrv_asm assembler;
    size_t next;  // the first IR function not taken yet
    bool begun;
    // A failure while lowering still runs is kept for later: lowering's own diagnostics come
    // first, as when the whole module was lowered before any code was made.
    zrv_status failure;
    backend_failure failed_in;
    zrv_ir_verify_report fault;

    zrv_status fail(backend_failure where, zrv_status status) {
        failed_in = where;
        failure = status;
        return status;
    }

    zrv_status begin() {
        if (begun)
            return ZRV_STATUS_OK;
        begun = true;
        if (zrv_status status = zrv_codegen_begin(&codegen); status != ZRV_STATUS_OK)
            return fail(FAILED_CODEGEN, status);
        if (zrv_status status = zrv_asm_begin_object(&assembler); status != ZRV_STATUS_OK)
            return fail(FAILED_ENCODING, status);
        return ZRV_STATUS_OK;
    }

    zrv_status encode_function(size_t index) {
        zrv_machine_function* function = zrv_buffer_at<zrv_machine_function>(&context->machine.functions, index);
        if (zrv_status status = zrv_asm_encode_function(&assembler, function); status != ZRV_STATUS_OK)
            return fail(FAILED_ENCODING, status);
        zrv_cg_release_function_code(function);
        return ZRV_STATUS_OK;
    }

    zrv_status take_function(size_t index) {
        zrv_ir_function* function = zrv_buffer_at<zrv_ir_function>(&context->ir.functions, index);
        if (zrv_ir_verify_function(&context->ir, function, &fault) != ZRV_STATUS_OK)
            return fail(FAILED_CHECK, ZRV_STATUS_INTERNAL_ERROR);
        if (zrv_status status = zrv_codegen_generate_function(&codegen, index); status != ZRV_STATUS_OK)
            return fail(FAILED_CODEGEN, status);
        ZRV_TRY(encode_function(index));
        zrv_ir_release_function_blocks(function);
        return ZRV_STATUS_OK;
    }

    // Functions [next, count) are final.
    zrv_status take(size_t count) {
        if (failed_in != FAILED_NOWHERE)
            return ZRV_STATUS_OK;
        ZRV_TRY(begin());
        for (; next < count; ++next)
            ZRV_TRY(take_function(next));
        return ZRV_STATUS_OK;
    }

    // Everything lowering held back, then the DLL entry and the data objects.
    zrv_status finish() {
        ZRV_TRY(take(context->ir.functions.count));
        if (zrv_status status = zrv_codegen_finish(&codegen); status != ZRV_STATUS_OK)
            return fail(FAILED_CODEGEN, status);
        for (size_t i = context->ir.functions.count; i < context->machine.functions.count; ++i)
            ZRV_TRY(encode_function(i));
        if (zrv_status status = zrv_asm_finish_object(&assembler); status != ZRV_STATUS_OK)
            return fail(FAILED_ENCODING, status);
        return ZRV_STATUS_OK;
    }

    void report() {
        if (failed_in == FAILED_CHECK)
            zrv_compiler_report_ir_fault(context, &fault);
        else if (failed_in == FAILED_ENCODING)
            report_encode_failure(context, failure);
        else if (failed_in == FAILED_CODEGEN)
            report_codegen_failure(context, &codegen, failure);
    }
};

// Keeps going whatever happens to the function: a failure is reported once lowering is done.
zrv_status take_ready_functions(void* data, size_t count) {
    static_cast<backend_run*>(data)->take(count);
    return ZRV_STATUS_OK;
}

// lower: the program is lowered here, functions taken as they become final; otherwise the IR
// module exists already.
zrv_status generate_and_encode(zrv_compiler* context, bool lower) {
    backend_run run{};
    run.context = context;
    zrv_status status =
        zrv_codegen_init(&run.codegen, &context->options, &context->diag, &context->ir, &context->machine);
    run.codegen.check_instruction = zrv_asm_check_instruction;
    if (status == ZRV_STATUS_OK)
        status = zrv_asm_init(&run.assembler, &context->options, &context->machine, &context->object);
    bool whole_first = context->options.emit_mode == ZRV_EMIT_DLL;
    zrv_lowering_sink sink{&run, take_ready_functions};
    if (status == ZRV_STATUS_OK && lower)
        status = zrv_compiler_lower(context, whole_first ? nullptr : &sink);
    if (status == ZRV_STATUS_OK)
        status = zrv_compiler_check_dll_exports(context);
    if (status == ZRV_STATUS_OK && run.failed_in == FAILED_NOWHERE)
        run.finish();
    // After a failure lowering reported, what became of the functions taken before it is moot.
    if (status == ZRV_STATUS_OK && run.failed_in != FAILED_NOWHERE) {
        run.report();
        status = run.failure;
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

zrv_status build_outputs(zrv_compiler* context, bool lower) {
    if (context == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_status status = generate_and_encode(context, lower);
    // Only a DLL's link reads the IR afterwards: the records of its exported procedures.
    if (status == ZRV_STATUS_OK && context->options.emit_mode != ZRV_EMIT_DLL)
        zrv_ir_module_release(&context->ir);
    if (status == ZRV_STATUS_OK && context->options.emit_mode != ZRV_EMIT_OBJ)
        status = zrv_compiler_link_image(context);
    // A product of an earlier run is removed too: it must not pass for the result of this one.
    if (status != ZRV_STATUS_OK)
        remove_outputs(context);
    return status;
}

}  // namespace

zrv_status zrv_compiler_build_outputs(zrv_compiler* context) { return build_outputs(context, false); }

zrv_status zrv_compiler_lower_and_build_outputs(zrv_compiler* context) { return build_outputs(context, true); }
