// The names inline assembly knows: registers, mnemonics with their aliases, operand sizes and
// numbers. One table per kind; the encoder decides which operand forms each mnemonic has.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "codegen/asm_front.h"

namespace {

// Case-insensitive comparison of a token with a C string; every lookup in this file goes through
// it, so "EAX", "Mov" and "DWORD" match their lowercase table rows.
bool is(zrv_string_view token, const char* text) { return zrv_string_view_iequals(token, zrv_sv(text)); }

// The 16-bit and 8-bit low names map to the same register id as their 32-bit register and differ
// only in width, while ah, bh, ch and dh have ids of their own; "st" and "st0" both name ST0, and
// every x87 row has width 0.
constexpr zrv_asm_register kRegisters[] = {
    {"eax", ZRV_REG_EAX, 32}, {"ebx", ZRV_REG_EBX, 32}, {"ecx", ZRV_REG_ECX, 32}, {"edx", ZRV_REG_EDX, 32},
    {"esi", ZRV_REG_ESI, 32}, {"edi", ZRV_REG_EDI, 32}, {"ebp", ZRV_REG_EBP, 32}, {"esp", ZRV_REG_ESP, 32},
    {"ax", ZRV_REG_EAX, 16},  {"bx", ZRV_REG_EBX, 16},  {"cx", ZRV_REG_ECX, 16},  {"dx", ZRV_REG_EDX, 16},
    {"si", ZRV_REG_ESI, 16},  {"di", ZRV_REG_EDI, 16},  {"bp", ZRV_REG_EBP, 16},  {"sp", ZRV_REG_ESP, 16},
    {"al", ZRV_REG_EAX, 8},   {"bl", ZRV_REG_EBX, 8},   {"cl", ZRV_REG_ECX, 8},   {"dl", ZRV_REG_EDX, 8},
    {"ah", ZRV_REG_AH, 8},    {"bh", ZRV_REG_BH, 8},    {"ch", ZRV_REG_CH, 8},    {"dh", ZRV_REG_DH, 8},
    {"st", ZRV_REG_ST0, 0},   {"st0", ZRV_REG_ST0, 0},  {"st1", ZRV_REG_ST1, 0},  {"st2", ZRV_REG_ST2, 0},
    {"st3", ZRV_REG_ST3, 0},  {"st4", ZRV_REG_ST4, 0},  {"st5", ZRV_REG_ST5, 0},  {"st6", ZRV_REG_ST6, 0},
    {"st7", ZRV_REG_ST7, 0},
};

// Aliases share one opcode (sal with shl, jc and jnae with jb, setz with sete), so the encoder
// sees only the canonical operation. The third field is 1 only for call, jmp and the conditional
// jumps, whose operand is then read as a label or procedure; ret carries 0.
constexpr zrv_asm_mnemonic kMnemonics[] = {
    // Data movement and arithmetic.
    {"mov", ZRV_MOP_MOV, 0},
    {"lea", ZRV_MOP_LEA, 0},
    {"push", ZRV_MOP_PUSH, 0},
    {"pop", ZRV_MOP_POP, 0},
    {"xchg", ZRV_MOP_XCHG, 0},
    {"movzx", ZRV_MOP_MOVZX, 0},
    {"movsx", ZRV_MOP_MOVSX, 0},
    {"bswap", ZRV_MOP_BSWAP, 0},
    {"add", ZRV_MOP_ADD, 0},
    {"adc", ZRV_MOP_ADC, 0},
    {"sub", ZRV_MOP_SUB, 0},
    {"sbb", ZRV_MOP_SBB, 0},
    {"imul", ZRV_MOP_IMUL, 0},
    {"mul", ZRV_MOP_MUL, 0},
    {"idiv", ZRV_MOP_IDIV, 0},
    {"div", ZRV_MOP_DIV, 0},
    {"cdq", ZRV_MOP_CDQ, 0},
    {"inc", ZRV_MOP_INC, 0},
    {"dec", ZRV_MOP_DEC, 0},
    {"neg", ZRV_MOP_NEG, 0},
    {"not", ZRV_MOP_NOT, 0},
    {"xor", ZRV_MOP_XOR, 0},
    {"and", ZRV_MOP_AND, 0},
    {"or", ZRV_MOP_OR, 0},
    {"cmp", ZRV_MOP_CMP, 0},
    {"test", ZRV_MOP_TEST, 0},
    {"shl", ZRV_MOP_SHL, 0},
    {"sal", ZRV_MOP_SHL, 0},
    {"shr", ZRV_MOP_SHR, 0},
    {"sar", ZRV_MOP_SAR, 0},
    {"rol", ZRV_MOP_ROL, 0},
    {"ror", ZRV_MOP_ROR, 0},
    // Control flow.
    {"call", ZRV_MOP_CALL, 1},
    {"ret", ZRV_MOP_RET, 0},
    {"jmp", ZRV_MOP_JMP, 1},
    {"jo", ZRV_MOP_JO, 1},
    {"jno", ZRV_MOP_JNO, 1},
    {"jb", ZRV_MOP_JB, 1},
    {"jc", ZRV_MOP_JB, 1},
    {"jnae", ZRV_MOP_JB, 1},
    {"jae", ZRV_MOP_JAE, 1},
    {"jnb", ZRV_MOP_JAE, 1},
    {"jnc", ZRV_MOP_JAE, 1},
    {"je", ZRV_MOP_JE, 1},
    {"jz", ZRV_MOP_JE, 1},
    {"jne", ZRV_MOP_JNE, 1},
    {"jnz", ZRV_MOP_JNE, 1},
    {"jbe", ZRV_MOP_JBE, 1},
    {"jna", ZRV_MOP_JBE, 1},
    {"ja", ZRV_MOP_JA, 1},
    {"jnbe", ZRV_MOP_JA, 1},
    {"js", ZRV_MOP_JS, 1},
    {"jns", ZRV_MOP_JNS, 1},
    {"jp", ZRV_MOP_JP, 1},
    {"jpe", ZRV_MOP_JP, 1},
    {"jnp", ZRV_MOP_JNP, 1},
    {"jpo", ZRV_MOP_JNP, 1},
    {"jl", ZRV_MOP_JL, 1},
    {"jnge", ZRV_MOP_JL, 1},
    {"jge", ZRV_MOP_JGE, 1},
    {"jnl", ZRV_MOP_JGE, 1},
    {"jle", ZRV_MOP_JLE, 1},
    {"jng", ZRV_MOP_JLE, 1},
    {"jg", ZRV_MOP_JG, 1},
    {"jnle", ZRV_MOP_JG, 1},
    // Conditions into a byte.
    {"seto", ZRV_MOP_SETO, 0},
    {"setno", ZRV_MOP_SETNO, 0},
    {"setb", ZRV_MOP_SETB, 0},
    {"setc", ZRV_MOP_SETB, 0},
    {"setnae", ZRV_MOP_SETB, 0},
    {"setae", ZRV_MOP_SETAE, 0},
    {"setnb", ZRV_MOP_SETAE, 0},
    {"setnc", ZRV_MOP_SETAE, 0},
    {"sete", ZRV_MOP_SETE, 0},
    {"setz", ZRV_MOP_SETE, 0},
    {"setne", ZRV_MOP_SETNE, 0},
    {"setnz", ZRV_MOP_SETNE, 0},
    {"setbe", ZRV_MOP_SETBE, 0},
    {"setna", ZRV_MOP_SETBE, 0},
    {"seta", ZRV_MOP_SETA, 0},
    {"setnbe", ZRV_MOP_SETA, 0},
    {"sets", ZRV_MOP_SETS, 0},
    {"setns", ZRV_MOP_SETNS, 0},
    {"setp", ZRV_MOP_SETP, 0},
    {"setpe", ZRV_MOP_SETP, 0},
    {"setnp", ZRV_MOP_SETNP, 0},
    {"setpo", ZRV_MOP_SETNP, 0},
    {"setl", ZRV_MOP_SETL, 0},
    {"setnge", ZRV_MOP_SETL, 0},
    {"setge", ZRV_MOP_SETGE, 0},
    {"setnl", ZRV_MOP_SETGE, 0},
    {"setle", ZRV_MOP_SETLE, 0},
    {"setng", ZRV_MOP_SETLE, 0},
    {"setg", ZRV_MOP_SETG, 0},
    {"setnle", ZRV_MOP_SETG, 0},
    // x87.
    {"fld", ZRV_MOP_FLD, 0},
    {"fstp", ZRV_MOP_FSTP, 0},
    {"fadd", ZRV_MOP_FADD, 0},
    {"fsub", ZRV_MOP_FSUB, 0},
    {"fmul", ZRV_MOP_FMUL, 0},
    {"fdiv", ZRV_MOP_FDIV, 0},
    {"faddp", ZRV_MOP_FADDP, 0},
    {"fsubp", ZRV_MOP_FSUBP, 0},
    {"fmulp", ZRV_MOP_FMULP, 0},
    {"fdivp", ZRV_MOP_FDIVP, 0},
    {"fsubrp", ZRV_MOP_FSUBRP, 0},
    {"fdivrp", ZRV_MOP_FDIVRP, 0},
    {"fst", ZRV_MOP_FST, 0},
    {"fild", ZRV_MOP_FILD, 0},
    {"fistp", ZRV_MOP_FISTP, 0},
    {"fldz", ZRV_MOP_FLDZ, 0},
    {"fld1", ZRV_MOP_FLD1, 0},
    {"fldpi", ZRV_MOP_FLDPI, 0},
    {"fchs", ZRV_MOP_FCHS, 0},
    {"fabs", ZRV_MOP_FABS, 0},
    {"fsqrt", ZRV_MOP_FSQRT, 0},
    {"frndint", ZRV_MOP_FRNDINT, 0},
    {"fxch", ZRV_MOP_FXCH, 0},
    {"fucomip", ZRV_MOP_FUCOMIP, 0},
    {"fcomip", ZRV_MOP_FCOMIP, 0},
    {"ftst", ZRV_MOP_FTST, 0},
    {"fldcw", ZRV_MOP_FLDCW, 0},
    {"fnstcw", ZRV_MOP_FNSTCW, 0},
    {"fnstsw", ZRV_MOP_FNSTSW, 0},
    {"fincstp", ZRV_MOP_FINCSTP, 0},
    {"ffree", ZRV_MOP_FFREE, 0},
    // The processor.
    {"nop", ZRV_MOP_NOP, 0},
    {"int", ZRV_MOP_INT, 0},
    {"rdtsc", ZRV_MOP_RDTSC, 0},
    {"cpuid", ZRV_MOP_CPUID, 0},
};

// Words that start with prefix and continue with digits only (at least one).
bool is_numbered(zrv_string_view name, const char* prefix) {
    // Requiring the name to be longer than the prefix guarantees at least one digit: for prefix
    // "xmm", "xmm15" passes while "xmm" and "xmm1a" fail.
    size_t length = std::strlen(prefix);
    if (name.length <= length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(name.data[i])) != prefix[i])
            return false;
    for (size_t i = length; i < name.length; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name.data[i])))
            return false;
    return true;
}

}  // namespace

