/*
 * Sets up and tears down the code generator's state and drives the one-function-at-a-time
 * pipeline. zrv_codegen_begin builds the callee table. zrv_codegen_generate_function then takes
 * each IR function in index order through lowering, an operand check, peephole improvement, an x87
 * stack check in debug builds, and frame emission. zrv_codegen_finish adds the DLL entry and the
 * data objects. zrv_cg_fail keeps only the first failure text, for the driver to print.
 */
#include "codegen/codegen.h"

#include <cstdarg>
#include <cstdio>

#include "codegen/peephole.h"
#include "codegen/select_internal.h"

zrv_status zrv_codegen_init(zrv_codegen* codegen, const zrv_build_options* options,
                            zrv_diag_engine* diagnostics, const zrv_ir_module* ir,
                            zrv_machine_module* machine) {
    if (codegen == nullptr || options == nullptr || ir == nullptr || machine == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *codegen = zrv_codegen{};
    codegen->options = options;
    codegen->diagnostics = diagnostics;
    codegen->ir = ir;
    codegen->machine = machine;
    // Cleared before being initialised, so a reused machine module starts empty.
    zrv_cg_clear_machine_module(machine);
    zrv_status status = zrv_cg_init_machine_module(machine);
    if (status != ZRV_STATUS_OK)
        *codegen = zrv_codegen{};
    return status;
}

void zrv_codegen_release(zrv_codegen* codegen) {
    if (codegen == nullptr)
        return;
    if (codegen->machine != nullptr)
        zrv_cg_clear_machine_module(codegen->machine);
    zrv_cg_release_callees(codegen);
    zrv_buffer_release(&codegen->literals_made);
    zrv_owned_string_release(&codegen->failure);
    zrv_owned_string_release(&codegen->failed_function);
    *codegen = zrv_codegen{};
}

zrv_status zrv_cg_fail(zrv_codegen* codegen, const char* format, ...) {
    // Only the first failure text is kept; later calls still return CODEGEN_ERROR.
    if (codegen == nullptr || codegen->failure.length != 0)
        return ZRV_STATUS_CODEGEN_ERROR;
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    // Text longer than 255 characters is cut off. An empty or failed format leaves `failure`
    // empty, so a later call can still record its own text.
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length > 0)
        zrv_owned_string_assign(&codegen->failure, zrv_sv(text));
    return ZRV_STATUS_CODEGEN_ERROR;
}

zrv_status zrv_codegen_begin(zrv_codegen* codegen) {
    if (codegen == nullptr || codegen->ir == nullptr || codegen->machine == nullptr || codegen->options == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_buffer* functions = &codegen->ir->functions;
    // Begin must run once, before any function is generated; an IR function list holding other
    // element types is also refused.
    if (codegen->machine->functions.count != 0 ||
        (functions->count != 0 && !zrv_buffer_holds<zrv_ir_function>(functions)))
        return ZRV_STATUS_INVALID_STATE;
    return zrv_cg_build_callees(codegen);
}

// Each stage of the module-wide list, applied to the one function.
zrv_status zrv_codegen_generate_function(zrv_codegen* codegen, size_t index) {
    if (codegen == nullptr || codegen->ir == nullptr || codegen->machine == nullptr ||
        index >= codegen->ir->functions.count)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The callee table points into the IR's function list: no function may come after it.
    if (codegen->machine->functions.count != index || codegen->callees.count != codegen->ir->functions.count)
        return ZRV_STATUS_INVALID_STATE;
    const zrv_ir_function* function = zrv_buffer_at<zrv_ir_function>(&codegen->ir->functions, index);
    ZRV_TRY(zrv_cg_lower_function(codegen, function, zrv_cg_callee_at(codegen, index, function->id)));
    zrv_machine_function* machine = zrv_buffer_at<zrv_machine_function>(&codegen->machine->functions, index);
    ZRV_TRY(zrv_cg_check_function_operands(machine));
    ZRV_TRY(zrv_cg_improve_function(machine));
#ifndef NDEBUG
    // The x87 depth check runs only when NDEBUG is not defined.
    ZRV_TRY(zrv_cg_check_x87_function(codegen, machine));
#endif
    return zrv_cg_emit_function_frame(codegen, machine, index);
}

zrv_status zrv_codegen_finish(zrv_codegen* codegen) {
    // The DLL entry comes first; the data objects follow it.
    ZRV_TRY(zrv_codegen_add_dll_entry(codegen));
    return zrv_codegen_finalize_module(codegen);
}
