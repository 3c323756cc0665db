// The assembler front of inline assembly: one line of Intel syntax (as the parser keeps it:
// tokens joined by single spaces) into one machine instruction for the encoder. Names in
// operands are resolved by the caller, which knows the procedure's frame and labels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "codegen/machine.h"
#include "support/status.h"
#include "support/strings.h"

// Diagnostic codes of lines that cannot be assembled.
enum zrv_asm_problem_code : uint32_t {
    ZRV_ASM_PROBLEM_NONE = 0,
    ZRV_ASM_UNKNOWN_INSTRUCTION = 3001,
    ZRV_ASM_UNKNOWN_REGISTER = 3002,  // a register this machine does not have or model
    ZRV_ASM_UNDEFINED_NAME = 3003,    // neither register, variable, label nor procedure
    ZRV_ASM_NO_SUCH_FORM = 3004,      // the instruction has no encoding for these operands
    ZRV_ASM_BAD_OPERAND = 3005,       // an operand that cannot be read (address, number, size)
    ZRV_ASM_SPLIT_AT_COLON = 3006,
    ZRV_ASM_DUPLICATE_LABEL = 3007,
};

// Why a line was refused: a code and a message naming the offending word.
struct zrv_asm_problem {
    uint32_t code;  // zrv_asm_problem_code
    char message[200];
};

// Sets code and message (printf style) and returns CODEGEN_ERROR.
zrv_status zrv_asm_refuse(zrv_asm_problem* problem, uint32_t code, const char* format, ...)
    ZRV_PRINTF_FORMAT(3, 4)
    ;

// ---- tokens ---------------------------------------------------------------------------

inline constexpr size_t ZRV_ASM_MAX_TOKENS = 48;

struct zrv_asm_tokens {
    zrv_string_view items[ZRV_ASM_MAX_TOKENS];
    size_t count;
    bool comment;  // a comment ended the tokens
};

// Words (names, numbers, &H literals) and the punctuation , [ ] + - * : ( ) as tokens, whatever
// the spacing; ';' and '\'' start a comment. CODEGEN_ERROR with the problem for anything else.
zrv_status zrv_asm_tokenize(zrv_string_view line, zrv_asm_tokens* out, zrv_asm_problem* problem);

// ---- the registry of names ---------------------------------------------------------------

struct zrv_asm_register {
    const char* name;
    uint32_t reg;    // zrv_machine_reg
    uint32_t width;  // bits; 0 for the x87 stack
};

struct zrv_asm_mnemonic {
    const char* name;
    uint32_t opcode;  // zrv_machine_opcode
    uint8_t branch;   // its operand names a label or procedure
};

const zrv_asm_register* zrv_asm_find_register(zrv_string_view name);
const zrv_asm_mnemonic* zrv_asm_find_mnemonic(zrv_string_view name);
// A register of the x86 family this machine does not model (rax, r8, fs, cr0, xmm0, ...).
bool zrv_asm_is_foreign_register(zrv_string_view name);
// byte, word, dword, qword, tbyte: the width in bits; 0 for any other word.
uint32_t zrv_asm_size_keyword(zrv_string_view name);
// Decimal, 0x.. or &H.. hexadecimal, or hexadecimal with a trailing h; at most 32 bits.
bool zrv_asm_parse_number(zrv_string_view token, int64_t* out);

// ---- lines ------------------------------------------------------------------------------

// How the caller resolves names: variables of the procedure as frame displacements from EBP,
// jump and call targets as label or symbol operands. Each answers OK, FALSE when it does not
// know the name, or a failure (out of memory).
struct zrv_asm_names {
    void* context;
    zrv_status (*variable)(void* context, zrv_string_view name, int32_t* displacement);
    zrv_status (*target)(void* context, zrv_string_view name, zrv_machine_operand* out);
};

// The instruction of tokens[first, count): mnemonic and operands, with the operand widths
// settled. CODEGEN_ERROR with the problem when the line cannot be read; whether the encoder has
// a form for the result is for the caller to ask.
zrv_status zrv_asm_parse_instruction(const zrv_asm_tokens* tokens, size_t first, const zrv_asm_names* names,
                                     zrv_machine_instr* out, zrv_asm_problem* problem);
