// Text form of an IR module for tests and debugging; the compile driver does not print it.
#pragma once

#include "ir/ir.h"

// "; ZRV32 IR Module", the next value id, the type table, a globals marker and every function
// with its blocks and instructions.
zrv_status zrv_ir_dump_module(const zrv_ir_module* module, zrv_owned_string* out);
