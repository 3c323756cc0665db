// Machine-level module: functions of blocks of x86-32 instructions over explicit operands, and
// the data objects bound for .text, .rdata, .data and .bss. Filled by the code generator, read
// by the encoder. Every name is an owned heap string; an empty name is null with length 0.
// Labels the code generator makes carry no text: they are numbered (see zrv_label_kind), and
// their text is made only where the object needs the label's symbol.
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "support/status.h"
#include "support/strings.h"

struct zrv_ir_global;

enum zrv_operand_kind : uint32_t {
    ZRV_OPND_NONE = 0,
    ZRV_OPND_REG = 1,
    ZRV_OPND_IMM = 2,
    ZRV_OPND_MEM = 3,
    ZRV_OPND_LABEL = 4,   // code label of this module (block or temporary label)
    ZRV_OPND_SYMBOL = 5,  // named global symbol (function, data, runtime entry, import slot)
};

enum zrv_machine_reg : uint32_t {
    ZRV_REG_NONE = 0,
    ZRV_REG_EAX = 1,
    ZRV_REG_EBX = 2,
    ZRV_REG_ECX = 3,
    ZRV_REG_EDX = 4,
    ZRV_REG_ESI = 5,
    ZRV_REG_EDI = 6,
    ZRV_REG_EBP = 7,
    ZRV_REG_ESP = 8,
    ZRV_REG_ST0 = 9,
    ZRV_REG_ST1 = 10,
    ZRV_REG_ST2 = 11,
    ZRV_REG_ST3 = 12,
    ZRV_REG_ST4 = 13,
    ZRV_REG_ST5 = 14,
    ZRV_REG_ST6 = 15,
    ZRV_REG_ST7 = 16,
    // High bytes of EAX, EBX, ECX and EDX: 8-bit operands only (inline assembly writes them).
    ZRV_REG_AH = 17,
    ZRV_REG_BH = 18,
    ZRV_REG_CH = 19,
    ZRV_REG_DH = 20,
};

