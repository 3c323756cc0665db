// The back half of a compilation, once the IR exists: code generation, encoding, and by mode the
// object file or the linked image and map.
#pragma once
#include "support/status.h"

struct zrv_compiler;

// A failing stage records a driver message (what failed and, for code generation, in which
// procedure) and returns its status; no output file of the run is left behind then, not even
// one an earlier run wrote.
zrv_status zrv_compiler_build_outputs(zrv_compiler* context);
// The same from the analysed program: it is lowered here, and each function compiled and encoded
// as soon as it is final, so that a large program's IR and machine code are never whole in memory.
zrv_status zrv_compiler_lower_and_build_outputs(zrv_compiler* context);
