// The PE linker: COFF objects and import libraries in, one 32-bit PE image out.
#pragma once
#include <cstdint>

#include "asm/object_file.h"
#include "support/diagnostics.h"
#include "support/memory.h"
#include "support/options.h"
#include "support/strings.h"
#include "linker/image.h"

enum zrv_link_input_kind : uint32_t {
    ZRV_LINK_INPUT_OBJECT = 0,
    ZRV_LINK_INPUT_LIBRARY = 1,
    ZRV_LINK_INPUT_DEF_FILE = 2,
};

// How a global symbol gets its address.
enum zrv_linked_symbol_kind : uint32_t {
    ZRV_LINKED_SECTION = 0,     // defined in a section of an object
    ZRV_LINKED_IMPORT_SLOT = 1, // import reached through its address-table slot (__imp_ names)
    ZRV_LINKED_IMPORT_THUNK = 2,// import reached by a direct call or jump: its thunk in .text
    ZRV_LINKED_ABSOLUTE = 3,    // COFF section number -1; the value is the address
};

inline constexpr uint16_t ZRV_BASE_RELOC_HIGHLOW = 3;

struct zrv_link_input {
    uint32_t kind;  // zrv_link_input_kind
    zrv_owned_string name;
};

struct zrv_link_object_ref {
    const zrv_object_file* object;  // not owned
    uint32_t first_contribution;    // contributions of one object are consecutive, in section order
};

struct zrv_import_library_export {
    zrv_owned_string export_name;
    zrv_owned_string import_name;
    uint16_t ordinal;
    uint8_t by_ordinal;
};

struct zrv_import_library {
    uint32_t kind;  // zrv_link_input_kind: library path or module-definition file
    zrv_owned_string path;
    zrv_owned_string dll_name;
    zrv_buffer exports;  // zrv_import_library_export, in file order
};

// One imported function. RVAs and the thunk place are filled during layout.
struct zrv_import_binding {
    zrv_owned_string symbol_name;  // normalised name, or "#ordinal"
    zrv_owned_string dll_name;     // canonical; compared ignoring ASCII case
    zrv_owned_string import_name;  // hint/name text; empty for ordinal imports
    uint16_t ordinal;
    uint8_t by_ordinal;
    uint8_t needs_thunk;  // some reference reaches it without the __imp_ prefix
    uint32_t lookup_slot_rva;
    uint32_t address_slot_rva;
    uint32_t hint_name_rva;
    uint32_t thunk_offset;  // inside .text
    uint32_t thunk_rva;
};

struct zrv_output_section {
    zrv_owned_string name;        // base name of the object sections merged into it
    zrv_owned_string image_name;  // at most 8 characters
    uint32_t characteristics;
    uint32_t alignment;
    uint8_t zero_fill;
    zrv_blob data;
    uint32_t size;
    uint32_t rva;
    uint32_t file_offset;
    zrv_buffer contributions;  // uint32_t indices into the linker's contributions, in order
};

struct zrv_contribution {
    uint32_t object_index;
    uint32_t section_index;
    uint32_t output_index;
    uint32_t offset;
    uint32_t size;
    uint32_t alignment;
};

// One distinct external name.
struct zrv_linked_symbol {
    zrv_owned_string name;
    uint8_t defined;
    uint32_t object_index;
    uint32_t symbol_index;
    int32_t output_index;  // -1 for absolute symbols and imports
    uint32_t value;
    uint32_t rva;
    uint32_t va;
    uint32_t binding_index;
    uint32_t kind;  // zrv_linked_symbol_kind
};

// One function a DLL exports: the name callers use and the defined symbol behind it.
struct zrv_export_entry {
    zrv_owned_string name;    // export name; unused when by ordinal only
    zrv_owned_string symbol;  // the defining symbol as written (C spelling, without the '_')
    uint16_t ordinal;         // 0 until assigned, or as written in a .def or directive
    uint8_t no_name;          // exported by ordinal only
    uint32_t rva;             // the symbol's address, once laid out
};

struct zrv_base_reloc {
    uint32_t rva;
    uint16_t type;
};

struct zrv_linker {
    const zrv_build_options* options;  // may be null
    zrv_diag_engine* diagnostics;      // may be null
    zrv_buffer inputs;                 // zrv_link_input
    zrv_buffer objects;                // zrv_link_object_ref
    zrv_buffer libraries;              // zrv_import_library
    zrv_buffer sections;               // zrv_output_section
    zrv_buffer contributions;          // zrv_contribution
    zrv_buffer symbols;                // zrv_linked_symbol
    // uint32_t: 1 + the index of a symbol in `symbols`, 0 for an empty slot; open addressing by
    // the name's hash over the first `symbols_indexed` symbols.
    zrv_buffer symbol_slots;
    size_t symbols_indexed;
    zrv_buffer bindings;               // zrv_import_binding
    zrv_buffer base_relocs;            // zrv_base_reloc
    zrv_buffer requested_exports;      // zrv_export_entry given by the caller (DLL mode)
    zrv_buffer exports;                // zrv_export_entry of the laid-out DLL, sorted by name
    zrv_image* image;                  // owned by the caller
    uint8_t resolved;
    uint8_t laid_out;
};

zrv_status zrv_linker_init(zrv_linker* linker, const zrv_build_options* options,
                           zrv_diag_engine* diagnostics, zrv_image* image);
void zrv_linker_release(zrv_linker* linker);
zrv_status zrv_linker_add_object(zrv_linker* linker, const zrv_object_file* object);
// A .def path is read as a module-definition file; any other path names a library of no exports.
zrv_status zrv_linker_add_library(zrv_linker* linker, zrv_string_view path);
zrv_status zrv_linker_resolve_symbols(zrv_linker* linker);
zrv_status zrv_linker_layout_image(zrv_linker* linker);
zrv_status zrv_linker_write_image(zrv_linker* linker, zrv_string_view path);
// Adds the options' libraries, resolves, lays out, writes the image and, when asked, the map.
zrv_status zrv_linker_link(zrv_linker* linker);

// Asks a DLL to export symbol under name (a symbol spelled as in C: "_" + symbol, symbol
// itself, or a stdcall "_symbol@N" is looked up when the DLL is laid out).
zrv_status zrv_linker_add_export(zrv_linker* linker, zrv_string_view name, zrv_string_view symbol);

// Prints "[ZIVA32 linker error] <message>", counts the error; always ZRV_STATUS_LINK_ERROR.
zrv_status zrv_linker_error_text(zrv_linker* linker, const char* message);

zrv_status zrv_derive_map_path(zrv_string_view output_path, zrv_owned_string* out);
zrv_status zrv_write_map_file(zrv_linker* linker, zrv_string_view path);
zrv_status zrv_build_pe_file_blob(zrv_linker* linker, zrv_blob* blob);

// Reads a module-definition file and appends it to the linker's libraries.
zrv_status zrv_parse_def_file(zrv_linker* linker, zrv_string_view path);
// The reader behind it, over text already in memory; def_path gives the default DLL name.
zrv_status zrv_parse_def_text(zrv_string_view text, zrv_string_view def_path,
                              zrv_import_library* out);
void zrv_import_library_release(zrv_import_library* library);
