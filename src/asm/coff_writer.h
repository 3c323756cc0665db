// Writes an in-memory object as an i386 COFF object file.
#pragma once

#include "asm/object_file.h"
#include "support/strings.h"

// Names longer than 8 bytes go to the string table; .bss keeps no file bytes. A path that cannot
// be opened or written is IO_ERROR; symbols with aux records are INVALID_STATE.
zrv_status zrv_asm_write_coff_object(const zrv_object_file* file, zrv_string_view path);
