// Operations shared by the linker's own files.
#pragma once
#include <cstdint>

#include "linker/linker.h"

inline constexpr uint32_t ZRV_PE_HEADER_SPACE = 376;  // DOS header and stub, signature, file and optional headers
inline constexpr uint32_t ZRV_PE_SECTION_HEADER_SIZE = 40;
inline constexpr uint32_t ZRV_PE_FILE_ALIGNMENT = 512;
inline constexpr uint32_t ZRV_PE_SECTION_ALIGNMENT = 4096;
inline constexpr uint32_t ZRV_PE_DEFAULT_IMAGE_BASE = 0x400000;
inline constexpr uint32_t ZRV_PE_DEFAULT_DLL_BASE = 0x10000000;
inline constexpr uint32_t ZRV_THUNK_SIZE = 6;
inline constexpr uint32_t ZRV_NO_INDEX = UINT32_MAX;

// Rounds value up to a multiple of alignment in 64 bits, so no 32-bit size can wrap.
inline uint64_t zrv_align_up(uint64_t value, uint64_t alignment) {
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

// Little-endian stores into image bytes.
inline void zrv_put_u16_le(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
inline void zrv_put_u32_le(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Byte order of two names; a name that is a prefix of another sorts first.
int zrv_compare_name_bytes(zrv_string_view a, zrv_string_view b);

// Path names: the whole path up to the last '.' of its last component (after any '/' or '\\'),
// and that component alone without the extension. Both are views into path.
zrv_string_view zrv_path_without_extension(zrv_string_view path);
zrv_string_view zrv_path_stem(zrv_string_view path);
// A path ending in ".def" (any case) names a module-definition file.
bool zrv_path_is_def_file(zrv_string_view path);

inline zrv_output_section* zrv_output_section_at(const zrv_linker* linker, uint32_t index) {
    return zrv_buffer_at<zrv_output_section>(&linker->sections, index);
}

uint32_t zrv_find_output_section(const zrv_linker* linker, zrv_string_view name);
zrv_status zrv_get_or_add_output_section(zrv_linker* linker, zrv_string_view name,
                                         uint32_t characteristics, uint32_t alignment, bool zero_fill,
                                         uint32_t* out_index);
zrv_linked_symbol* zrv_find_global_symbol_exact(const zrv_linker* linker, zrv_string_view name);
zrv_status zrv_add_base_reloc(zrv_linker* linker, uint32_t rva, uint16_t type);
uint32_t zrv_image_base_of(const zrv_linker* linker);

// Resolution pieces.
// Frees the results of an earlier resolution: sections, contributions, symbols, bindings, relocs.
void zrv_linker_discard_results(zrv_linker* linker);

// Layout pieces.
// RVA of value within the contribution of the object's section section_number (1-based) and
// the output section it went to; NOT_FOUND when the object has no such section.
zrv_status zrv_section_symbol_rva(const zrv_linker* linker, const zrv_link_object_ref& ref, int16_t section_number,
                                  uint32_t value, uint32_t* out_rva, uint32_t* out_output_index);

// Export pieces (DLL mode). Gathers the exports the caller asked for, the objects' .drectve
// "-export:" directives and the EXPORTS of a .def file that describes the DLL being built, and
// checks that each names a defined symbol; out_size is the size of their .edata section.
zrv_status zrv_gather_exports(zrv_linker* linker, uint32_t* out_size);
// Fills .edata (already placed at its RVA) and data directory 0 once symbols have addresses.
zrv_status zrv_build_edata_section(zrv_linker* linker, zrv_output_section* section);
void zrv_export_entries_clear(zrv_buffer* entries);
// The DLL's own file name (the output path's last component).
zrv_string_view zrv_output_file_name(const zrv_linker* linker);

// Relocation pieces.
zrv_status zrv_apply_relocations(zrv_linker* linker);
zrv_status zrv_build_reloc_section(zrv_linker* linker, zrv_output_section* section);

// Image pieces.
// Creates or truncates the file and writes the bytes; failing to open, write or close it is IO_ERROR.
zrv_status zrv_linker_write_file(zrv_string_view path, const void* data, uint64_t size);
// Frees the section list and every section's bytes, leaving the rest of the image as it is.
void zrv_image_release_sections(zrv_image* image);
zrv_status zrv_publish_image_sections(zrv_linker* linker, const zrv_buffer* sorted_indices);