// The problem may be null, in which case only the status is returned. Because the status is always
// CODEGEN_ERROR, callers can write "return zrv_asm_refuse(...)". The message is cut to fit the
// 200-byte buffer, terminator included.
zrv_status zrv_asm_refuse(zrv_asm_problem* problem, uint32_t code, const char* format, ...) {
    if (problem != nullptr) {
        problem->code = code;
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(problem->message, sizeof problem->message, format, arguments);
        va_end(arguments);
    }
    return ZRV_STATUS_CODEGEN_ERROR;
}

// Linear scan of the static table. The returned row lives for the whole program; nullptr means the
// name is not one of this machine's registers.
const zrv_asm_register* zrv_asm_find_register(zrv_string_view name) {
    for (const zrv_asm_register& row : kRegisters)
        if (is(name, row.name))
            return &row;
    return nullptr;
}

const zrv_asm_mnemonic* zrv_asm_find_mnemonic(zrv_string_view name) {
    for (const zrv_asm_mnemonic& row : kMnemonics)
        if (is(name, row.name))
            return &row;
    return nullptr;
}

// Recognizing these names lets the caller report ZRV_ASM_UNKNOWN_REGISTER instead of treating,
// say, "rax" as an undefined variable name.
bool zrv_asm_is_foreign_register(zrv_string_view name) {
    static const char* const kNamed[] = {"rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp", "rip",
                                         "spl", "bpl", "sil", "dil", "cs",  "ds",  "es",  "fs",  "gs",
                                         "ss",  "eip", "eflags"};
    for (const char* row : kNamed)
        if (is(name, row))
            return true;
    // Any digit run counts, so "r0" and "k99" are accepted as well as "r8" and "xmm7". "mm" and
    // "xmm" are separate prefixes, because is_numbered requires the name to start with the prefix
    // itself.
    static const char* const kFamilies[] = {"r", "cr", "dr", "mm", "xmm", "ymm", "zmm", "k"};
    for (const char* prefix : kFamilies)
        if (is_numbered(name, prefix))
            return true;
    // r8d, r9w, r15b: the numbered 64-bit registers' narrower parts.
    if (name.length > 2) {
        char last = static_cast<char>(std::tolower(static_cast<unsigned char>(name.data[name.length - 1])));
        if ((last == 'd' || last == 'w' || last == 'b') && is_numbered(zrv_sv(name.data, name.length - 1), "r"))
            return true;
    }
    return false;
}

