// Which runtime entry a built-in IR opcode calls. Lowering checks that an opcode's entry exists
// before it emits the opcode (a construct whose entry the runtime does not define yet is a
// diagnostic, not a link error), and the code generator pushes exactly the entry's parameters.
//
// Contract for every opcode that has an entry: the instruction's operands are the entry's
// parameters, left to right, one 32-bit word each; lowering supplies missing optional values as
// constants. Exceptions, whose words come from the immediate: file open (56: the file number is
// the immediate's low 16 bits and the open mode its upper bits, beside the name operand), file
// close (57), LOCK and UNLOCK (137, 138: the file number), ON ERROR (100: the immediate is the
// handler's block id, passed as its code address) and try_enter (104: the registration record is
// the operand; the catch block and the block after the TRY come from the immediate).
#pragma once
#include <cstdint>

#include "ir/runtime_table.h"

// The entry name the opcode stands for (also when the runtime does not define it yet), or null
// for core opcodes and for built-ins computed inline or through a Win32 import.
const char* zrv_ir_opcode_entry_name(uint32_t opcode);
// The runtime table's record for that name, or null when the opcode calls no entry or the
// runtime does not define it.
const zrv_rt_entry* zrv_ir_opcode_entry(uint32_t opcode);
// Whether the code generator computes the opcode without calling anything (gosub, varptr,
// sizeof, codeptr, global_addr, the bit operations, the TRY and DATA markers, ...), or calls a
// Win32 import (sleep, msgbox).
bool zrv_ir_opcode_is_inline(uint32_t opcode);
