#include "driver/compiler.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "driver/fs_platform.h"

zrv_status zrv_compiler_init(zrv_compiler* context, const zrv_build_options* options) {
    if (context == nullptr || options == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *context = zrv_compiler{};
    context->options = *options;
    return zrv_diag_engine_init(&context->diag);
}

void zrv_compiler_release(zrv_compiler* context) {
    if (context == nullptr)
        return;
    zrv_buffer_release(&context->tokens.blocks);
    zrv_diag_engine_release(&context->diag);
    *context = zrv_compiler{};
}

zrv_status zrv_write_owned_string(zrv_string_view path, const zrv_owned_string* text) {
    if (text == nullptr || text->data == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return zrv_file_write_all(path, text->data, text->length);
}

void zrv_stub_hit(const char* component, const char* function) {
    std::fprintf(stderr, "[ZRV32 stub] %s::%s is not implemented yet.\n", component ? component : "unknown",
                 function ? function : "unknown");
}

// ---- runtime object search ----------------------------------------------------

namespace {

constexpr const char* kRuntimeObjectPaths[] = {
    "src/runtime/ziva32rt.o",
    "../src/runtime/ziva32rt.o",
    "../../src/runtime/ziva32rt.o",
    "ZIVA32/src/runtime/ziva32rt.o",
};

// Directory of the running compiler, with a trailing '/', or empty when unknown.
zrv_status executable_directory(zrv_owned_string* out) {
    char path[4096];
    if (!zrv_platform_executable_path(path, sizeof path))
        return zrv_owned_string_assign(out, zrv_sv(""));
    zrv_owned_string normalized{};
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&normalized); });
    ZRV_TRY(zrv_path_normalize(zrv_sv(path), &normalized));
    const char* slash = normalized.data ? std::strrchr(normalized.data, '/') : nullptr;
    uint64_t length = slash ? static_cast<uint64_t>(slash - normalized.data) + 1 : 0;
    return zrv_owned_string_assign(out, zrv_sv(normalized.data, length));
}

zrv_status try_read(zrv_string_view path, zrv_file_data* out, zrv_owned_string* object_path) {
    zrv_status status = zrv_file_read_all(path, out);
    if (status != ZRV_STATUS_OK)
        return status;
    status = zrv_owned_string_assign(object_path, path);
    if (status != ZRV_STATUS_OK)
        zrv_file_data_release(out);
    return status;
}

// Beside the compiler itself, so it works from any directory.
zrv_status try_read_beside_executable(zrv_file_data* out, zrv_owned_string* object_path) {
    zrv_owned_string directory{};
    zrv_string_builder candidate{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_owned_string_release(&directory);
        zrv_string_builder_release(&candidate);
    });
    ZRV_TRY(executable_directory(&directory));
    if (directory.length == 0)
        return ZRV_STATUS_NOT_FOUND;
    zrv_status status = ZRV_STATUS_NOT_FOUND;
    for (const char* suffix : {"ziva32rt.o", "../src/runtime/ziva32rt.o"}) {
        candidate.length = 0;
        ZRV_TRY(zrv_string_builder_append(&candidate, zrv_sv(directory)));
        ZRV_TRY(zrv_string_builder_append_cstr(&candidate, suffix));
        status = try_read(zrv_sv(candidate), out, object_path);
        if (status == ZRV_STATUS_OK)
            return status;
    }
    return status;
}

}  // namespace

zrv_status zrv_compiler_read_runtime_object(zrv_file_data* out, zrv_owned_string* object_path) {
    if (out == nullptr || object_path == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_status last = ZRV_STATUS_NOT_FOUND;
    for (const char* path : kRuntimeObjectPaths) {
        last = try_read(zrv_sv(path), out, object_path);
        if (last == ZRV_STATUS_OK)
            return last;
    }
    if (try_read_beside_executable(out, object_path) == ZRV_STATUS_OK)
        return ZRV_STATUS_OK;
    return last;
}

// ---- pipeline -------------------------------------------------------------------

static bool inputs_usable(const zrv_compiler* context) {
    const zrv_buffer* inputs = &context->options.inputs;
    return zrv_buffer_holds<zrv_string_view>(inputs) && inputs->count != 0;
}

zrv_status zrv_compiler_run(zrv_compiler* context) {
    if (context == nullptr || !inputs_usable(context))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The front end is the next stage to land; until it does the run stops here honestly.
    return ZRV_STATUS_UNIMPLEMENTED;
}