// Case-insensitive; any other word yields 0, which callers can read as "not a size keyword".
uint32_t zrv_asm_size_keyword(zrv_string_view name) {
    if (is(name, "byte"))
        return 8;
    if (is(name, "word"))
        return 16;
    if (is(name, "dword"))
        return 32;
    if (is(name, "qword"))
        return 64;
    if (is(name, "tbyte"))
        return 80;
    return 0;
}

// The first character must be a digit or '&', so a trailing-h hexadecimal has to start with a
// digit: "0ffh" is a number, while "ffh" is refused here and stays available as a name.
bool zrv_asm_parse_number(zrv_string_view token, int64_t* out) {
    if (token.length == 0 || (!std::isdigit(static_cast<unsigned char>(token.data[0])) && token.data[0] != '&'))
        return false;
    uint64_t start = 0, end = token.length;
    uint32_t base = 10;
    // The forms are tried in order. "0x" and "&H" need at least one more character. Trailing h
    // applies otherwise: "10h" sets end to 2 and base 16, giving 16.
    if (token.length > 2 && token.data[0] == '0' && (token.data[1] == 'x' || token.data[1] == 'X'))
        start = 2, base = 16;
    else if (token.length > 2 && token.data[0] == '&' && (token.data[1] == 'h' || token.data[1] == 'H'))
        start = 2, base = 16;
    else if (token.length > 1 && (token.data[end - 1] == 'h' || token.data[end - 1] == 'H'))
        end -= 1, base = 16;
    if (start == end)
        return false;
    uint64_t value = 0;
    for (uint64_t i = start; i < end; ++i) {
        int c = std::tolower(static_cast<unsigned char>(token.data[i]));
        // A character that is not a hexadecimal digit gets 99, which exceeds any base, so the
        // check below rejects it. For example, 'a' in a decimal token gives 10 and also fails
        // against base 10.
        uint32_t digit = std::isdigit(c)             ? static_cast<uint32_t>(c - '0')
                         : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                                                : 99;
        // This keeps value*base+digit within UINT32_MAX without overflowing. For "0x100000000",
        // after eight digits value is 0x10000000, which is greater than 0xFFFFFFFF/16 =
        // 0x0FFFFFFF, so the ninth digit is refused; "0xFFFFFFFF" is accepted.
        if (digit >= base || value > (UINT32_MAX - digit) / base)
            return false;
        value = value * base + digit;
    }
    *out = static_cast<int64_t>(value);
    // *out is written only on success. The value is never negative, since no sign is accepted.
    return true;
}
