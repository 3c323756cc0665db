// The link steps of a compilation: the main object and the runtime object become the image.
#pragma once
#include "support/status.h"

struct zrv_compiler;

// Links the context's object with the runtime object into the output path (and the map when
// asked), then writes the image once more; the context's image is cleared again at the end,
// as the linker that filled it is released.
zrv_status zrv_compiler_link_image(zrv_compiler* context);
