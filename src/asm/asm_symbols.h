// COFF names of machine operands: decorated global symbols and function-local labels.
#pragma once
#include <cstdint>

#include "asm/asm.h"

// "_" + name, except for names beginning with "@" (string literals) or "__imp__" (import slots).
// The result lives in the context's name arena.
zrv_status zrv_decorate_symbol_name(zrv_asm_context* context, zrv_string_view name,
                                    zrv_string_view* out);
// "$L%08X$" with the encoded function's id, then the label; lives in the name arena.
zrv_status zrv_make_local_label_name(zrv_asm_context* context, zrv_string_view label,
                                     zrv_string_view* out);

// Starts a new function: the symbols of numbered labels known so far belong to the one before.
void zrv_asm_begin_function_labels(zrv_asm_context* context);
// Index of the symbol a label or symbol operand names, added undefined when absent.
zrv_status zrv_get_operand_symbol_index(zrv_asm_context* context,
                                        const zrv_machine_operand* operand, uint16_t symbol_type,
                                        uint32_t* out_index);
// Defines the operand's symbol; a second definition is ALREADY_EXISTS.
zrv_status zrv_define_label_symbol(zrv_asm_context* context, const zrv_machine_operand* operand,
                                   uint32_t value, int16_t section_number, uint16_t symbol_type,
                                   uint32_t* out_index);
