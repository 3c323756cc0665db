// Import resolution: names, the built-in import table, the three resolvers, .idata and thunks.
#pragma once
#include <cstdint>

#include "linker/linker.h"

// One row of the built-in import table; the table ends with a row whose key is null.
struct zrv_known_import {
    const char* key;  // upper-case lookup key
    const char* export_name;
    const char* dll;
};

extern const zrv_known_import g_known_imports[];

// Without leading and trailing blanks, line ends included; a view into text.
zrv_string_view zrv_trim_spaces(zrv_string_view text);
// Drops one leading '_' and a trailing "@digits" (or a bare trailing '@'); the result is a
// view into name.
zrv_string_view zrv_normalize_import_symbol(zrv_string_view name);
// Trimmed, unquoted, with ".dll" appended unless the last component already ends in ".dll".
zrv_status zrv_make_canonical_dll_name(zrv_string_view text, zrv_owned_string* out);
// Optional '#' then decimal digits below 65536.
zrv_status zrv_parse_decimal_ordinal(zrv_string_view text, uint16_t* out);
// The DLL of the first row whose key equals name ignoring case, or null.
const char* zrv_known_import_find_dll(zrv_string_view name, const char** out_export_name);

zrv_status zrv_find_or_add_import_binding(zrv_linker* linker, zrv_string_view symbol_name,
                                          zrv_string_view dll, zrv_string_view import_name,
                                          uint16_t ordinal, bool by_ordinal, uint32_t* out_index);

// Each gives the binding index and the symbol kind (slot or thunk), NOT_FOUND when it does not
// apply, or an error that stops the link.
zrv_status zrv_try_resolve_import_from_explicit(zrv_linker* linker, zrv_string_view name,
                                                uint32_t* out_binding, uint32_t* out_kind);
zrv_status zrv_try_resolve_import_from_library(zrv_linker* linker, zrv_string_view name,
                                               uint32_t* out_binding, uint32_t* out_kind);
zrv_status zrv_try_resolve_import_from_known_dlls(zrv_linker* linker, zrv_string_view name,
                                                  uint32_t* out_binding, uint32_t* out_kind);

void zrv_import_binding_release(zrv_import_binding* binding);

// Size of .idata; the builder produces exactly this many bytes.
zrv_status zrv_measure_idata_size(const zrv_linker* linker, uint32_t* out_size);
// Fills the section (already placed at its RVA) and data directories 1 and 12.
zrv_status zrv_build_idata_section(zrv_linker* linker, zrv_output_section* section);
// Writes the 6-byte jumps of every thunk binding into .text and records their base relocations.
zrv_status zrv_emit_import_thunks(zrv_linker* linker);
