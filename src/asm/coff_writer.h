// Writes an in-memory object as an i386 COFF object file.
#pragma once
#include <cstdint>
#include <cstdio>

#include "asm/object_file.h"
#include "driver/memory.h"
#include "driver/strings.h"

// String-table offsets of names longer than 8 bytes (0 for names stored inline).
struct zrv_writer_string_table {
    zrv_blob bytes;                // starts with its own 4-byte total size
    zrv_buffer section_offsets;    // uint32_t per section
    zrv_buffer symbol_offsets;     // uint32_t per symbol
};

zrv_status zrv_asm_write_coff_object(const zrv_object_file* file, zrv_string_view path);

zrv_status zrv_build_writer_string_table(const zrv_object_file* file,
                                         zrv_writer_string_table* out);
void zrv_writer_string_table_release(zrv_writer_string_table* table);

// 8-byte name fields: inline (NUL-padded) up to 8 bytes, else a string-table reference.
zrv_status zrv_write_section_name_field(FILE* stream, zrv_string_view name, uint32_t offset);
zrv_status zrv_write_symbol_name_field(FILE* stream, zrv_string_view name, uint32_t offset);
zrv_status zrv_write_u16_le_file(FILE* stream, uint16_t value);
zrv_status zrv_write_u32_le_file(FILE* stream, uint32_t value);
