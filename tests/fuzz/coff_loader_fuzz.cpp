// Fuzz target: loads arbitrary bytes as a COFF object and, when that succeeds, links the object
// in memory. Loading must end with a status of its failure table and linking with a status,
// never a crash, a leak or a read outside the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "linker/linker.h"
#include "linker/object_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read past the end is caught at the first byte.
    std::vector<uint8_t> bytes(data, data + size);
    zrv_object_file object{};
    zrv_status status = zrv_object_file_load_from_memory(&object, bytes.data(), bytes.size());
    if (status != ZRV_STATUS_OK && status != ZRV_STATUS_INVALID_ARGUMENT && status != ZRV_STATUS_LIMIT_EXCEEDED &&
        status != ZRV_STATUS_OUT_OF_MEMORY)
        __builtin_trap();
    if (status == ZRV_STATUS_OK) {
        // DLL mode: an object without an entry point still goes through the whole layout.
        static zrv_build_options options = [] {
            zrv_build_options o{};
            zrv_build_options_init_defaults(&o);
            o.emit_mode = ZRV_EMIT_DLL;
            return o;
        }();
        zrv_image image{};
        zrv_linker linker{};
        zrv_blob file{};
        if (zrv_linker_init(&linker, &options, nullptr, &image) == ZRV_STATUS_OK &&
            zrv_linker_add_object(&linker, &object) == ZRV_STATUS_OK &&
            zrv_linker_layout_image(&linker) == ZRV_STATUS_OK)
            zrv_build_pe_file_blob(&linker, &file);
        zrv_blob_release(&file);
        zrv_linker_release(&linker);
        zrv_image_release(&image);
    }
    zrv_object_file_release(&object);
    return 0;
}
