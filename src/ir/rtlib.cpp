/*
 * Keeps a registry of sixteen symbols that generated code may call besides runtime entries: four
 * 64-bit arithmetic support routines with no library, and twelve Win32 imports with their DLL.
 * Init stores the options and prepares a 32-slot symbol buffer. Registration converts each table
 * row into a symbol and appends it. Lookup scans from the front and returns the first name match.
 * Release frees the buffer and zeroes the registry.
 */
#include "ir/rtlib.h"

#include "ir/ir.h"

namespace {

struct intrinsic {
    uint32_t kind;
    const char* name;
    const char* library;
    uint32_t argument_count;
};

// Rows hold kind, name, library (empty for support routines) and argument count. Their order is
// the registration order, and so the search order of zrv_runtime_get_symbol.
constexpr intrinsic kIntrinsics[] = {
    {ZRV_RUNTIME_SYMBOL_SUPPORT, "__div64", "", 2},
    {ZRV_RUNTIME_SYMBOL_SUPPORT, "__mod64", "", 2},
    {ZRV_RUNTIME_SYMBOL_SUPPORT, "__udiv64", "", 2},
    {ZRV_RUNTIME_SYMBOL_SUPPORT, "__umod64", "", 2},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "ExitProcess", "kernel32", 1},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "GetModuleHandleA", "kernel32", 1},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "GetProcAddress", "kernel32", 2},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "LoadLibraryA", "kernel32", 1},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "FreeLibrary", "kernel32", 1},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "MessageBoxA", "user32", 4},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "HeapAlloc", "kernel32", 3},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "HeapFree", "kernel32", 3},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "GetProcessHeap", "kernel32", 0},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "lstrlenA", "kernel32", 1},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "lstrcpyA", "kernel32", 2},
    {ZRV_RUNTIME_SYMBOL_IMPORT, "lstrcatA", "kernel32", 2},
};

// Copies one table row into a registry symbol. link_name is the same view as name, so every
// intrinsic links under the name it is looked up by.
zrv_runtime_symbol symbol_of(const intrinsic& entry) {
    zrv_runtime_symbol symbol{};
    symbol.kind = entry.kind;
    symbol.name = zrv_sv(entry.name);
    symbol.link_name = symbol.name;
    symbol.library = zrv_sv(entry.library);
    // Win32 functions remove their own arguments; the support routines leave that to the caller.
    symbol.convention = entry.kind == ZRV_RUNTIME_SYMBOL_IMPORT ? ZRV_IR_CALLCONV_STDCALL : ZRV_IR_CALLCONV_CDECL;
    symbol.argument_count = entry.argument_count;
    return symbol;
}

}  // namespace

zrv_status zrv_runtime_init(zrv_runtime* runtime, const zrv_build_options* options) {
    if (runtime == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *runtime = zrv_runtime{};
    runtime->options = options;
    return zrv_buffer_init_for<zrv_runtime_symbol>(&runtime->symbols, 32);
}

void zrv_runtime_release(zrv_runtime* runtime) {
    if (runtime == nullptr)
        return;
    zrv_buffer_release(&runtime->symbols);
    *runtime = zrv_runtime{};
}

zrv_status zrv_runtime_register_intrinsics(zrv_runtime* runtime) {
    if (runtime == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!zrv_buffer_holds<zrv_runtime_symbol>(&runtime->symbols))
        ZRV_TRY(zrv_buffer_init_for<zrv_runtime_symbol>(&runtime->symbols, 32));
    // Calling this twice appends all sixteen again; lookups still return the first copy of each
    // name.
    for (const intrinsic& entry : kIntrinsics)
        ZRV_TRY(zrv_buffer_push(&runtime->symbols, symbol_of(entry)));
    return ZRV_STATUS_OK;
}

bool zrv_runtime_symbol_name_matches(const zrv_runtime_symbol* symbol, zrv_string_view name) {
    return symbol != nullptr && zrv_string_view_iequals(symbol->name, name);
}

const zrv_runtime_symbol* zrv_runtime_get_symbol(const zrv_runtime* runtime, zrv_string_view name) {
    // Also rejects a registry whose buffer does not hold runtime symbols, so a lookup on an
    // uninitialised registry returns null instead of scanning.
    if (runtime == nullptr || name.data == nullptr || name.length == 0 ||
        !zrv_buffer_holds<zrv_runtime_symbol>(&runtime->symbols))
        return nullptr;
    for (size_t i = 0; i < runtime->symbols.count; ++i) {
        const zrv_runtime_symbol* symbol = zrv_buffer_at<zrv_runtime_symbol>(&runtime->symbols, i);
        if (zrv_runtime_symbol_name_matches(symbol, name))
            return symbol;
    }
    return nullptr;
}
