// Fuzz target: reads arbitrary bytes as a module-definition file. The reader must end with a
// status and a consistent library (a DLL name, exports with names), never a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "linker/linker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    zrv_import_library library{};
    zrv_status status =
        zrv_parse_def_text(zrv_string_view{text.data(), text.size()}, zrv_sv("fuzz/input.def"), &library);
    if (status == ZRV_STATUS_OK) {
        if (library.dll_name.length == 0)
            __builtin_trap();
        for (size_t i = 0; i < library.exports.count; ++i) {
            const auto* entry = zrv_buffer_at<zrv_import_library_export>(&library.exports, i);
            if (entry->export_name.length == 0 || entry->import_name.length == 0 ||
                (entry->by_ordinal && entry->ordinal == 0))
                __builtin_trap();
        }
    } else if (status != ZRV_STATUS_PARSE_ERROR && status != ZRV_STATUS_LIMIT_EXCEEDED &&
               status != ZRV_STATUS_OUT_OF_MEMORY) {
        __builtin_trap();
    }
    zrv_import_library_release(&library);
    return 0;
}
