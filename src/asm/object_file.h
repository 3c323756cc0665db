// In-memory COFF object: written by the module encoder, read from disk by the object loader,
// consumed by the linker. Names are views; after zrv_finalize_name_storage every name of an
// encoded object lives in the object's own name storage.
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "support/status.h"
#include "support/strings.h"

enum zrv_section_kind : uint32_t {
    ZRV_SECTION_TEXT = 0,
    ZRV_SECTION_RDATA = 1,
    ZRV_SECTION_DATA = 2,
    ZRV_SECTION_BSS = 3,
    ZRV_SECTION_DEBUG = 4,
};

// COFF file layout: the i386 machine code and the sizes of the fixed records.
inline constexpr uint16_t ZRV_COFF_MACHINE_I386 = 0x014C;
inline constexpr uint64_t ZRV_COFF_FILE_HEADER_SIZE = 20;
inline constexpr uint64_t ZRV_COFF_SECTION_HEADER_SIZE = 40;
inline constexpr uint64_t ZRV_COFF_RELOCATION_SIZE = 10;
inline constexpr uint64_t ZRV_COFF_SYMBOL_SIZE = 18;

// COFF i386 relocation types.
inline constexpr uint16_t ZRV_COFF_REL_ABSOLUTE = 0;
inline constexpr uint16_t ZRV_COFF_REL_DIR32 = 6;
inline constexpr uint16_t ZRV_COFF_REL_DIR32NB = 7;
inline constexpr uint16_t ZRV_COFF_REL_REL32 = 20;

// COFF storage classes, symbol types and special section numbers.
inline constexpr uint8_t ZRV_COFF_CLASS_EXTERNAL = 2;
inline constexpr uint8_t ZRV_COFF_CLASS_STATIC = 3;
inline constexpr uint8_t ZRV_COFF_CLASS_LABEL = 6;
inline constexpr uint16_t ZRV_COFF_TYPE_FUNCTION = 0x20;
inline constexpr int16_t ZRV_COFF_SECTION_UNDEFINED = 0;
inline constexpr int16_t ZRV_COFF_SECTION_ABSOLUTE = -1;
inline constexpr int16_t ZRV_COFF_SECTION_DEBUG = -2;

// COFF section flags.
inline constexpr uint32_t ZRV_COFF_SCN_CODE = 0x00000020;
inline constexpr uint32_t ZRV_COFF_SCN_INITIALIZED_DATA = 0x00000040;
inline constexpr uint32_t ZRV_COFF_SCN_UNINITIALIZED_DATA = 0x00000080;
inline constexpr uint32_t ZRV_COFF_SCN_ALIGN_MASK = 0x00F00000;
inline constexpr uint32_t ZRV_COFF_SCN_DISCARDABLE = 0x02000000;
inline constexpr uint32_t ZRV_COFF_SCN_EXECUTE = 0x20000000;
inline constexpr uint32_t ZRV_COFF_SCN_READ = 0x40000000;
inline constexpr uint32_t ZRV_COFF_SCN_WRITE = 0x80000000;

struct zrv_object_reloc {
    uint32_t offset;        // position of the 32-bit field within the section data
    uint32_t symbol_index;  // position in the object's symbol list
    uint16_t type;          // ZRV_COFF_REL_*
};

struct zrv_object_section {
    uint32_t index;  // its own position; the COFF section number is index + 1
    uint32_t kind;   // zrv_section_kind
    zrv_string_view name;
    zrv_blob data;           // raw contents; .bss holds its zero bytes in memory
    zrv_buffer relocations;  // zrv_object_reloc
    // Encoded sections keep these without alignment bits (the writer adds them);
    // loaded sections keep the header value unchanged.
    uint32_t characteristics;
    uint32_t alignment;  // bytes, at least 1
};

struct zrv_object_symbol {
    zrv_string_view name;
    uint32_t value;          // offset within the section when defined, else 0
    int16_t section_number;  // 0 undefined, -1 absolute, -2 debug, else section index + 1
    uint16_t type;           // 0x20 for functions
    uint8_t storage_class;   // 2 external, 3 static, 6 label, others from read objects
    uint8_t aux_count;       // aux records after this symbol in a read object
};