enum zrv_machine_opcode : uint32_t {
    ZRV_MOP_NONE = 0,
    ZRV_MOP_LABEL = 1,  // defines operand 0 at the current offset; no bytes
    ZRV_MOP_MOV = 2,
    ZRV_MOP_LEA = 3,
    ZRV_MOP_PUSH = 4,
    ZRV_MOP_POP = 5,
    ZRV_MOP_ADD = 6,
    ZRV_MOP_SUB = 7,
    ZRV_MOP_IMUL = 8,
    ZRV_MOP_IDIV = 9,
    ZRV_MOP_XOR = 10,
    ZRV_MOP_AND = 11,
    ZRV_MOP_OR = 12,
    ZRV_MOP_CMP = 13,
    ZRV_MOP_TEST = 14,
    ZRV_MOP_CALL = 15,
    ZRV_MOP_RET = 16,
    ZRV_MOP_JMP = 17,
    ZRV_MOP_JE = 18,
    ZRV_MOP_JNE = 19,
    ZRV_MOP_JL = 20,
    ZRV_MOP_JLE = 21,
    ZRV_MOP_JG = 22,
    ZRV_MOP_JGE = 23,
    ZRV_MOP_FLD = 24,
    ZRV_MOP_FSTP = 25,
    ZRV_MOP_FADD = 26,
    ZRV_MOP_FSUB = 27,
    ZRV_MOP_FMUL = 28,
    ZRV_MOP_FDIV = 29,
    ZRV_MOP_SHL = 30,
    ZRV_MOP_SHR = 31,
    ZRV_MOP_SAR = 32,
    ZRV_MOP_ROL = 33,
    ZRV_MOP_ROR = 34,
    ZRV_MOP_NEG = 35,
    ZRV_MOP_NOT = 36,
    ZRV_MOP_NOP = 37,
    // Beyond what selection emits: instructions inline assembly may write.
    ZRV_MOP_INT = 38,  // software interrupt; int 3 is the breakpoint
    ZRV_MOP_INC = 39,
    ZRV_MOP_DEC = 40,
    ZRV_MOP_CDQ = 41,  // sign-extends EAX into EDX, as IDIV needs
    ZRV_MOP_MUL = 42,  // unsigned EDX:EAX = EAX * r/m
    ZRV_MOP_DIV = 43,  // unsigned EDX:EAX / r/m
    ZRV_MOP_XCHG = 44,
    ZRV_MOP_MOVZX = 45,
    ZRV_MOP_MOVSX = 46,
    ZRV_MOP_BSWAP = 47,
    ZRV_MOP_RDTSC = 48,
    ZRV_MOP_CPUID = 49,  // writes EAX, EBX, ECX and EDX
    ZRV_MOP_ADC = 50,
    ZRV_MOP_SBB = 51,
    // The conditional jumps selection does not need, after JE..JGE above.
    ZRV_MOP_JO = 52,
    ZRV_MOP_JNO = 53,
    ZRV_MOP_JB = 54,
    ZRV_MOP_JAE = 55,
    ZRV_MOP_JBE = 56,
    ZRV_MOP_JA = 57,
    ZRV_MOP_JS = 58,
    ZRV_MOP_JNS = 59,
    ZRV_MOP_JP = 60,
    ZRV_MOP_JNP = 61,
    // SETcc of the byte operand, in the order of the hardware condition codes 0 to 15.
    ZRV_MOP_SETO = 62,
    ZRV_MOP_SETNO = 63,
    ZRV_MOP_SETB = 64,
    ZRV_MOP_SETAE = 65,
    ZRV_MOP_SETE = 66,
    ZRV_MOP_SETNE = 67,
    ZRV_MOP_SETBE = 68,
    ZRV_MOP_SETA = 69,
    ZRV_MOP_SETS = 70,
    ZRV_MOP_SETNS = 71,
    ZRV_MOP_SETP = 72,
    ZRV_MOP_SETNP = 73,
    ZRV_MOP_SETL = 74,
    ZRV_MOP_SETGE = 75,
    ZRV_MOP_SETLE = 76,
    ZRV_MOP_SETG = 77,
    // The rest of the x87 that floating-point code needs. Memory operands take their size from
    // the operand's width; a register operand ST(i) is ZRV_REG_ST0 + i.
    ZRV_MOP_FILD = 78,     // integer m16, m32 or m64 onto the stack
    ZRV_MOP_FISTP = 79,    // integer m16, m32 or m64, rounded by the control word, then pop
    ZRV_MOP_FLDZ = 80,
    ZRV_MOP_FLD1 = 81,
    ZRV_MOP_FCHS = 82,
    ZRV_MOP_FABS = 83,
    ZRV_MOP_FXCH = 84,     // ST0 <-> ST(i); no operand means ST1
    ZRV_MOP_FUCOMIP = 85,  // ST0 against ST(i) into ZF, PF, CF (all three when unordered), pop
    ZRV_MOP_FCOMIP = 86,   // the same, and an invalid-operation exception for any NaN
    ZRV_MOP_FLDCW = 87,    // control word from m16
    ZRV_MOP_FNSTCW = 88,   // control word to m16
    ZRV_MOP_FSQRT = 89,
    // ST(i) <- ST(i) op ST0, then pop; the reversed ones compute ST0 op ST(i). No operand: ST1.
    ZRV_MOP_FADDP = 90,
    ZRV_MOP_FSUBP = 91,    // ST(i) - ST0
    ZRV_MOP_FMULP = 92,
    ZRV_MOP_FDIVP = 93,    // ST(i) / ST0
    ZRV_MOP_FSUBRP = 94,   // ST0 - ST(i)
    ZRV_MOP_FDIVRP = 95,   // ST0 / ST(i)
    ZRV_MOP_FST = 96,      // m32, m64 or ST(i), without popping
    ZRV_MOP_FRNDINT = 97,  // rounds ST0 by the control word
    ZRV_MOP_FNSTSW = 98,   // status word to AX or m16
    ZRV_MOP_FTST = 99,     // ST0 against 0.0 into the status word's condition codes
    ZRV_MOP_FLDPI = 100,
    ZRV_MOP_FINCSTP = 101,
    ZRV_MOP_FFREE = 102,   // marks ST(i) empty
};

// Whether the opcode is an x87 instruction (their register operands are the ST(i) stack).
inline bool zrv_mop_is_x87(uint32_t opcode) {
    return (opcode >= ZRV_MOP_FLD && opcode <= ZRV_MOP_FDIV) || (opcode >= ZRV_MOP_FILD && opcode <= ZRV_MOP_FFREE);
}

enum zrv_data_section : uint32_t {
    ZRV_DATA_TEXT = 0,
    ZRV_DATA_RDATA = 1,
    ZRV_DATA_DATA = 2,
    ZRV_DATA_BSS = 3,
};

enum zrv_data_reloc_kind : uint32_t {
    ZRV_DRELOC_ABSOLUTE = 0,
    ZRV_DRELOC_DIR32 = 1,
    ZRV_DRELOC_DIR32NB = 2,
    ZRV_DRELOC_REL32 = 3,
};

