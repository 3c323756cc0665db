// Registry of the symbols generated code may need besides the runtime library's own entries:
// 64-bit arithmetic support routines and Win32 functions, with library and argument count.
// The runtime's own entry points are described by ir/runtime_table.h.
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "support/options.h"
#include "support/status.h"
#include "support/strings.h"

enum zrv_runtime_symbol_kind : uint32_t {
    ZRV_RUNTIME_SYMBOL_SUPPORT = 1,  // arithmetic support routine
    ZRV_RUNTIME_SYMBOL_IMPORT = 2,   // imported Win32 function
};

struct zrv_runtime_symbol {
    uint32_t kind;  // zrv_runtime_symbol_kind
    zrv_string_view name;       // the name it is looked up by
    zrv_string_view link_name;  // the name it is linked under
    zrv_string_view library;    // DLL base name of an import, empty for support routines
    uint32_t convention;        // zrv_ir_callconv: 1 stdcall (imports), 2 cdecl (support routines)
    uint32_t argument_count;
};

struct zrv_runtime {
    const zrv_build_options* options;  // may be null
    zrv_buffer symbols;                // zrv_runtime_symbol; the texts are constants
};

zrv_status zrv_runtime_init(zrv_runtime* runtime, const zrv_build_options* options);
void zrv_runtime_release(zrv_runtime* runtime);
// Appends the sixteen built-in symbols in order; on a failing append the ones before it stay.
zrv_status zrv_runtime_register_intrinsics(zrv_runtime* runtime);
// First symbol of that name, ignoring ASCII case; null for a missing registry or an empty name.
const zrv_runtime_symbol* zrv_runtime_get_symbol(const zrv_runtime* runtime, zrv_string_view name);
bool zrv_runtime_symbol_name_matches(const zrv_runtime_symbol* symbol, zrv_string_view name);
