#include "codegen/codegen.h"

#include <cstdarg>
#include <cstdio>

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
    if (codegen == nullptr || codegen->failure.length != 0)
        return ZRV_STATUS_CODEGEN_ERROR;
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length > 0)
        zrv_owned_string_assign(&codegen->failure, zrv_sv(text));
    return ZRV_STATUS_CODEGEN_ERROR;
}
