/*
 * Turns the machine module into the context's object through a short-lived assembler and, in
 * object mode only, writes that object out as a COFF file.
 */
#include "driver/encode_step.h"

#include "asm/asm.h"
#include "asm/coff_writer.h"
#include "driver/compiler.h"
#include "driver/messages.h"

zrv_status zrv_compiler_encode_object(zrv_compiler* context) {
    if (context == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_asm assembler{};
    zrv_status status = zrv_asm_init(&assembler, &context->options, &context->machine, &context->object);
    if (status == ZRV_STATUS_OK)
        status = zrv_asm_encode_module(&assembler);
    // The assembler is released whether its init or the encoding failed, before the status decides
    // what follows; the object it filled belongs to the context.
    zrv_asm_release(&assembler);
    if (status != ZRV_STATUS_OK || context->options.emit_mode != ZRV_EMIT_OBJ)
        return status;
    return zrv_compiler_write_object(context);
}

zrv_status zrv_compiler_write_object(zrv_compiler* context) {
    // The context must be non-null here, because this function does not check it as the encode
    // step does.
    zrv_string_view path = context->options.output_path;
    if (path.length == 0)
        path = zrv_sv(zrv_emit_mode_default_output(ZRV_EMIT_OBJ));
    zrv_status written = zrv_asm_write_coff_object(&context->object, path);
    if (written != ZRV_STATUS_OK)
        return zrv_compiler_fail_on_file(context, ZRV_DRIVER_OUTPUT_UNWRITABLE, "cannot write object file", path,
                                         written);
    return ZRV_STATUS_OK;
}
