// The linked PE image: header values, the section table and the bytes of the last file built.
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "support/strings.h"

inline constexpr uint32_t ZRV_PE_DIRECTORY_COUNT = 16;
inline constexpr uint32_t ZRV_PE_DIRECTORY_EXPORT = 0;
inline constexpr uint32_t ZRV_PE_DIRECTORY_IMPORT = 1;
inline constexpr uint32_t ZRV_PE_DIRECTORY_BASERELOC = 5;
inline constexpr uint32_t ZRV_PE_DIRECTORY_IAT = 12;

inline constexpr uint16_t ZRV_PE_SUBSYSTEM_WINDOWS_GUI = 2;
inline constexpr uint16_t ZRV_PE_SUBSYSTEM_WINDOWS_CUI = 3;

struct zrv_data_directory {
    uint32_t rva;
    uint32_t size;
};

// One row of the section table, in table order.
struct zrv_pe_section {
    zrv_string_view name;  // the output section's image name (at most 8 characters), owned by the linker
    uint32_t rva;
    uint32_t virtual_size;  // the output section's size
    zrv_blob data;          // copy of the section's bytes; empty for zero-fill sections
    uint32_t characteristics;
    uint32_t file_offset;  // 0 when the section has no file data
};

struct zrv_image {
    uint32_t image_base;
    uint32_t entry_point_rva;
    uint32_t size_of_image;
    uint32_t size_of_headers;
    uint16_t subsystem;
    zrv_buffer sections;  // zrv_pe_section
    zrv_blob file_bytes;  // the last file built
    zrv_data_directory data_directories[ZRV_PE_DIRECTORY_COUNT];
};

// Frees the section copies and the file bytes and zeroes the record.
void zrv_image_release(zrv_image* image);
