/*
 * Handles DLL builds: one check refuses a program with no exported, non-external IR function, and
 * one pass registers each such function with the linker as an export. Both return OK at once
 * outside DLL mode.
 */
#include "driver/dll_step.h"

#include "driver/compiler.h"
#include "driver/messages.h"
#include "linker/linker.h"

namespace {

bool is_exported_procedure(const zrv_ir_function* function) {
    return function->exported && !function->external;
}

}  // namespace

zrv_status zrv_compiler_check_dll_exports(zrv_compiler* context) {
    if (context == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (context->options.emit_mode != ZRV_EMIT_DLL)
        return ZRV_STATUS_OK;
    const zrv_buffer* functions = &context->ir.functions;
    // The first qualifying function ends the scan, and an empty function list falls through to the
    // error.
    for (size_t i = 0; i < functions->count; ++i)
        if (is_exported_procedure(zrv_buffer_at<zrv_ir_function>(functions, i)))
            return ZRV_STATUS_OK;
    // The report only adds the message to the records; the returned status, not the report, tells
    // the caller the build failed.
    zrv_compiler_report(context, ZRV_DRIVER_DLL_WITHOUT_EXPORTS,
                        zrv_sv("the DLL exports nothing: mark the procedures it offers with EXPORT"));
    return ZRV_STATUS_SEMANTIC_ERROR;
}

zrv_status zrv_compiler_add_dll_exports(zrv_compiler* context, zrv_linker* linker) {
    if (context == nullptr || linker == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (context->options.emit_mode != ZRV_EMIT_DLL)
        return ZRV_STATUS_OK;
    const zrv_buffer* functions = &context->ir.functions;
    for (size_t i = 0; i < functions->count; ++i) {
        const zrv_ir_function* function = zrv_buffer_at<zrv_ir_function>(functions, i);
        if (!is_exported_procedure(function))
            continue;
        // The encoder writes the procedure's name with the C underscore, as the linker expects.
        zrv_string_view name = function->alias.length != 0 ? function->alias : function->name;
        // An empty alias falls back to the function's name, so both arguments are then the same;
        // ZRV_TRY stops at the first failing export, with the earlier ones already added.
        ZRV_TRY(zrv_linker_add_export(linker, name, function->name));
    }
    return ZRV_STATUS_OK;
}
