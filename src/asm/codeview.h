// Minimal CodeView debug sections: each holds only the C13 signature.
#pragma once
#include "asm/asm.h"

// Appends .debug$S and .debug$T to the object being encoded.
zrv_status zrv_add_codeview_sections(zrv_asm* assembler);
