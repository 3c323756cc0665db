// Finalisation: the IR globals become data objects, after the string literals that selection
// created, in IR order.
#include "codegen/codegen.h"

zrv_status zrv_codegen_finalize_module(zrv_codegen* codegen) {
    if (codegen == nullptr || codegen->ir == nullptr || codegen->machine == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_buffer* globals = &codegen->ir->globals;
    if (globals->count != 0 && !zrv_buffer_holds<zrv_ir_global>(globals))
        return ZRV_STATUS_INVALID_STATE;
    for (size_t i = 0; i < globals->count; ++i) {
        zrv_data_object object{};
        ZRV_TRY(zrv_cg_copy_data_object(zrv_buffer_at<zrv_ir_global>(globals, i), &object));
        zrv_status status = zrv_buffer_push(&codegen->machine->data_objects, object);
        if (status != ZRV_STATUS_OK) {
            zrv_cg_release_data_object(&object);
            return status;
        }
    }
    return ZRV_STATUS_OK;
}
