// The assembler front: lines as the parser keeps them, read into instructions and encoded.
// The procedure seen here has variables a (at EBP-4) and n (a parameter's slot at EBP-8), a
// label "done" and a procedure "Helper".
#include <gtest/gtest.h>

#include <string>

#include "asm/asm_test_util.h"
#include "codegen/asm_front.h"

namespace {

// Tests how single assembler lines are read and encoded: each line goes through zrv_asm_tokenize
// and then zrv_asm_parse_instruction, with two callbacks standing in for the procedure's names.
// variable resolves a and n to frame displacements -4 and -8, comparing names case-insensitively
// so "MOV EAX , A" still finds a. Any other name gets ZRV_STATUS_FALSE, which the parser reports
// as an undefined name, as "mov eax , b" shows. The first test encodes each accepted line and
// compares hex bytes and relocation text. The second test checks that refused lines return
// ZRV_STATUS_CODEGEN_ERROR along with the expected problem code and message.
zrv_status variable(void*, zrv_string_view name, int32_t* displacement) {
    if (zrv_string_view_iequals(name, zrv_sv("a")))
        return *displacement = -4, ZRV_STATUS_OK;
    if (zrv_string_view_iequals(name, zrv_sv("n")))
        return *displacement = -8, ZRV_STATUS_OK;
    return ZRV_STATUS_FALSE;
}

// Matches names case-insensitively but always copies the fixed spellings "done" and "Helper", so
// the operand text does not depend on how the line wrote the name; names it does not know, such as
// "elsewhere", get ZRV_STATUS_FALSE and become an undefined-name problem.
zrv_status target(void*, zrv_string_view name, zrv_machine_operand* out) {
    if (zrv_string_view_iequals(name, zrv_sv("done")))
        return zrv_cg_op_label_copy(zrv_sv("done"), out);
    if (zrv_string_view_iequals(name, zrv_sv("Helper")))
        return zrv_cg_op_symbol_copy(zrv_sv("Helper"), 32, out);
    return ZRV_STATUS_FALSE;
}

// Outcome of reading one line; problem carries the message only when status is not OK.
struct read_line {
    zrv_status status;
    zrv_machine_instr instr;
    zrv_asm_problem problem;
};

// When tokenizing fails, parsing is skipped and the tokenizer's problem is kept, which is how
// "{ebx}" reports an unexpected character rather than a parse error.
read_line read(const char* line) {
    // Value-initialized so instr and problem are zeroed even when the parser never runs.
    read_line out{};
    zrv_asm_tokens tokens{};
    // The first member is the context handed to both callbacks as their void* argument; neither
    // callback uses it.
    zrv_asm_names names{nullptr, variable, target};
    out.status = zrv_asm_tokenize(zrv_sv(line), &tokens, &out.problem);
    if (out.status == ZRV_STATUS_OK)
        out.status = zrv_asm_parse_instruction(&tokens, 0, &names, &out.instr, &out.problem);
    return out;
}

// bytes is uppercase hex separated by spaces; relocations defaults to empty, meaning the line must
// produce none. In "1:20:_Helper" and "2:20:$L00000003$done" the first field equals the offset of
// the four zero bytes after the opcode: E8 takes one byte for call, 0F 85 takes two for jne.
struct bytes_case {
    const char* line;
    const char* bytes;
    const char* relocations = "";
};

TEST(AsmFront, LinesBecomeTheirBytes) {
    // The encodings reflect the folded displacements: "[ a + 4 ]" becomes -4 + 4 = 0 and still
    // encodes as the byte 00 with EBP as base, while "[ 4 * ecx + ebx - 8 ]" keeps -8 as F8 and
    // puts ebx as base whatever the written order.
    const bytes_case cases[] = {
        // Variables are their frame slots, in any operand and in addresses.
        {"mov eax , a", "8B 45 FC"},
        {"mov n , eax", "89 45 F8"},
        {"MOV EAX , A", "8B 45 FC"},
        {"inc a", "FF 45 FC"},
        {"push n", "FF 75 F8"},
        {"lea edx , [ a + 4 ]", "8D 55 00"},
        {"lea eax , [ a + ecx * 4 ]", "8D 44 8D FC"},
        {"imul eax , a , 10", "69 45 FC 0A 00 00 00"},
        {"xchg eax , a", "87 45 FC"},
        {"movzx eax , byte ptr a", "0F B6 45 FC"},
        {"cmp dword ptr n , 0", "81 7D F8 00 00 00 00"},
        // Numbers: decimal, 0x, &H, trailing h, and the halves the lexer makes of 0x10 and 0FFh.
        {"add eax , 16", "81 C0 10 00 00 00"},
        {"add eax , 0x10", "81 C0 10 00 00 00"},
        {"add eax , 0 x10", "81 C0 10 00 00 00"},
        {"sub ecx , &H20", "81 E9 20 00 00 00"},
        {"and ecx , 0 FFh", "81 E1 FF 00 00 00"},
        {"mov eax , -5", "B8 FB FF FF FF"},
        {"mov eax , 0FFFFFFFFh", "B8 FF FF FF FF"},
        // Addresses: base + index * scale + displacement in any order, sizes by ptr.
        {"mov dword ptr [ eax + ecx * 4 + 8 ] , 1", "C7 44 88 08 01 00 00 00"},
        {"mov eax , [ 4 * ecx + ebx - 8 ]", "8B 44 8B F8"},
        {"mov eax , [ ebx + esp ]", "8B 04 1C"},
        {"mov eax , [ 0x1000 ]", "8B 04 25 00 10 00 00"},
        {"mov word ptr [ ebx - 2 ] , 5", "66 C7 43 FE 05 00"},
        {"test byte ptr [ esi ] , 1", "F6 06 01"},
        {"sete [ esi ]", "0F 94 06"},
        {"fstp qword ptr [ esp ]", "DD 1C 24"},
        {"fld [ eax ]", "D9 00"},
        // Registers of every width, the x87 stack, counts in CL.
        {"shl eax , cl", "D3 E0"},
        {"shr edx , 3", "C1 EA 03"},
        {"setne cl", "0F 95 C1"},
        {"seta ah", "0F 97 C4"},
        {"inc cx", "66 41"},
        {"fld st ( 1 )", "D9 C1"},
        {"fadd st , st ( 2 )", "D8 C2"},
        {"bswap ecx", "0F C9"},
        // The rest of the x87: integers by size, words of 16 bits, popping forms meaning ST1.
        {"fild a", "DB 45 FC"},
        {"fild word ptr [ ebx + ecx * 2 ]", "DF 04 4B"},
        {"fistp qword ptr [ esp ]", "DF 3C 24"},
        {"fst qword ptr n", "DD 55 F8"},
        {"fldcw a", "D9 6D FC"},
        {"fnstcw word ptr [ ebp - 2 ]", "D9 7D FE"},
        {"fnstsw ax", "DF E0"},
        {"fnstsw n", "DD 7D F8"},
        {"fsubp st ( 1 ) , st", "DE E9"},
        {"fdivrp", "DE F1"},
        {"faddp st ( 2 )", "DE C2"},
        {"fxch", "D9 C9"},
        {"fucomip st , st ( 1 )", "DF E9"},
        {"fcomip st , st ( 3 )", "DF F3"},
        {"fld1", "D9 E8"},
        {"FSQRT", "D9 FA"},
        {"ffree st ( 7 )", "DD C7"},
        // Operand-less instructions and control flow.
        {"cdq", "99"},
        {"rdtsc", "0F 31"},
        {"cpuid", "0F A2"},
        {"nop ; a comment", "90"},
        {"int 3", "CC"},
        {"int 0 x2E", "CD 2E"},
        {"ret 8", "C2 08 00"},
        {"call eax", "FF D0"},
        {"call Helper", "E8 00 00 00 00", "1:20:_Helper"},
        {"jne done", "0F 85 00 00 00 00", "2:20:$L00000003$done"},
        {"ja done", "0F 87 00 00 00 00", "2:20:$L00000003$done"},
        {"jmp dword ptr a", "FF 65 FC"},
    };
    for (const bytes_case& row : cases) {
        SCOPED_TRACE(row.line);
        read_line line = read(row.line);
        // ASSERT stops the whole test at the first line that cannot be read, printing the parser's
        // message along with the traced line.
        ASSERT_EQ(line.status, ZRV_STATUS_OK) << line.problem.message;
        // A new encoder for every row, so bytes and relocations hold only this line's output.
        asm_test::encoder e;
        ASSERT_EQ(e.emit(line.instr), ZRV_STATUS_OK);
        EXPECT_EQ(e.bytes(), row.bytes);
        EXPECT_EQ(e.relocations(), row.relocations);
    }
}

// code is the problem code the refusal must carry, and message is its exact text.
struct refused_case {
    const char* line;
    uint32_t code;
    const char* message;
};

TEST(AsmFront, LinesItCannotReadSayWhy) {
    const refused_case cases[] = {
        {"frobnicate eax", ZRV_ASM_UNKNOWN_INSTRUCTION, "unknown instruction 'frobnicate'"},
        {"mov eax , rax", ZRV_ASM_UNKNOWN_REGISTER, "register 'rax' does not exist in 32-bit code here"},
        {"mov eax , [ r8d ]", ZRV_ASM_UNKNOWN_REGISTER, "register 'r8d' does not exist in 32-bit code here"},
        {"mov xmm0 , eax", ZRV_ASM_UNKNOWN_REGISTER, "register 'xmm0' does not exist in 32-bit code here"},
        {"mov eax , b", ZRV_ASM_UNDEFINED_NAME, "'b' is not a register or a variable of the procedure"},
        {"jmp elsewhere", ZRV_ASM_UNDEFINED_NAME, "'elsewhere' is not a label or procedure"},
        {"mov eax , [ ebx * 3 ]", ZRV_ASM_BAD_OPERAND, "a scale other than 1, 2, 4 or 8 in operand '[ ebx * 3 ]'"},
        {"mov eax , [ ax ]", ZRV_ASM_BAD_OPERAND,
         "an address register other than a 32-bit one in operand '[ ax ]'"},
        {"mov eax , [ ebx + ecx + edx ]", ZRV_ASM_BAD_OPERAND,
         "more than two registers in operand '[ ebx + ecx + edx ]'"},
        {"mov eax , [ ebx ecx ]", ZRV_ASM_BAD_OPERAND, "a missing '+' in operand '[ ebx ecx ]'"},
        {"mov eax , [ ]", ZRV_ASM_BAD_OPERAND, "an empty address in operand '[ ]'"},
        {"mov eax , ebx ecx", ZRV_ASM_BAD_OPERAND, "unexpected words in operand 'ebx ecx'"},
        {"mov eax ,", ZRV_ASM_BAD_OPERAND, "an operand is missing"},
        {"mov eax , 4294967296", ZRV_ASM_BAD_OPERAND,
         "a number that does not fit 32 bits or is not written as one in operand '4294967296'"},
        {"movsx eax , [ ebx ]", ZRV_ASM_BAD_OPERAND,
         "the size of the source of 'movsx' must be written (byte ptr or word ptr)"},
        {"mov eax , byte ptr ecx", ZRV_ASM_BAD_OPERAND, "a size that is not the register's in operand 'byte ptr ecx'"},
        {"mov eax , {ebx}", ZRV_ASM_BAD_OPERAND, "unexpected character '{'"},
        {"add eax , ebx , ecx , edx", ZRV_ASM_NO_SUCH_FORM, "'add' has no form with more than three operands"},
    };
    for (const refused_case& row : cases) {
        SCOPED_TRACE(row.line);
        read_line line = read(row.line);
        // EXPECT rather than ASSERT, so a wrong status still lets the code and message be checked
        // and the instruction be released.
        EXPECT_EQ(line.status, ZRV_STATUS_CODEGEN_ERROR);
        EXPECT_EQ(line.problem.code, row.code);
        EXPECT_STREQ(line.problem.message, row.message);
        // Runs for every row whatever the outcome; for lines the tokenizer refused, instr is still
        // the zeroed value from read.
        zrv_cg_release_instr(&line.instr);
    }
}

}  // namespace
