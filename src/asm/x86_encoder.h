// IA-32 encoding of one machine instruction into the code section of the object being built.
// One pass, no relaxation: branches and calls always carry 32-bit displacements and ALU
// immediates the operation's full width, so no offset changes once written.
#pragma once
#include <cstdint>

#include "asm/asm.h"

zrv_status zrv_emit_instruction(zrv_asm_context* context, zrv_object_section* section,
                                const zrv_machine_instr* instr);

// Hardware codes: general registers 0..7, x87 stack slots 0..7; -1 for the other kind or none.
int zrv_gpr_code(uint32_t reg);
int zrv_st_code(uint32_t reg);
bool zrv_i32_fits_i8(int64_t value);

// ---- building blocks ----------------------------------------------------------

zrv_status zrv_emit_operand_size_prefix(zrv_object_section* section, uint32_t width);
zrv_status zrv_determine_width_unary(const zrv_machine_operand* operand, uint32_t* out);
zrv_status zrv_determine_width_binary(const zrv_machine_operand* first,
                                      const zrv_machine_operand* second, uint32_t* out);
zrv_status zrv_mem_scale_bits(uint8_t scale, uint8_t* out);
zrv_status zrv_emit_memory_modrm(zrv_object_section* section, uint8_t reg_field,
                                 const zrv_machine_operand* memory);
// Register (checked against width: 8-bit forms exist only for codes 0..3) or memory.
zrv_status zrv_emit_modrm_rm(zrv_object_section* section, uint8_t reg_field,
                             const zrv_machine_operand* operand, uint32_t width);
zrv_status zrv_emit_integer_immediate(zrv_object_section* section, int64_t value, uint32_t width);
zrv_status zrv_emit_symbolic_immediate(zrv_asm_context* context, zrv_object_section* section,
                                       const zrv_machine_operand* operand, uint32_t width);
zrv_status zrv_emit_group_immediate(zrv_asm_context* context, zrv_object_section* section,
                                    uint8_t opcode8, uint8_t opcode, uint8_t reg_field,
                                    const zrv_machine_operand* destination,
                                    const zrv_machine_operand* source, uint32_t width);

// ---- instruction families ----------------------------------------------------------

zrv_status zrv_emit_mov(zrv_asm_context* context, zrv_object_section* section,
                        const zrv_machine_instr* instr);
zrv_status zrv_emit_lea(zrv_asm_context* context, zrv_object_section* section,
                        const zrv_machine_instr* instr);
zrv_status zrv_emit_push(zrv_asm_context* context, zrv_object_section* section,
                         const zrv_machine_instr* instr);
zrv_status zrv_emit_pop(zrv_asm_context* context, zrv_object_section* section,
                        const zrv_machine_instr* instr);
// reg, r/m and mem, reg forms of the ALU family and test.
zrv_status zrv_emit_binary_rm_reg(zrv_object_section* section, uint8_t load_opcode,
                                  uint8_t store_opcode, const zrv_machine_operand* destination,
                                  const zrv_machine_operand* source, uint32_t width);
zrv_status zrv_emit_add_sub_logic(zrv_asm_context* context, zrv_object_section* section,
                                  const zrv_machine_instr* instr);
zrv_status zrv_emit_shift(zrv_asm_context* context, zrv_object_section* section,
                          const zrv_machine_instr* instr);
zrv_status zrv_emit_unary_group3(zrv_asm_context* context, zrv_object_section* section,
                                 const zrv_machine_instr* instr);
zrv_status zrv_emit_test(zrv_asm_context* context, zrv_object_section* section,
                         const zrv_machine_instr* instr);
zrv_status zrv_emit_imul(zrv_asm_context* context, zrv_object_section* section,
                         const zrv_machine_instr* instr);
zrv_status zrv_emit_idiv(zrv_asm_context* context, zrv_object_section* section,
                         const zrv_machine_instr* instr);
// Opcode bytes, then a zero rel32 with a REL32 relocation against the target.
zrv_status zrv_emit_branch_symbol(zrv_asm_context* context, zrv_object_section* section,
                                  const uint8_t* opcode, uint32_t opcode_length,
                                  const zrv_machine_operand* target);
zrv_status zrv_emit_call(zrv_asm_context* context, zrv_object_section* section,
                         const zrv_machine_instr* instr);
zrv_status zrv_emit_ret(zrv_asm_context* context, zrv_object_section* section,
                        const zrv_machine_instr* instr);
zrv_status zrv_emit_jmp(zrv_asm_context* context, zrv_object_section* section,
                        const zrv_machine_instr* instr);
zrv_status zrv_emit_jcc(zrv_asm_context* context, zrv_object_section* section,
                        const zrv_machine_instr* instr);
zrv_status zrv_emit_x87_load_store(zrv_asm_context* context, zrv_object_section* section,
                                   const zrv_machine_instr* instr);
zrv_status zrv_emit_x87_arith(zrv_asm_context* context, zrv_object_section* section,
                              const zrv_machine_instr* instr);
