/*
 * Runs the encoder over the compiler's machine module into the compiler's object; the object
 * outlives the encoder. Only in object emit mode is it written out, to the output path or that
 * mode's default name.
 */
#include "asm/asm.h"
#include "asm/coff_writer.h"
#include "driver/compiler.h"

zrv_status zrv_asm_run_stage(zrv_compiler* compiler) {
    if (compiler == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_asm assembler{};
    zrv_status status = zrv_asm_init(&assembler, compiler, &compiler->machine, &compiler->object);
    if (status == ZRV_STATUS_OK)
        status = zrv_asm_encode_module(&assembler);
    zrv_asm_release(&assembler);
    if (status != ZRV_STATUS_OK || compiler->options.emit_mode != ZRV_EMIT_OBJ)
        return status;
    zrv_string_view path = compiler->options.output_path;
    if (path.length == 0)
        path = zrv_sv(zrv_emit_mode_default_output(ZRV_EMIT_OBJ));
    return zrv_asm_write_coff_object(&compiler->object, path);
}
