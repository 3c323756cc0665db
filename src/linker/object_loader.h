// Reads the bytes of an i386 COFF object file into the in-memory object model.
#pragma once
#include <cstdint>

#include "asm/object_file.h"

// Fills object from size bytes; the bytes are copied, so the caller may free them afterwards.
// Too few bytes or a null argument leave object untouched; any other failure leaves it empty.
zrv_status zrv_object_file_load_from_memory(zrv_object_file* object, const uint8_t* bytes, uint64_t size);

uint16_t zrv_obj_read_u16_le(const uint8_t* at);
uint32_t zrv_obj_read_u32_le(const uint8_t* at);

zrv_section_kind zrv_obj_section_kind_from_name(zrv_string_view name);
uint32_t zrv_obj_characteristics_alignment(uint32_t characteristics);
