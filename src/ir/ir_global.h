// Global data symbol of the IR module; the code generator copies it into a data object.
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "support/strings.h"

// An address stored in a global's initial bytes.
struct zrv_ir_reloc {
    uint32_t offset;          // byte offset inside the initial bytes
    uint32_t kind;            // a machine data relocation kind (1: 32-bit absolute address)
    zrv_owned_string symbol;  // the symbol whose address is stored
};

struct zrv_ir_global {
    zrv_owned_string name;
    uint32_t section;  // 0 code, 1 read-only data, 2 initialised data, 3 zero-initialised data
    uint32_t alignment;
    zrv_blob bytes;        // initial contents
    uint32_t zero_fill;    // zero bytes after the contents
    uint8_t is_public;     // 1: external symbol, 0: static
    zrv_buffer relocations;  // zrv_ir_reloc
};
