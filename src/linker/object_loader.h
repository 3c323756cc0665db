// Reads the bytes of an i386 COFF object file into the in-memory object model.
#pragma once
#include <cstdint>

#include "asm/object_file.h"

// Fills object from size bytes; the bytes are copied, so the caller may free them afterwards.
// Too few bytes or a null argument leave object untouched; any other failure leaves it empty.
zrv_status zrv_object_file_load_from_memory(zrv_object_file* object, const uint8_t* bytes, uint64_t size);

uint16_t zrv_obj_read_u16_le(const uint8_t* at);
int16_t zrv_obj_read_s16_le(const uint8_t* at);
uint32_t zrv_obj_read_u32_le(const uint8_t* at);

zrv_section_kind zrv_obj_section_kind_from_name(zrv_string_view name);
uint32_t zrv_obj_characteristics_alignment(uint32_t characteristics);

// The string table as kept by the object: its bytes copied once into the object's name store,
// followed by a NUL, so names taken from it are views into that copy.
struct zrv_obj_string_table {
    const char* data;  // null when the file has no usable string table
    uint64_t size;     // bytes of the table, not counting the added NUL
};

zrv_status zrv_obj_store_name(zrv_object_file* store, const void* bytes, uint64_t length, zrv_string_view* out);
zrv_status zrv_obj_copy_short_name(const uint8_t* name_field, zrv_object_file* store, zrv_string_view* out);
zrv_string_view zrv_obj_copy_string_table_name(const zrv_obj_string_table& table, uint64_t offset);
zrv_status zrv_obj_copy_section_name(const uint8_t* name_field, const zrv_obj_string_table& table,
                                     zrv_object_file* store, zrv_string_view* out);
zrv_status zrv_obj_copy_symbol_name(const uint8_t* entry, const zrv_obj_string_table& table,
                                    zrv_object_file* store, zrv_string_view* out);
