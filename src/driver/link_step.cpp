#include "driver/link_step.h"

#include "codegen/codegen.h"
#include "driver/compiler.h"
#include "driver/dll_step.h"
#include "driver/messages.h"
#include "linker/linker.h"
#include "linker/object_loader.h"

namespace {

// The runtime object read from the first place that has one; a missing one lists where it was sought.
zrv_status read_runtime_object(zrv_compiler* context, zrv_file_data* bytes, zrv_owned_string* path) {
    zrv_string_builder searched{};
    zrv_string_builder message{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_string_builder_release(&searched);
        zrv_string_builder_release(&message);
    });
    zrv_status status = zrv_compiler_read_runtime_object(bytes, path, &searched);
    if (status == ZRV_STATUS_OK)
        return status;
    if (zrv_string_builder_appendf(&message, "cannot read the runtime object: %s; searched: ",
                                   zrv_driver_status_reason(status)) == ZRV_STATUS_OK &&
        zrv_string_builder_append(&message, zrv_sv(searched)) == ZRV_STATUS_OK)
        zrv_compiler_report(context, ZRV_DRIVER_RUNTIME_OBJECT_MISSING, zrv_sv(message));
    return status;
}

// The map path the link writes to: the one given, or the output's name with ".map".
zrv_status map_path_of(const zrv_build_options* options, zrv_owned_string* out) {
    if (options->map_path.length != 0)
        return zrv_owned_string_assign(out, options->map_path);
    return zrv_derive_map_path(options->output_path, out);
}

// A link that fails once the image is laid out failed to write the image or the map. Writing the
// image again (the link step does so anyway) tells which one, so the message can name it.
void report_failed_write(zrv_compiler* context, zrv_linker* linker, zrv_status failure) {
    const zrv_build_options* options = &context->options;
    zrv_status image_status = zrv_linker_write_image(linker, options->output_path);
    if (image_status != ZRV_STATUS_OK || !options->emit_map) {
        zrv_compiler_fail_on_file(context, ZRV_DRIVER_OUTPUT_UNWRITABLE, "cannot write image file",
                                  options->output_path, image_status != ZRV_STATUS_OK ? image_status : failure);
        return;
    }
    zrv_owned_string map_path{};
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&map_path); });
    if (map_path_of(options, &map_path) == ZRV_STATUS_OK)
        zrv_compiler_fail_on_file(context, ZRV_DRIVER_OUTPUT_UNWRITABLE, "cannot write map file", zrv_sv(map_path),
                                  failure);
}

}  // namespace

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
    // A DLL starts at its own entry stub, which runs the entry procedure when it is loaded.
    zrv_build_options link_options = context->options;
    if (link_options.emit_mode == ZRV_EMIT_DLL)
        link_options.entry_name = zrv_sv(ZRV_DLL_ENTRY_SYMBOL);
    ZRV_TRY(zrv_linker_init(&linker, &link_options, &context->diag, &context->image));
    ZRV_TRY(zrv_compiler_add_dll_exports(context, &linker));
    // Objects named by directives would come first; no directive spelling names one yet.
    ZRV_TRY(zrv_linker_add_object(&linker, &context->object));
    ZRV_TRY(read_runtime_object(context, &runtime_bytes, &runtime_path));
    zrv_status status =
        zrv_object_file_load_from_memory(&runtime_object, runtime_bytes.bytes.data, runtime_bytes.bytes.size);
    if (status != ZRV_STATUS_OK)
        return zrv_compiler_fail_on_file(context, ZRV_DRIVER_RUNTIME_OBJECT_INVALID, "cannot load the runtime object",
                                         zrv_sv(runtime_path), status);
    ZRV_TRY(zrv_linker_add_object(&linker, &runtime_object));
    status = zrv_linker_link(&linker);
    if (status != ZRV_STATUS_OK) {
        if (linker.laid_out)
            report_failed_write(context, &linker, status);
        return status;
    }
    status = zrv_linker_write_image(&linker, context->options.output_path);
    if (status != ZRV_STATUS_OK)
        return zrv_compiler_fail_on_file(context, ZRV_DRIVER_OUTPUT_UNWRITABLE, "cannot write image file",
                                         context->options.output_path, status);
    return ZRV_STATUS_OK;
}
