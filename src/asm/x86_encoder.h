// IA-32 encoding of one machine instruction into the code section of the object being built.
// One pass, no relaxation: branches and calls always carry 32-bit displacements and ALU
// immediates the operation's full width, so no offset changes once written.
#pragma once

#include "asm/asm.h"

// Appends the instruction's bytes (and relocations for label and symbol operands) to section;
// a LABEL defines its symbol at the current offset. Shapes without an encoding are
// INVALID_ARGUMENT.
zrv_status zrv_emit_instruction(zrv_asm_context* context, zrv_object_section* section,
                                const zrv_machine_instr* instr);
