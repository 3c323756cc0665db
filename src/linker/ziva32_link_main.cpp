// ziva32-link: the compiler's linker as a tool of its own, for COFF objects from any compiler.
//   ziva32-link [--dll] [--windows] [--entry NAME] [--base ADDR] [--map FILE] -o OUT INPUT...
// Inputs ending in ".def" are module-definition files; every other input is a COFF object.
// The exit code is the status number, as for the compiler.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/fs.h"
#include "linker/linker.h"
#include "linker/linker_internal.h"
#include "linker/object_loader.h"
#include "support/fs_platform.h"

namespace {

constexpr const char* kUsage =
    "Usage: ziva32-link [--dll] [--windows] [--entry NAME] [--base ADDR] [--map FILE] -o OUT INPUT...\n";

// Bundles the parsed options with the loaded object files so that link_tool_release can free both
// together, whether or not linking got as far as loading.
struct link_tool {
    zrv_build_options options;
    zrv_buffer objects;  // zrv_object_file, each kept alive until the image is written
};

void link_tool_release(link_tool* tool) {
    // The objects buffer is only set up by load_objects, so this check skips the per-object
    // release when argument parsing failed and no object was ever loaded.
    if (zrv_buffer_holds<zrv_object_file>(&tool->objects)) {
        for (size_t i = 0; i < tool->objects.count; ++i)
            zrv_object_file_release(zrv_buffer_at<zrv_object_file>(&tool->objects, i));
    }
    zrv_buffer_release(&tool->objects);
    zrv_build_options_release(&tool->options);
}

// Base 0 lets strtoull take decimal, 0x hex or leading-0 octal. Zero, values above 32 bits,
// trailing characters and anything that is not a multiple of 0x10000 are refused: 0x400000 passes,
// while 0x401000 fails because its low 16 bits are 0x1000.
bool parse_address(const char* text, uint32_t* out) {
    // strtoull only sets errno on overflow, so it must be cleared first to tell a fresh ERANGE
    // from a stale value.
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || value == 0 || value > 0xFFFFFFFFull || (value & 0xFFFF) != 0)
        return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

zrv_status parse_arguments(link_tool* tool, int argc, char** argv) {
    zrv_build_options* options = &tool->options;
    options->output_path = zrv_string_view{};
    bool dll = false, based = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // An option that needs a value only matches when one follows it. A trailing "--entry" or
        // "-o" therefore falls through to the leading-dash branch and is rejected.
        const bool has_value = i + 1 < argc;
        if (std::strcmp(arg, "--dll") == 0) {
            dll = true;
        } else if (std::strcmp(arg, "--windows") == 0) {
            options->windows_subsystem = 1;
        } else if (std::strcmp(arg, "--entry") == 0 && has_value) {
            options->entry_name = zrv_sv(argv[++i]);
        } else if (std::strcmp(arg, "--base") == 0 && has_value) {
            if (!parse_address(argv[++i], &options->image_base))
                return ZRV_STATUS_INVALID_ARGUMENT;
            based = true;
        } else if (std::strcmp(arg, "--map") == 0 && has_value) {
            options->emit_map = 1;
            options->map_path = zrv_sv(argv[++i]);
        } else if (std::strcmp(arg, "-o") == 0 && has_value) {
            options->output_path = zrv_sv(argv[++i]);
        } else if (arg[0] == '-') {
            return ZRV_STATUS_INVALID_ARGUMENT;
        } else if (zrv_path_is_def_file(zrv_sv(arg))) {
            ZRV_TRY(zrv_buffer_push(&options->libraries, zrv_sv(arg)));
        } else {
            ZRV_TRY(zrv_buffer_push(&options->inputs, zrv_sv(arg)));
        }
    }
    options->emit_mode = dll ? ZRV_EMIT_DLL : ZRV_EMIT_EXE;
    // An explicit --base always wins. Otherwise an EXE keeps the base set by
    // zrv_build_options_init_defaults, and a DLL gets the DLL default.
    if (dll && !based)
        options->image_base = ZRV_PE_DEFAULT_DLL_BASE;
    // A run needs an output path and at least one object; .def files alone are not enough.
    if (options->output_path.length == 0 || options->inputs.count == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return ZRV_STATUS_OK;
}

zrv_status load_objects(link_tool* tool) {
    const zrv_buffer* inputs = &tool->options.inputs;
    ZRV_TRY(zrv_buffer_init_for<zrv_object_file>(&tool->objects, inputs->count));
    for (size_t i = 0; i < inputs->count; ++i) {
        zrv_string_view path = *zrv_buffer_at<zrv_string_view>(inputs, i);
        zrv_file_data file{};
        zrv_status status = zrv_file_read_all(path, &file);
        // A zeroed slot is pushed even when the read failed, so every slot counted by
        // tool->objects gets released later.
        zrv_object_file* object = static_cast<zrv_object_file*>(zrv_buffer_push_zero(&tool->objects));
        if (status == ZRV_STATUS_OK && object == nullptr)
            status = ZRV_STATUS_OUT_OF_MEMORY;
        if (status == ZRV_STATUS_OK)
            status = zrv_object_file_load_from_memory(object, file.bytes.data, file.bytes.size);
        zrv_file_data_release(&file);
        // Loading stops at the first file that fails, naming it and its status. Objects already
        // loaded stay in the buffer for link_tool_release.
        if (status != ZRV_STATUS_OK) {
            std::fprintf(stderr, "ziva32-link: %.*s: %s\n", static_cast<int>(path.length), path.data,
                         zrv_status_name(status));
            return status;
        }
    }
    return ZRV_STATUS_OK;
}

zrv_status run(link_tool* tool) {
    ZRV_TRY(load_objects(tool));
    zrv_diag_engine diagnostics{};
    zrv_image image{};
    zrv_linker linker{};
    // The guard runs on every return, including the early ones from ZRV_TRY. It releases in the
    // reverse order of initialisation.
    auto cleanup = zrv_scope_guard([&] {
        zrv_linker_release(&linker);
        zrv_image_release(&image);
        zrv_diag_engine_release(&diagnostics);
    });
    ZRV_TRY(zrv_diag_engine_init(&diagnostics));
    ZRV_TRY(zrv_linker_init(&linker, &tool->options, &diagnostics, &image));
    // Objects are added in command-line order. They stay owned by tool->objects, which outlives
    // the linker.
    for (size_t i = 0; i < tool->objects.count; ++i)
        ZRV_TRY(zrv_linker_add_object(&linker, zrv_buffer_at<zrv_object_file>(&tool->objects, i)));
    zrv_status status = zrv_linker_link(&linker);
    // Linker errors have printed their own message; anything else gets its status name.
    if (status != ZRV_STATUS_OK && status != ZRV_STATUS_LINK_ERROR)
        std::fprintf(stderr, "ziva32-link: %s\n", zrv_status_name(status));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // This runs before parsing because it is given the addresses of argc and argv and may replace
    // them.
    zrv_platform_prepare_process(&argc, &argv);
    link_tool tool{};
    // Defaults are set first, so parse_arguments only overrides what the command line names.
    zrv_build_options_init_defaults(&tool.options);
    zrv_status status = parse_arguments(&tool, argc, argv);
    if (status != ZRV_STATUS_OK) {
        std::fprintf(stderr, "ziva32-link: %s\n%s", zrv_status_name(status), kUsage);
    } else {
        status = run(&tool);
    }
    link_tool_release(&tool);
    // The status number becomes the exit code, and 0 means success.
    return static_cast<int>(status);
}
