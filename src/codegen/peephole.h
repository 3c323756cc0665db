// Clean-up of selected code before frames are added. Selection gives every IR value its own
// stack slot and every instruction a fixed shape; these rewrites remove the detours that leaves
// (addresses computed only to be dereferenced, values stored and read straight back, truth
// values built only to be tested, jumps to the next block, runtime calls for plain division)
// without changing what the program does.
#pragma once

#include "codegen/machine.h"
#include "support/status.h"

// Rewrites one function in place. Functions with inline assembly are left alone.
zrv_status zrv_cg_improve_function(zrv_machine_function* function);
