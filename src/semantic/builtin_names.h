// Names of the dialect's built-in functions and statements, and of the runtime entries that the
// parser names for built-in statements. The analyser accepts calls of them without a declaration.
// A procedure of the program may take a built-in's name; its calls then reach that procedure, so
// a call is resolved against the program's procedures before this table.
#pragma once
#include "support/strings.h"

// True for a built-in function or statement name, compared without regard to case and without
// its type suffix (LEFT$, Left and ABS% all name built-ins).
bool zrv_builtin_name_is_known(zrv_string_view name);

// True for the runtime entries ("__ziva32_...") that the parser gives built-in statements.
bool zrv_builtin_name_is_runtime_entry(zrv_string_view name);

// The name up to its type suffix ($, %, &, !, #, @, ?): the part that names a procedure.
zrv_string_view zrv_builtin_name_without_suffix(zrv_string_view name);
