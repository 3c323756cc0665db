#include "driver/link_step.h"

#include "driver/compiler.h"
#include "linker/linker.h"
#include "linker/object_loader.h"

zrv_status zrv_compiler_link_image(zrv_compiler* context) {
    if (context == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_image_release(&context->image);
    zrv_linker linker{};
    zrv_file_data runtime_bytes{};
    zrv_owned_string runtime_path{};
    zrv_object_file runtime_object{};
    // The linker refers to both objects until it is released, so it goes first.
    auto cleanup = zrv_scope_guard([&] {
        zrv_linker_release(&linker);
        zrv_object_file_release(&runtime_object);
        zrv_owned_string_release(&runtime_path);
        zrv_file_data_release(&runtime_bytes);
    });
    ZRV_TRY(zrv_linker_init(&linker, &context->options, &context->diag, &context->image));
    // Objects named by directives would come first; no directive spelling names one yet.
    ZRV_TRY(zrv_linker_add_object(&linker, &context->object));
    ZRV_TRY(zrv_compiler_read_runtime_object(&runtime_bytes, &runtime_path));
    ZRV_TRY(zrv_object_file_load_from_memory(&runtime_object, runtime_bytes.bytes.data, runtime_bytes.bytes.size));
    ZRV_TRY(zrv_linker_add_object(&linker, &runtime_object));
    ZRV_TRY(zrv_linker_link(&linker));
    return zrv_linker_write_image(&linker, context->options.output_path);
}