// How a label operand names its label. A numbered label is known by its kind and number alone
// inside its function; its text is the kind's prefix, the function's id and the number:
// "__ziva32_b_<function>_<block id>", "__ziva32_exit_<function>", and for the temporary kinds
// "<prefix><function>_<number>_0". A named label carries its text (labels of inline assembly).
enum zrv_label_kind : uint8_t {
    ZRV_LABEL_NAMED = 0,
    ZRV_LABEL_BLOCK = 1,  // number: the IR block's id
    ZRV_LABEL_EXIT = 2,   // the exit block frames add; number 0
    // Temporary labels; the function's counter of temporary labels numbers them.
    ZRV_LABEL_CMP_DONE = 3,
    ZRV_LABEL_FCMP_DONE = 4,
    ZRV_LABEL_GOSUB_RET = 5,
    ZRV_LABEL_GOSUB_NONE = 6,
    ZRV_LABEL_RESUME_NONE = 7,
    ZRV_LABEL_PROBE = 8,  // the stack probe loop; number 0
    ZRV_LABEL_KIND_COUNT = 9,
};

// Sized for what it holds (a large program has millions of these): kinds, registers and widths
// are all below 256.
struct zrv_machine_operand {
    uint8_t kind;   // zrv_operand_kind
    uint8_t width;  // bits; 0 = not given
    uint8_t reg;    // register operands
    uint8_t label_kind;     // label operands: zrv_label_kind
    uint32_t label_number;  // numbered label operands
    int64_t imm;    // immediate operands
    // memory operands: [base + index * scale + displacement]
    uint8_t base;
    uint8_t index;
    uint8_t scale;  // 1, 2, 4 or 8; 0 is read as 1
    int32_t displacement;
    zrv_owned_string name;  // symbol operands and named labels
};
static_assert(sizeof(zrv_machine_operand) == 48, "an operand is meant to stay small");

// Operand 0 is the destination (Intel order); slots past operand_count are of kind none.
struct zrv_machine_instr {
    uint32_t opcode;  // zrv_machine_opcode
    uint32_t operand_count;
    zrv_machine_operand operands[3];
};

struct zrv_machine_block {
    uint32_t id;
    zrv_machine_operand label;  // the label defined at the block's start; kind none: no label
    zrv_buffer instructions;    // zrv_machine_instr
};

struct zrv_machine_function {
    uint32_t id;  // the IR function's id
    zrv_owned_string name;
    zrv_buffer blocks;  // zrv_machine_block; frame code appends one exit block
    uint32_t frame_size;
    uint32_t locals_size;
    uint8_t external;  // no blocks; only an undefined symbol
    // Callee-saved registers inline assembly uses (ZRV_SAVE_*): the frame saves and restores them.
    uint8_t saved_registers;
    // Inline assembly may address any slot and jump anywhere: the code is left as selected.
    uint8_t has_inline_asm;
    // uint8_t per 4 bytes below EBP (index n: [EBP - 4n]): 1 where the slot of an IR value
    // lies. Those slots are only ever addressed directly, never through a pointer.
    zrv_buffer value_slots;
};

enum zrv_saved_register : uint8_t {
    ZRV_SAVE_EBX = 1,
    ZRV_SAVE_ESI = 2,
    ZRV_SAVE_EDI = 4,
};

struct zrv_data_reloc {
    uint32_t offset;  // inside the initial bytes; offset + 4 <= bytes + zero fill
    uint32_t kind;    // zrv_data_reloc_kind
    zrv_owned_string target;
};

struct zrv_data_object {
    zrv_owned_string name;  // no symbol when empty
    uint32_t section;       // zrv_data_section
    uint32_t alignment;     // 0 = the section's default
    zrv_blob bytes;
    uint32_t zero_fill;
    uint8_t is_public;       // 1: external storage class, 0: static
    zrv_buffer relocations;  // zrv_data_reloc
};

struct zrv_machine_module {
    zrv_buffer functions;     // zrv_machine_function
    zrv_buffer data_objects;  // zrv_data_object
    uint32_t next_function_id;
    uint32_t next_block_id;
};

// ---- names ------------------------------------------------------------------

// "%s%u_%u"; 96 characters or more is INTERNAL_ERROR.
zrv_status zrv_cg_make_name2(const char* prefix, uint32_t a, uint32_t b, zrv_owned_string* out);
// "%s%u_%u_%u"; 128 characters or more is INTERNAL_ERROR.
zrv_status zrv_cg_make_name3(const char* prefix, uint32_t a, uint32_t b, uint32_t c,
                             zrv_owned_string* out);
// Longest text of a numbered label, without the terminating NUL.
inline constexpr size_t ZRV_LABEL_TEXT_MAX = 64;
// Text of a numbered label of the function into out (ZRV_LABEL_TEXT_MAX + 1 bytes, NUL-terminated);
// its length, or 0 for a kind that is not numbered.
size_t zrv_cg_format_label(uint32_t function_id, uint32_t label_kind, uint32_t number, char* out);
// Text of any label operand (numbered or named) of the function.
zrv_status zrv_cg_label_text(uint32_t function_id, const zrv_machine_operand* label, zrv_owned_string* out);
// Whether both are label operands naming the same label.
bool zrv_cg_same_label(const zrv_machine_operand* a, const zrv_machine_operand* b);
// Machine name of an IR function: its own name, or __ziva32_fn_<id>_0 when it has none.
zrv_status zrv_cg_make_function_name(zrv_string_view ir_name, uint32_t function_id,
                                     zrv_owned_string* out);

