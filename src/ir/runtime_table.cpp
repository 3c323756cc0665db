/*
 * Adapts the runtime table's exact-name lookup to the compiler's string views, rejecting null or
 * empty names first. Gives readable text for each argument kind, with "unknown" for any other
 * value.
 */
#include "ir/runtime_table.h"

const zrv_rt_entry* zrv_runtime_entry_find(zrv_string_view name) {
    if (name.data == nullptr || name.length == 0)
        return nullptr;
    return zrv_runtime_entry_lookup(std::string_view(name.data, static_cast<size_t>(name.length)));
}

const char* zrv_rt_kind_name(uint32_t kind) {
    switch (kind) {
    case ZRV_RT_NONE:
        return "none";
    case ZRV_RT_INT:
        return "int";
    case ZRV_RT_STR:
        return "string";
    case ZRV_RT_ADDR:
        return "address";
    case ZRV_RT_CODE:
        return "code address";
    case ZRV_RT_REAL:
        return "real";
    default:
        return "unknown";
    }
}
