// Minimal CodeView debug sections: each holds only the C13 signature.
#pragma once
#include "asm/asm.h"
#include "driver/memory.h"

struct zrv_codeview_builder {
    zrv_blob symbols;  // contents of .debug$S
    zrv_blob types;    // contents of .debug$T
};

zrv_status zrv_codeview_builder_init(zrv_codeview_builder* builder);
// Fills both blobs with the 4-byte signature.
zrv_status zrv_debug_write_codeview(zrv_codeview_builder* builder);
void zrv_codeview_builder_release(zrv_codeview_builder* builder);

// Appends .debug$S and .debug$T to the object being encoded.
zrv_status zrv_add_codeview_sections(zrv_asm* assembler);
