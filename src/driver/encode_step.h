// The encoding step of a compilation: the context's machine module becomes its COFF object.
#pragma once
#include "support/status.h"

struct zrv_compiler;

// Encodes the machine module into the context's object; in object mode the object is also
// written to the output path ("a.obj" when none is given).
zrv_status zrv_compiler_encode_object(zrv_compiler* context);
// Writes the context's encoded object to the output path ("a.obj" when none is given).
zrv_status zrv_compiler_write_object(zrv_compiler* context);
