// What a DLL build adds to a compilation: its exports, and the refusal of a DLL with none.
#pragma once
#include "support/status.h"

struct zrv_compiler;
struct zrv_linker;

// In DLL mode, a program without any EXPORTed procedure is refused: such a DLL could be loaded
// but nothing in it could be called. OK in every other mode.
zrv_status zrv_compiler_check_dll_exports(zrv_compiler* context);
// Asks the linker to export every EXPORTed procedure under the name it was written with, or
// under its ALIAS.
zrv_status zrv_compiler_add_dll_exports(zrv_compiler* context, zrv_linker* linker);