// ---- operands and instructions ----------------------------------------------

// Inline: selection builds several of these for every IR instruction.
inline zrv_machine_operand zrv_cg_op_none() { return zrv_machine_operand{}; }

inline zrv_machine_operand zrv_cg_op_reg(uint32_t reg, uint32_t width) {
    zrv_machine_operand operand{};
    operand.kind = ZRV_OPND_REG;
    operand.reg = static_cast<uint8_t>(reg);
    operand.width = static_cast<uint8_t>(width);
    return operand;
}

inline zrv_machine_operand zrv_cg_op_imm(int64_t value, uint32_t width) {
    zrv_machine_operand operand{};
    operand.kind = ZRV_OPND_IMM;
    operand.imm = value;
    operand.width = static_cast<uint8_t>(width);
    return operand;
}

inline zrv_machine_operand zrv_cg_op_mem(uint32_t base, int32_t displacement, uint32_t width) {
    zrv_machine_operand operand{};
    operand.kind = ZRV_OPND_MEM;
    operand.base = static_cast<uint8_t>(base);
    operand.scale = 1;
    operand.displacement = displacement;
    operand.width = static_cast<uint8_t>(width);
    return operand;
}

// A numbered label: nothing is allocated, and copies of the operand need no release.
inline zrv_machine_operand zrv_cg_op_label(uint32_t label_kind, uint32_t number) {
    zrv_machine_operand operand{};
    operand.kind = ZRV_OPND_LABEL;
    operand.label_kind = static_cast<uint8_t>(label_kind);
    operand.label_number = number;
    return operand;
}
// A named label owning a copy of the text.
zrv_status zrv_cg_op_label_copy(zrv_string_view name, zrv_machine_operand* out);
zrv_status zrv_cg_op_symbol_copy(zrv_string_view name, uint32_t width, zrv_machine_operand* out);

// The operands are moved in: the instruction owns their names afterwards.
inline zrv_machine_instr zrv_cg_make_instr0(uint32_t opcode) {
    zrv_machine_instr instr{};
    instr.opcode = opcode;
    return instr;
}

inline zrv_machine_instr zrv_cg_make_instr1(uint32_t opcode, zrv_machine_operand op0) {
    zrv_machine_instr instr = zrv_cg_make_instr0(opcode);
    instr.operands[0] = op0;
    instr.operand_count = 1;
    return instr;
}

inline zrv_machine_instr zrv_cg_make_instr2(uint32_t opcode, zrv_machine_operand op0, zrv_machine_operand op1) {
    zrv_machine_instr instr = zrv_cg_make_instr1(opcode, op0);
    instr.operands[1] = op1;
    instr.operand_count = 2;
    return instr;
}

inline zrv_machine_instr zrv_cg_make_instr3(uint32_t opcode, zrv_machine_operand op0, zrv_machine_operand op1,
                                            zrv_machine_operand op2) {
    zrv_machine_instr instr = zrv_cg_make_instr2(opcode, op0, op1);
    instr.operands[2] = op2;
    instr.operand_count = 3;
    return instr;
}
// Appends; on failure the instruction's names are released.
zrv_status zrv_cg_append_instr(zrv_machine_block* block, zrv_machine_instr* instr);
// Appends the instruction built in place in the block (no record is built and copied when the
// block has room); the operands' names move into it. On failure they are released.
zrv_status zrv_cg_append1(zrv_machine_block* block, uint32_t opcode, zrv_machine_operand op0);
zrv_status zrv_cg_append2(zrv_machine_block* block, uint32_t opcode, zrv_machine_operand op0,
                          zrv_machine_operand op1);

// ---- release ------------------------------------------------------------------

void zrv_cg_release_operand(zrv_machine_operand* operand);
void zrv_cg_release_instr(zrv_machine_instr* instr);
void zrv_cg_release_block(zrv_machine_block* block);
void zrv_cg_release_function(zrv_machine_function* function);
// Drops the blocks and slot map of an encoded function; its name and flags stay.
void zrv_cg_release_function_code(zrv_machine_function* function);
void zrv_cg_release_data_reloc(zrv_data_reloc* reloc);
void zrv_cg_release_data_object(zrv_data_object* object);

// ---- module -------------------------------------------------------------------

zrv_status zrv_cg_init_machine_module(zrv_machine_module* module);
void zrv_cg_clear_machine_module(zrv_machine_module* module);
// Deep copy of an IR global; a partial copy is released on failure.
zrv_status zrv_cg_copy_data_object(const zrv_ir_global* global, zrv_data_object* out);