struct zrv_object_file {
    zrv_buffer sections;  // zrv_object_section, index = position
    zrv_buffer symbols;   // zrv_object_symbol, position = COFF symbol table index
    zrv_blob names;       // every name, NUL-terminated, after zrv_finalize_name_storage
    // Chunked store for readers that copy names while loading; chunks never move, so views
    // into it stay valid while it grows (see zrv_object_file_store_name).
    zrv_arena name_store;
    // Lookup of symbols by name (zrv_find_symbol_index): an open-addressed table of symbol
    // positions + 1 over the first `indexed_symbols` symbols, caught up on each lookup. Local
    // labels ("$L..." names) are left out until a name of that form is looked up.
    zrv_buffer symbol_slots;  // uint32_t; 0 is an empty slot
    size_t indexed_symbols;
    uint8_t labels_indexed;
};

zrv_status zrv_object_file_init(zrv_object_file* file);
// Frees every section's data and relocations, both lists and the name storage; zeroes the record.
void zrv_object_file_release(zrv_object_file* file);

zrv_object_section* zrv_object_section_ptr(zrv_object_file* file, uint32_t index);
const zrv_object_section* zrv_object_section_ptr(const zrv_object_file* file, uint32_t index);
zrv_object_symbol* zrv_object_symbol_ptr(zrv_object_file* file, uint32_t index);
const zrv_object_symbol* zrv_object_symbol_ptr(const zrv_object_file* file, uint32_t index);

// Appends a section (name not copied, alignment 0 taken as 1). Either out may be null.
zrv_status zrv_create_section(zrv_buffer* sections, zrv_string_view name, uint32_t kind,
                              uint32_t characteristics, uint32_t alignment, uint32_t* out_index,
                              zrv_object_section** out_section);
// Reuses the first section of exactly this name (flags OR-ed in, alignment raised), else creates.
zrv_status zrv_get_or_create_section(zrv_object_file* file, zrv_string_view name, uint32_t kind,
                                     uint32_t characteristics, uint32_t alignment,
                                     uint32_t* out_index, zrv_object_section** out_section);

// Position of the first symbol with exactly this name, or -1.
int64_t zrv_find_symbol_index(const zrv_object_file* file, zrv_string_view name);
// The same through the file's name index, which first takes in the symbols added since the last
// lookup (and is rebuilt when the list got shorter). Fails only when the index cannot grow.
zrv_status zrv_object_symbol_index_find(zrv_object_file* file, zrv_string_view name, int64_t* out);
zrv_status zrv_add_symbol(zrv_object_file* file, zrv_string_view name, uint32_t value,
                          int16_t section_number, uint16_t type, uint8_t storage_class,
                          uint8_t aux_count, uint32_t* out_index);
// Finds or adds an undefined symbol; an existing one takes type and class only where its own are 0.
zrv_status zrv_get_or_add_symbol(zrv_object_file* file, zrv_string_view name, uint16_t type,
                                 uint8_t storage_class, uint32_t* out_index);
// Adds a defined symbol or completes an undefined one; a second definition is ALREADY_EXISTS.
zrv_status zrv_define_symbol(zrv_object_file* file, zrv_string_view name, uint32_t value,
                             int16_t section_number, uint16_t type, uint8_t storage_class,
                             uint32_t* out_index);

// The COFF section number (index + 1) of the section at index; LIMIT_EXCEEDED past the
// signed 16-bit field.
zrv_status zrv_coff_section_number(uint32_t index, int16_t* out);
zrv_status zrv_section_current_offset(const zrv_object_section* section, uint32_t* out);
zrv_status zrv_append_relocation(zrv_object_section* section, uint32_t offset,
                                 uint32_t symbol_index, uint16_t type);
// Appends fill bytes until the data length is a multiple of alignment (no-op for 0 and 1).
zrv_status zrv_align_section_contents(zrv_object_section* section, uint32_t alignment,
                                      uint8_t fill);

// IMAGE_SCN_ALIGN_* flag for a power-of-two alignment from 1 to 8192, else 0.
uint32_t zrv_alignment_characteristics(uint32_t alignment);

// Copies every section and symbol name into the object's name storage and re-points the views.
zrv_status zrv_finalize_name_storage(zrv_object_file* file);

// Copies bytes plus a NUL into name_store and returns a view that stays valid for the life of
// the object; length 0 gives the empty view and stores nothing.
zrv_status zrv_object_file_store_name(zrv_object_file* file, const void* bytes, uint64_t length,
                                      zrv_string_view* out);
