/*
 * Maps a status code to the name of its constant by indexing a table whose entries must stay in
 * the same order as the values 0 to 15 declared in status.h.
 */
#include "support/status.h"

namespace {
constexpr const char* kStatusNames[] = {
    "ZRV_STATUS_OK",
    "ZRV_STATUS_FALSE",
    "ZRV_STATUS_UNIMPLEMENTED",
    "ZRV_STATUS_INVALID_ARGUMENT",
    "ZRV_STATUS_OUT_OF_MEMORY",
    "ZRV_STATUS_IO_ERROR",
    "ZRV_STATUS_NOT_FOUND",
    "ZRV_STATUS_ALREADY_EXISTS",
    "ZRV_STATUS_LIMIT_EXCEEDED",
    "ZRV_STATUS_INVALID_STATE",
    "ZRV_STATUS_PARSE_ERROR",
    "ZRV_STATUS_SEMANTIC_ERROR",
    "ZRV_STATUS_IR_ERROR",
    "ZRV_STATUS_CODEGEN_ERROR",
    "ZRV_STATUS_LINK_ERROR",
    "ZRV_STATUS_INTERNAL_ERROR",
};
}  // namespace

const char* zrv_status_name(zrv_status status) {
    // The compare is unsigned, so any code of 16 or more gets the unknown name.
    if (status < sizeof(kStatusNames) / sizeof(kStatusNames[0]))
        return kStatusNames[status];
    return "ZRV_STATUS_UNKNOWN";
}
