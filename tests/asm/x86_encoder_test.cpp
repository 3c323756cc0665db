// Instruction encodings, judged against the system assembler where it picks the same form and
// against the fixed long forms (full-width immediates, rel32 branches) where it does not.
#include <gtest/gtest.h>

#include <sstream>

#include "asm/object_file.h"
#include "asm_test_util.h"
#include "common/test_support.h"

namespace {

using namespace asm_test;

// ST0 to ST3 are x87 stack registers, and the rows pass them with width 0.
constexpr uint32_t EAX = ZRV_REG_EAX, EBX = ZRV_REG_EBX, ECX = ZRV_REG_ECX, EDX = ZRV_REG_EDX,
                   ESI = ZRV_REG_ESI, EDI = ZRV_REG_EDI, EBP = ZRV_REG_EBP, ESP = ZRV_REG_ESP,
                   ST0 = ZRV_REG_ST0, ST1 = ZRV_REG_ST1, ST2 = ZRV_REG_ST2, ST3 = ZRV_REG_ST3;

// One table row holds how to build the instruction, its expected bytes and relocations, and, when
// present, text that llvm-mc must assemble to the same bytes.
struct encoding_case {
    const char* assembler;  // Intel syntax for llvm-mc when it picks our form, else null
    // The instruction is built on demand from CASE's lambda, so each use starts from a fresh
    // value.
    zrv_machine_instr (*build)();
    // The bytes are uppercase hex separated by single spaces and are compared to encoder::bytes()
    // as a string. Fields for symbols and labels are zero because a relocation carries the target.
    const char* bytes;
    // Relocations are written as offset:type:symbol, comma separated, and empty when there are
    // none. The offset counts from the instruction's first byte, so mov eax, offset _g (B8 00 00
    // 00 00) has its field at 1. Type 6 is the i386 COFF DIR32 and 20 is REL32.
    const char* relocations = "";
};

// The lambda has no captures, so it converts to the row's function pointer. The remaining
// arguments fill bytes and, if given, relocations. The same macro fills the two-field rows of the
// rejection test.
#define CASE(text, instr, ...) {text, []() -> zrv_machine_instr { return instr; }, __VA_ARGS__}

// In 8B 45 FC (mov eax,[ebp-4]), ModRM 0x45 is mod 01 (8-bit displacement), reg 000 (EAX) and rm
// 101 (EBP), and FC is -4. [ebp] still takes 45 00, because mod 00 with rm 101 means a bare
// disp32. ESP as base needs SIB 24. -200 does not fit in a byte, so it takes mod 10 with 38 FF FF
// FF. Absolute addresses go through SIB 25. Rows without text are forms llvm-mc encodes
// differently, such as 83 for add eax,5 or 6A for push 5, so only this table checks them.
const encoding_case kCases[] = {
    // Memory operands: EBP always with a displacement, ESP through SIB, absolute through SIB.
    CASE("mov eax, dword ptr [ebp-4]", make(ZRV_MOP_MOV, {R(EAX), M(EBP, -4)}), "8B 45 FC"),
    CASE("mov dword ptr [ebp-8], eax", make(ZRV_MOP_MOV, {M(EBP, -8), R(EAX)}), "89 45 F8"),
    CASE("mov eax, dword ptr [ebp+8]", make(ZRV_MOP_MOV, {R(EAX), M(EBP, 8)}), "8B 45 08"),
    CASE("mov eax, dword ptr [ebp]", make(ZRV_MOP_MOV, {R(EAX), M(EBP, 0)}), "8B 45 00"),
    CASE("lea eax, [ebp-200]", make(ZRV_MOP_LEA, {R(EAX), M(EBP, -200)}), "8D 85 38 FF FF FF"),
    CASE("mov eax, dword ptr [esp+4]", make(ZRV_MOP_MOV, {R(EAX), M(ESP, 4)}), "8B 44 24 04"),
    CASE("mov dword ptr [esp], eax", make(ZRV_MOP_MOV, {M(ESP, 0), R(EAX)}), "89 04 24"),
    CASE("mov ax, word ptr [ebx+ecx*4+8]", make(ZRV_MOP_MOV, {R(EAX, 16), MX(EBX, ECX, 4, 8, 16)}),
         "66 8B 44 8B 08"),
    CASE("mov eax, dword ptr [ebp+ecx*8-4]", make(ZRV_MOP_MOV, {R(EAX), MX(EBP, ECX, 8, -4)}),
         "8B 44 CD FC"),
    CASE("mov edi, dword ptr [esi+ebx]", make(ZRV_MOP_MOV, {R(EDI), MX(ESI, EBX, 0, 0)}),
         "8B 3C 1E"),
    CASE("mov eax, dword ptr [ecx*2+100]", make(ZRV_MOP_MOV, {R(EAX), MX(0, ECX, 2, 100)}),
         "8B 04 4D 64 00 00 00"),
    CASE(nullptr, make(ZRV_MOP_MOV, {R(EAX), M(0, 100)}), "8B 04 25 64 00 00 00"),
    CASE("lea esi, [eax+0x12345678]", make(ZRV_MOP_LEA, {R(ESI), M(EAX, 0x12345678)}),
         "8D B0 78 56 34 12"),
    // Immediates and symbolic immediates.
    CASE("mov ax, 0x1234", make(ZRV_MOP_MOV, {R(EAX, 16), I(0x1234)}), "66 B8 34 12"),
    CASE("mov eax, offset _g", make(ZRV_MOP_MOV, {R(EAX), S("g")}), "B8 00 00 00 00", "1:6:_g"),
    CASE("mov byte ptr [eax], 7", make(ZRV_MOP_MOV, {M(EAX, 0, 8), I(7)}), "C6 00 07"),
    CASE("mov word ptr [eax], 7", make(ZRV_MOP_MOV, {M(EAX, 0, 16), I(7)}), "66 C7 00 07 00"),
    CASE("mov dword ptr [ebp-4], offset _g", make(ZRV_MOP_MOV, {M(EBP, -4), S("g")}),
         "C7 45 FC 00 00 00 00", "3:6:_g"),
    CASE(nullptr, make(ZRV_MOP_MOV, {R(EAX), I(0xFFFFFFFF)}), "B8 FF FF FF FF"),
    CASE(nullptr, make(ZRV_MOP_MOV, {R(EBP), R(ESP)}), "8B EC"),
    CASE(nullptr, make(ZRV_MOP_MOV, {R(ESP), R(EBP)}), "8B E5"),
    // Stack.
    CASE("push eax", make(ZRV_MOP_PUSH, {R(EAX)}), "50"),
    CASE("pop ebp", make(ZRV_MOP_POP, {R(EBP)}), "5D"),
    CASE("push dword ptr [ebp+8]", make(ZRV_MOP_PUSH, {M(EBP, 8)}), "FF 75 08"),
    CASE("pop dword ptr [ebp-4]", make(ZRV_MOP_POP, {M(EBP, -4)}), "8F 45 FC"),
    CASE(nullptr, make(ZRV_MOP_PUSH, {I(5)}), "68 05 00 00 00"),
    CASE(nullptr, make(ZRV_MOP_PUSH, {S("@.str.0")}), "68 00 00 00 00", "1:6:@.str.0"),
    // ALU: always the full-width 81 form, never 83 or the accumulator forms.
    CASE(nullptr, make(ZRV_MOP_ADD, {R(EAX), I(5)}), "81 C0 05 00 00 00"),
    CASE(nullptr, make(ZRV_MOP_SUB, {R(ESP), I(12)}), "81 EC 0C 00 00 00"),
    CASE(nullptr, make(ZRV_MOP_ADD, {R(ESP), I(8)}), "81 C4 08 00 00 00"),
    CASE("cmp dword ptr [ebp-4], 300", make(ZRV_MOP_CMP, {M(EBP, -4), I(300)}),
         "81 7D FC 2C 01 00 00"),
    CASE("cmp byte ptr [eax], 1", make(ZRV_MOP_CMP, {M(EAX, 0, 8), I(1)}), "80 38 01"),
    CASE(nullptr, make(ZRV_MOP_CMP, {R(EDX), R(ECX)}), "3B D1"),
    CASE(nullptr, make(ZRV_MOP_XOR, {R(EAX), R(EAX)}), "33 C0"),
    CASE("and dword ptr [ebp-4], ecx", make(ZRV_MOP_AND, {M(EBP, -4), R(ECX)}), "21 4D FC"),
    CASE("or ecx, dword ptr [ebp+12]", make(ZRV_MOP_OR, {R(ECX), M(EBP, 12)}), "0B 4D 0C"),
    CASE("sub ax, word ptr [esi]", make(ZRV_MOP_SUB, {R(EAX, 16), M(ESI, 0, 16)}), "66 2B 06"),
    CASE(nullptr, make(ZRV_MOP_ADD, {R(EAX), S("g")}), "81 C0 00 00 00 00", "2:6:_g"),
    // test, multiply, divide, negate.
    CASE("test eax, eax", make(ZRV_MOP_TEST, {R(EAX), R(EAX)}), "85 C0"),
    CASE("test ecx, 255", make(ZRV_MOP_TEST, {R(ECX), I(255)}), "F7 C1 FF 00 00 00"),
    CASE("test byte ptr [eax], 1", make(ZRV_MOP_TEST, {M(EAX, 0, 8), I(1)}), "F6 00 01"),
    CASE("imul eax, ecx", make(ZRV_MOP_IMUL, {R(EAX), R(ECX)}), "0F AF C1"),
    CASE("imul ecx", make(ZRV_MOP_IMUL, {R(ECX)}), "F7 E9"),
    CASE("imul eax, dword ptr [ebp-4], 1000", make(ZRV_MOP_IMUL, {R(EAX), M(EBP, -4), I(1000)}),
         "69 45 FC E8 03 00 00"),
    CASE("idiv ecx", make(ZRV_MOP_IDIV, {R(ECX)}), "F7 F9"),
    CASE("neg eax", make(ZRV_MOP_NEG, {R(EAX)}), "F7 D8"),
    CASE("not dword ptr [ebp-4]", make(ZRV_MOP_NOT, {M(EBP, -4)}), "F7 55 FC"),
    CASE("neg byte ptr [eax]", make(ZRV_MOP_NEG, {M(EAX, 0, 8)}), "F6 18"),
    // Shifts and rotates: counts in CL (named as ECX) or an 8-bit immediate.
    CASE("shl eax, cl", make(ZRV_MOP_SHL, {R(EAX), R(ECX)}), "D3 E0"),
    CASE("shr eax, 16", make(ZRV_MOP_SHR, {R(EAX), I(16)}), "C1 E8 10"),
    CASE("sar edx, 31", make(ZRV_MOP_SAR, {R(EDX), I(31)}), "C1 FA 1F"),
    CASE("rol ax, cl", make(ZRV_MOP_ROL, {R(EAX, 16), R(ECX, 8)}), "66 D3 C0"),
    CASE("ror eax, 3", make(ZRV_MOP_ROR, {R(EAX), I(3)}), "C1 C8 03"),
    CASE("shr dl, 2", make(ZRV_MOP_SHR, {R(EDX, 8), I(2)}), "C0 EA 02"),
    // Control flow: rel32 everywhere, import slots through FF 15.
    CASE("call ___ziva32_print", make(ZRV_MOP_CALL, {S("__ziva32_print")}), "E8 00 00 00 00",
         "1:20:___ziva32_print"),
    CASE(nullptr, make(ZRV_MOP_CALL, {S("__imp__kernel32:Sleep")}), "FF 15 00 00 00 00",
         "2:6:__imp__kernel32:Sleep"),
    CASE("call eax", make(ZRV_MOP_CALL, {R(EAX)}), "FF D0"),
    CASE("call dword ptr [ebp+8]", make(ZRV_MOP_CALL, {M(EBP, 8)}), "FF 55 08"),
    CASE("jmp eax", make(ZRV_MOP_JMP, {R(EAX)}), "FF E0"),
    CASE(nullptr, make(ZRV_MOP_JMP, {L("top")}), "E9 00 00 00 00", "1:20:$L00000003$top"),
    CASE(nullptr, make(ZRV_MOP_JE, {L("x")}), "0F 84 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JNE, {L("x")}), "0F 85 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JL, {L("x")}), "0F 8C 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JLE, {L("x")}), "0F 8E 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JG, {L("x")}), "0F 8F 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JGE, {S("f")}), "0F 8D 00 00 00 00", "2:20:_f"),
    CASE("ret", make(ZRV_MOP_RET, {}), "C3"),
    CASE("ret 8", make(ZRV_MOP_RET, {I(8)}), "C2 08 00"),
    CASE("nop", make(ZRV_MOP_NOP, {}), "90"),
    CASE("int3", make(ZRV_MOP_INT, {I(3)}), "CC"),
    CASE("int 0x2e", make(ZRV_MOP_INT, {I(0x2E)}), "CD 2E"),
    CASE("inc eax", make(ZRV_MOP_INC, {R(EAX)}), "40"),
    CASE("dec edi", make(ZRV_MOP_DEC, {R(EDI)}), "4F"),
    CASE("inc cx", make(ZRV_MOP_INC, {R(ECX, 16)}), "66 41"),
    CASE("dec byte ptr [eax]", make(ZRV_MOP_DEC, {M(EAX, 0, 8)}), "FE 08"),
    CASE("inc dword ptr [ebp-4]", make(ZRV_MOP_INC, {M(EBP, -4)}), "FF 45 FC"),
    CASE("inc bl", make(ZRV_MOP_INC, {R(EBX, 8)}), "FE C3"),
    CASE("cdq", make(ZRV_MOP_CDQ, {}), "99"),
    // Unsigned multiply and divide, exchange, widening moves, byte swap.
    CASE("mul ecx", make(ZRV_MOP_MUL, {R(ECX)}), "F7 E1"),
    CASE("mul byte ptr [eax]", make(ZRV_MOP_MUL, {M(EAX, 0, 8)}), "F6 20"),
    CASE("div dword ptr [ebp-4]", make(ZRV_MOP_DIV, {M(EBP, -4)}), "F7 75 FC"),
    CASE("div cl", make(ZRV_MOP_DIV, {R(ECX, 8)}), "F6 F1"),
    CASE("xchg ecx, edx", make(ZRV_MOP_XCHG, {R(ECX), R(EDX)}), "87 CA"),
    CASE("xchg ebx, esi", make(ZRV_MOP_XCHG, {R(EBX), R(ESI)}), "87 DE"),
    CASE("xchg dword ptr [ebp-4], eax", make(ZRV_MOP_XCHG, {M(EBP, -4), R(EAX)}), "87 45 FC"),
    CASE("xchg eax, dword ptr [ebx]", make(ZRV_MOP_XCHG, {R(EAX), M(EBX, 0)}), "87 03"),
    CASE("xchg al, ah", make(ZRV_MOP_XCHG, {R(EAX, 8), R(ZRV_REG_AH, 8)}), "86 C4"),
    CASE("movzx eax, bl", make(ZRV_MOP_MOVZX, {R(EAX), R(EBX, 8)}), "0F B6 C3"),
    CASE("movzx eax, byte ptr [ebp-4]", make(ZRV_MOP_MOVZX, {R(EAX), M(EBP, -4, 8)}), "0F B6 45 FC"),
    CASE("movzx ecx, word ptr [esi]", make(ZRV_MOP_MOVZX, {R(ECX), M(ESI, 0, 16)}), "0F B7 0E"),
    CASE("movzx ax, bl", make(ZRV_MOP_MOVZX, {R(EAX, 16), R(EBX, 8)}), "66 0F B6 C3"),
    CASE("movsx eax, cl", make(ZRV_MOP_MOVSX, {R(EAX), R(ECX, 8)}), "0F BE C1"),
    CASE("movsx edx, word ptr [eax+4]", make(ZRV_MOP_MOVSX, {R(EDX), M(EAX, 4, 16)}), "0F BF 50 04"),
    CASE("bswap eax", make(ZRV_MOP_BSWAP, {R(EAX)}), "0F C8"),
    CASE("bswap edi", make(ZRV_MOP_BSWAP, {R(EDI)}), "0F CF"),
    // Conditions into bytes, the high byte registers among them.
    CASE("sete al", make(ZRV_MOP_SETE, {R(EAX, 8)}), "0F 94 C0"),
    CASE("setne byte ptr [ebp-1]", make(ZRV_MOP_SETNE, {M(EBP, -1, 8)}), "0F 95 45 FF"),
    CASE("seta ah", make(ZRV_MOP_SETA, {R(ZRV_REG_AH, 8)}), "0F 97 C4"),
    CASE("setb bl", make(ZRV_MOP_SETB, {R(EBX, 8)}), "0F 92 C3"),
    CASE("setle dl", make(ZRV_MOP_SETLE, {R(EDX, 8)}), "0F 9E C2"),
    CASE("seto ch", make(ZRV_MOP_SETO, {R(ZRV_REG_CH, 8)}), "0F 90 C5"),
    CASE("setg dh", make(ZRV_MOP_SETG, {R(ZRV_REG_DH, 8)}), "0F 9F C6"),
    CASE("inc ah", make(ZRV_MOP_INC, {R(ZRV_REG_AH, 8)}), "FE C4"),
    CASE("neg bh", make(ZRV_MOP_NEG, {R(ZRV_REG_BH, 8)}), "F6 DF"),
    // Carry arithmetic: the load form between registers, as for the rest of the ALU family.
    CASE("sbb edx, dword ptr [ebp-8]", make(ZRV_MOP_SBB, {R(EDX), M(EBP, -8)}), "1B 55 F8"),
    CASE("adc dword ptr [eax], ebx", make(ZRV_MOP_ADC, {M(EAX, 0), R(EBX)}), "11 18"),
    CASE(nullptr, make(ZRV_MOP_ADC, {R(EAX), R(ECX)}), "13 C1"),
    CASE(nullptr, make(ZRV_MOP_SBB, {R(EAX), I(1)}), "81 D8 01 00 00 00"),
    // The processor.
    CASE("rdtsc", make(ZRV_MOP_RDTSC, {}), "0F 31"),
    CASE("cpuid", make(ZRV_MOP_CPUID, {}), "0F A2"),
    // The conditional jumps beyond those selection uses, rel32 as always.
    CASE(nullptr, make(ZRV_MOP_JO, {L("x")}), "0F 80 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JNO, {L("x")}), "0F 81 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JB, {L("x")}), "0F 82 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JAE, {L("x")}), "0F 83 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JBE, {L("x")}), "0F 86 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JA, {L("x")}), "0F 87 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JS, {L("x")}), "0F 88 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JNS, {L("x")}), "0F 89 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JP, {L("x")}), "0F 8A 00 00 00 00", "2:20:$L00000003$x"),
    CASE(nullptr, make(ZRV_MOP_JNP, {L("x")}), "0F 8B 00 00 00 00", "2:20:$L00000003$x"),
    // x87.
    CASE("fld qword ptr [ebp-16]", make(ZRV_MOP_FLD, {M(EBP, -16, 64)}), "DD 45 F0"),
    CASE("fld dword ptr [eax]", make(ZRV_MOP_FLD, {M(EAX, 0, 32)}), "D9 00"),
    CASE("fld tbyte ptr [eax]", make(ZRV_MOP_FLD, {M(EAX, 0, 80)}), "DB 28"),
    CASE("fld st(1)", make(ZRV_MOP_FLD, {R(ST1, 0)}), "D9 C1"),
    CASE("fstp dword ptr [eax]", make(ZRV_MOP_FSTP, {M(EAX, 0, 32)}), "D9 18"),
    CASE("fstp qword ptr [ebp-8]", make(ZRV_MOP_FSTP, {M(EBP, -8, 64)}), "DD 5D F8"),
    CASE("fstp tbyte ptr [eax]", make(ZRV_MOP_FSTP, {M(EAX, 0, 80)}), "DB 38"),
    CASE("fstp st(2)", make(ZRV_MOP_FSTP, {R(ST2, 0)}), "DD DA"),
    CASE("fadd dword ptr [ebp-8]", make(ZRV_MOP_FADD, {M(EBP, -8, 32)}), "D8 45 F8"),
    CASE("fsub qword ptr [ebp-8]", make(ZRV_MOP_FSUB, {M(EBP, -8, 64)}), "DC 65 F8"),
    CASE("fmul st, st(3)", make(ZRV_MOP_FMUL, {R(ST3, 0)}), "D8 CB"),
    CASE("fsub st, st(3)", make(ZRV_MOP_FSUB, {R(ST0, 0), R(ST3, 0)}), "D8 E3"),
    CASE("fdiv st, st(3)", make(ZRV_MOP_FDIV, {R(ST0, 0), R(ST3, 0)}), "D8 F3"),
    CASE("fadd st(2), st", make(ZRV_MOP_FADD, {R(ST2, 0), R(ST0, 0)}), "DC C2"),
    CASE("fdiv st(2), st", make(ZRV_MOP_FDIV, {R(ST2, 0), R(ST0, 0)}), "DC FA"),
    // x87 integers: the size by the operand's width, any address form.
    CASE("fild word ptr [eax]", make(ZRV_MOP_FILD, {M(EAX, 0, 16)}), "DF 00"),
    CASE("fild dword ptr [ebp-4]", make(ZRV_MOP_FILD, {M(EBP, -4, 32)}), "DB 45 FC"),
    CASE("fild qword ptr [esp+8]", make(ZRV_MOP_FILD, {M(ESP, 8, 64)}), "DF 6C 24 08"),
    CASE("fild dword ptr [ebx+ecx*4+8]", make(ZRV_MOP_FILD, {MX(EBX, ECX, 4, 8, 32)}), "DB 44 8B 08"),
    CASE("fistp word ptr [esp+4]", make(ZRV_MOP_FISTP, {M(ESP, 4, 16)}), "DF 5C 24 04"),
    CASE("fistp dword ptr [ebp-4]", make(ZRV_MOP_FISTP, {M(EBP, -4, 32)}), "DB 5D FC"),
    CASE("fistp qword ptr [ebp-200]", make(ZRV_MOP_FISTP, {M(EBP, -200, 64)}), "DF BD 38 FF FF FF"),
    // Stores without popping.
    CASE("fst dword ptr [ebp-4]", make(ZRV_MOP_FST, {M(EBP, -4, 32)}), "D9 55 FC"),
    CASE("fst qword ptr [esp+8]", make(ZRV_MOP_FST, {M(ESP, 8, 64)}), "DD 54 24 08"),
    CASE("fst st(3)", make(ZRV_MOP_FST, {R(ST3, 0)}), "DD D3"),
    // Constants and operations on ST0.
    CASE("fldz", make(ZRV_MOP_FLDZ, {}), "D9 EE"),
    CASE("fld1", make(ZRV_MOP_FLD1, {}), "D9 E8"),
    CASE("fldpi", make(ZRV_MOP_FLDPI, {}), "D9 EB"),
    CASE("fchs", make(ZRV_MOP_FCHS, {}), "D9 E0"),
    CASE("fabs", make(ZRV_MOP_FABS, {}), "D9 E1"),
    CASE("fsqrt", make(ZRV_MOP_FSQRT, {}), "D9 FA"),
    CASE("frndint", make(ZRV_MOP_FRNDINT, {}), "D9 FC"),
    CASE("ftst", make(ZRV_MOP_FTST, {}), "D9 E4"),
    CASE("fincstp", make(ZRV_MOP_FINCSTP, {}), "D9 F7"),
    CASE("ffree st(2)", make(ZRV_MOP_FFREE, {R(ST2, 0)}), "DD C2"),
    // Exchange and compares into EFLAGS; without an operand they mean ST1.
    CASE("fxch st(3)", make(ZRV_MOP_FXCH, {R(ST3, 0)}), "D9 CB"),
    CASE("fxch", make(ZRV_MOP_FXCH, {}), "D9 C9"),
    CASE("fucomip st, st(1)", make(ZRV_MOP_FUCOMIP, {R(ST0, 0), R(ST1, 0)}), "DF E9"),
    CASE("fucomip st(2)", make(ZRV_MOP_FUCOMIP, {R(ST2, 0)}), "DF EA"),
    CASE("fucomip", make(ZRV_MOP_FUCOMIP, {}), "DF E9"),
    CASE("fcomip st, st(2)", make(ZRV_MOP_FCOMIP, {R(ST0, 0), R(ST2, 0)}), "DF F2"),
    // Popping arithmetic in Intel's meaning: FSUBP ST(i), ST0 is ST(i) - ST0.
    CASE("faddp st(1), st", make(ZRV_MOP_FADDP, {R(ST1, 0), R(ST0, 0)}), "DE C1"),
    CASE("fmulp st(2), st", make(ZRV_MOP_FMULP, {R(ST2, 0), R(ST0, 0)}), "DE CA"),
    CASE("fsubp st(1), st", make(ZRV_MOP_FSUBP, {R(ST1, 0), R(ST0, 0)}), "DE E9"),
    CASE("fsubrp st(3), st", make(ZRV_MOP_FSUBRP, {R(ST3, 0), R(ST0, 0)}), "DE E3"),
    CASE("fdivp st(1), st", make(ZRV_MOP_FDIVP, {R(ST1, 0), R(ST0, 0)}), "DE F9"),
    CASE("fdivrp st(2), st", make(ZRV_MOP_FDIVRP, {R(ST2, 0), R(ST0, 0)}), "DE F2"),
    CASE("faddp st(2)", make(ZRV_MOP_FADDP, {R(ST2, 0)}), "DE C2"),
    CASE("fsubp", make(ZRV_MOP_FSUBP, {}), "DE E9"),
    CASE("fsubrp", make(ZRV_MOP_FSUBRP, {}), "DE E1"),
    CASE("fdivp", make(ZRV_MOP_FDIVP, {}), "DE F9"),
    CASE("fdivrp", make(ZRV_MOP_FDIVRP, {}), "DE F1"),
    // Control and status words: 16 bits, also when no width is given.
    CASE("fldcw word ptr [ebp-2]", make(ZRV_MOP_FLDCW, {M(EBP, -2, 16)}), "D9 6D FE"),
    CASE("fldcw [eax]", make(ZRV_MOP_FLDCW, {M(EAX, 0, 0)}), "D9 28"),
    CASE("fnstcw word ptr [esp]", make(ZRV_MOP_FNSTCW, {M(ESP, 0, 16)}), "D9 3C 24"),
    CASE("fnstsw ax", make(ZRV_MOP_FNSTSW, {R(EAX, 16)}), "DF E0"),
    CASE("fnstsw word ptr [ebp-6]", make(ZRV_MOP_FNSTSW, {M(EBP, -6, 16)}), "DD 7D FA"),
};

// Each row gets its own encoder, so its relocation offsets start at 0 and no symbol carries over
// from an earlier row.
TEST(x86_encoder, EveryRowEncodesToItsBytesAndRelocations) {
    for (const encoding_case& row : kCases) {
        encoder e;
        // ASSERT stops at the first row the encoder refuses, and the message shows that row's
        // bytes.
        ASSERT_EQ(e.emit(row.build()), ZRV_STATUS_OK) << row.bytes;
        EXPECT_EQ(e.bytes(), row.bytes) << (row.assembler ? row.assembler : "");
        // Symbol operands gain a leading underscore in relocations (g becomes _g, __ziva32_print
        // becomes ___ziva32_print). __imp_ names, @-names and labels keep their own form.
        EXPECT_EQ(e.relocations(), row.relocations) << row.bytes;
    }
}

// The expected bytes above are the assembler's own wherever it chooses the same form.
TEST(x86_encoder, ExpectationsAgreeWithTheSystemAssembler) {
    // The test is skipped when llvm-mc is not installed.
    if (!zrv_test::tool_available("llvm-mc"))
        GTEST_SKIP() << "llvm-mc not installed";
    // All rows with assembler text go into one source file in table order, so the n-th encoding
    // line belongs to the n-th kept row.
    std::string source = ".intel_syntax noprefix\n";
    std::vector<const encoding_case*> rows;
    for (const encoding_case& row : kCases) {
        if (row.assembler == nullptr)
            continue;
        source += std::string(row.assembler) + "\n";
        rows.push_back(&row);
    }
    zrv_test::temp_dir dir;
    zrv_test::write_file(dir.file("cases.s"), source);
    // -show-encoding prints each instruction's bytes as encoding: [0x8b,0x45,0xfc], with A in
    // place of each byte left for a fixup.
    auto result = zrv_test::run("llvm-mc -triple=i386 -show-encoding " + dir.file("cases.s"));
    ASSERT_EQ(result.exit_code, 0) << result.err;

    std::vector<std::string> encodings;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        // Lines without an encoding, such as directives, are skipped.
        size_t at = line.find("encoding: [");
        if (at == std::string::npos)
            continue;
        // at + 11 skips the 11 characters of "encoding: [", and the length ends just before the
        // closing bracket.
        std::string list = line.substr(at + 11, line.find(']', at) - at - 11);
        std::string bytes;
        std::istringstream items(list);
        for (std::string item; std::getline(items, item, ',');) {
            // Fixup bytes ("A") are zero in our section data.
            std::string byte = item == "A" ? "00" : item.substr(2);
            for (char& c : byte)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // A one-digit value is padded to two digits, and bytes are joined by single spaces to
            // match the table's format.
            bytes += (bytes.empty() ? "" : " ") + (byte.size() == 1 ? "0" + byte : byte);
        }
        encodings.push_back(bytes);
    }
    // Equal counts keep the pairing by position valid, since a missing or extra line would shift
    // every later comparison.
    ASSERT_EQ(encodings.size(), rows.size()) << result.out;
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(encodings[i], rows[i]->bytes) << rows[i]->assembler;
}

// The prologue and epilogue as one stream: push ebp (55), mov ebp,esp in the 8B form (8B EC), sub
// esp,12, mov esp,ebp (8B E5), pop ebp and ret, with nothing between them.
TEST(x86_encoder, FrameCodeIsTheFixedSequence) {
    encoder e;
    ASSERT_EQ(e.emit(make(ZRV_MOP_PUSH, {R(EBP)})), ZRV_STATUS_OK);
    ASSERT_EQ(e.emit(make(ZRV_MOP_MOV, {R(EBP), R(ESP)})), ZRV_STATUS_OK);
    // 12 fits in a byte, yet the encoder keeps the 81 form with the four-byte immediate 0C 00 00
    // 00.
    ASSERT_EQ(e.emit(make(ZRV_MOP_SUB, {R(ESP), I(12)})), ZRV_STATUS_OK);
    ASSERT_EQ(e.emit(make(ZRV_MOP_MOV, {R(ESP), R(EBP)})), ZRV_STATUS_OK);
    ASSERT_EQ(e.emit(make(ZRV_MOP_POP, {R(EBP)})), ZRV_STATUS_OK);
    ASSERT_EQ(e.emit(make(ZRV_MOP_RET, {})), ZRV_STATUS_OK);
    EXPECT_EQ(e.bytes(), "55 8B EC 81 EC 0C 00 00 00 8B E5 5D C3");
}

// Shapes the encoder has no form for must fail with INVALID_ARGUMENT rather than produce bytes.
TEST(x86_encoder, RejectedShapesFailAsInvalidArgument) {
    struct rejected {
        const char* what;
        zrv_machine_instr (*build)();
    };
    // Here CASE fills only what and build. The rows cover wrong operand counts, widths that do not
    // match or fit, registers that cannot serve in a given place (ESP as index, ESI as a byte
    // register, AH with a 32-bit partner, an x87 register as base), immediates out of range such
    // as 70000 at 16 bits or a vector of 256, an opcode with no row, and x87 shapes outside the
    // accepted ones.
    const rejected cases[] = {
        CASE("mov between 8-bit operands", make(ZRV_MOP_MOV, {R(EAX, 8), R(EBX, 8)})),
        CASE("8-bit register with immediate", make(ZRV_MOP_MOV, {R(EAX, 8), I(5)})),
        CASE("shift of memory", make(ZRV_MOP_SHL, {M(EAX, 0), I(1)})),
        CASE("count register other than ECX", make(ZRV_MOP_SHL, {R(EAX), R(EDX)})),
        CASE("fadd with 80-bit memory", make(ZRV_MOP_FADD, {M(EAX, 0, 80)})),
        CASE("two x87 registers without ST0", make(ZRV_MOP_FADD, {R(ST1, 0), R(ST2, 0)})),
        CASE("opcode none", make(ZRV_MOP_NONE, {})),
        CASE("opcode without a row", make(999, {})),
        CASE("mov with one operand", make(ZRV_MOP_MOV, {R(EAX)})),
        CASE("push with two operands", make(ZRV_MOP_PUSH, {R(EAX), R(EBX)})),
        CASE("ret with a register", make(ZRV_MOP_RET, {R(EAX)})),
        CASE("jcc to a register", make(ZRV_MOP_JE, {R(EAX)})),
        CASE("mixed widths", make(ZRV_MOP_MOV, {R(EAX, 32), M(EBX, 0, 16)})),
        CASE("ALU at 8 bits between registers", make(ZRV_MOP_ADD, {R(EAX, 8), R(EBX, 8)})),
        CASE("memory to memory", make(ZRV_MOP_MOV, {M(EAX, 0), M(EBX, 0)})),
        CASE("ESP as index", make(ZRV_MOP_MOV, {R(EAX), MX(EAX, ESP, 1, 0)})),
        CASE("scale 3", make(ZRV_MOP_MOV, {R(EAX), MX(EAX, EBX, 3, 0)})),
        CASE("x87 register as base", make(ZRV_MOP_MOV, {R(EAX), M(ST0, 0)})),
        CASE("8-bit ESI is not a byte register", make(ZRV_MOP_NEG, {R(ESI, 8)})),
        CASE("16-bit immediate out of range", make(ZRV_MOP_MOV, {R(EAX, 16), I(70000)})),
        CASE("32-bit immediate out of range", make(ZRV_MOP_ADD, {R(EAX), I(0x100000000LL)})),
        CASE("symbolic immediate at 16 bits", make(ZRV_MOP_MOV, {R(EAX, 16), S("g")})),
        CASE("64-bit integer form", make(ZRV_MOP_ADD, {R(EAX, 64), R(EBX, 64)})),
        CASE("odd width", make(ZRV_MOP_PUSH, {R(EAX, 24)})),
        CASE("lea of a register", make(ZRV_MOP_LEA, {R(EAX), R(EBX)})),
        CASE("label without a name", make(ZRV_MOP_LABEL, {L("")})),
        CASE("call of an immediate", make(ZRV_MOP_CALL, {I(5)})),
        CASE("x87 load of a general register", make(ZRV_MOP_FLD, {R(EAX)})),
        CASE("interrupt vector above 255", make(ZRV_MOP_INT, {I(256)})),
        CASE("interrupt through a register", make(ZRV_MOP_INT, {R(EAX)})),
        CASE("inc of an immediate", make(ZRV_MOP_INC, {I(1)})),
        CASE("cdq with an operand", make(ZRV_MOP_CDQ, {R(EAX)})),
        CASE("movzx from a register as wide", make(ZRV_MOP_MOVZX, {R(EAX), R(EBX)})),
        CASE("movsx into a byte register", make(ZRV_MOP_MOVSX, {R(EAX, 8), R(EBX, 8)})),
        CASE("movzx into memory", make(ZRV_MOP_MOVZX, {M(EAX, 0), R(EBX, 8)})),
        CASE("setcc of a 32-bit register", make(ZRV_MOP_SETE, {R(EAX)})),
        CASE("setcc of an immediate", make(ZRV_MOP_SETE, {I(1, 8)})),
        CASE("bswap of a 16-bit register", make(ZRV_MOP_BSWAP, {R(EAX, 16)})),
        CASE("bswap of memory", make(ZRV_MOP_BSWAP, {M(EAX, 0)})),
        CASE("xchg with an immediate", make(ZRV_MOP_XCHG, {R(EAX), I(1)})),
        CASE("xchg between memory operands", make(ZRV_MOP_XCHG, {M(EAX, 0), M(EBX, 0)})),
        CASE("rdtsc with an operand", make(ZRV_MOP_RDTSC, {R(EAX)})),
        CASE("cpuid with an operand", make(ZRV_MOP_CPUID, {I(0)})),
        CASE("mul of an immediate", make(ZRV_MOP_MUL, {I(3)})),
        CASE("high byte as a 32-bit register", make(ZRV_MOP_PUSH, {R(ZRV_REG_AH, 32)})),
        CASE("high byte as an address base", make(ZRV_MOP_MOV, {R(EAX), M(ZRV_REG_BH, 0)})),
        CASE("high byte with a 32-bit operand", make(ZRV_MOP_XCHG, {R(ZRV_REG_AH, 8), R(EBX, 32)})),
        CASE("fild of a register", make(ZRV_MOP_FILD, {R(EAX)})),
        CASE("fild of a stack register", make(ZRV_MOP_FILD, {R(ST1, 0)})),
        CASE("fild of 8 bits", make(ZRV_MOP_FILD, {M(EAX, 0, 8)})),
        CASE("fistp of 80 bits", make(ZRV_MOP_FISTP, {M(EAX, 0, 80)})),
        CASE("fst of 80 bits", make(ZRV_MOP_FST, {M(EAX, 0, 80)})),
        CASE("fldcw of 32 bits", make(ZRV_MOP_FLDCW, {M(EAX, 0, 32)})),
        CASE("fnstcw into a register", make(ZRV_MOP_FNSTCW, {R(EAX, 16)})),
        CASE("fnstsw into EAX as a whole", make(ZRV_MOP_FNSTSW, {R(EAX, 32)})),
        CASE("fnstsw into CX", make(ZRV_MOP_FNSTSW, {R(ECX, 16)})),
        CASE("fnstsw without an operand", make(ZRV_MOP_FNSTSW, {})),
        CASE("popping arithmetic on two registers without ST0",
             make(ZRV_MOP_FSUBP, {R(ST1, 0), R(ST2, 0)})),
        CASE("popping arithmetic into ST0", make(ZRV_MOP_FDIVP, {R(ST0, 0), R(ST1, 0)})),
        CASE("popping arithmetic with memory", make(ZRV_MOP_FADDP, {M(EAX, 0, 64)})),
        CASE("compare of two registers without ST0", make(ZRV_MOP_FUCOMIP, {R(ST1, 0), R(ST2, 0)})),
        CASE("compare with ST0 second", make(ZRV_MOP_FCOMIP, {R(ST1, 0), R(ST0, 0)})),
        CASE("fxch of two registers", make(ZRV_MOP_FXCH, {R(ST0, 0), R(ST1, 0)})),
        CASE("fld without an operand", make(ZRV_MOP_FLD, {})),
        CASE("fldz with an operand", make(ZRV_MOP_FLDZ, {R(ST1, 0)})),
        CASE("ffree without an operand", make(ZRV_MOP_FFREE, {})),
    };
    // A fresh encoder for each row keeps one refusal from affecting the next row.
    for (const rejected& row : cases) {
        encoder e;
        EXPECT_EQ(e.emit(row.build()), ZRV_STATUS_INVALID_ARGUMENT) << row.what;
    }
}

// The jump to done comes before the label exists, so it creates the symbol as a reference that the
// label later defines.
TEST(x86_encoder, LabelsShareOneSymbolAcrossForwardAndBackwardReferences) {
    encoder e;
    // E9 plus four bytes covers offsets 0 to 4, so the relocated field is at 1 and done is defined
    // at 5.
    ASSERT_EQ(e.emit(make(ZRV_MOP_JMP, {L("done")})), ZRV_STATUS_OK);
    ASSERT_EQ(e.emit(make(ZRV_MOP_LABEL, {L("done")})), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_object_symbol_ptr(&e.object, 0)->type, 0);  // the definition sets type 0
    // JNE's 0F 85 starts at offset 5, putting its rel32 field at 7. It reuses the same symbol, so
    // the count stays 1.
    ASSERT_EQ(e.emit(make(ZRV_MOP_JNE, {L("done")})), ZRV_STATUS_OK);
    ASSERT_EQ(e.object.symbols.count, 1u);
    const zrv_object_symbol* label = zrv_object_symbol_ptr(&e.object, 0);
    EXPECT_EQ(e.symbol_name(0), "$L00000003$done");
    EXPECT_EQ(label->value, 5u);
    // Section number 1 is the section at index 0, where the label's code was emitted.
    EXPECT_EQ(label->section_number, 1);
    EXPECT_EQ(label->storage_class, ZRV_COFF_CLASS_LABEL);
    EXPECT_EQ(e.relocations(), "1:20:$L00000003$done,7:20:$L00000003$done");
    // Defining done a second time is refused.
    EXPECT_EQ(e.emit(make(ZRV_MOP_LABEL, {L("done")})), ZRV_STATUS_ALREADY_EXISTS);

    // A symbol operand used as a label defines an external symbol; references keep the class.
    ASSERT_EQ(e.emit(make(ZRV_MOP_CALL, {S("helper")})), ZRV_STATUS_OK);
    // CALL helper's E8 sits at offset 11 and ends at 16, which becomes _helper's value when the
    // label defines it at index 1.
    ASSERT_EQ(e.emit(make(ZRV_MOP_LABEL, {S("helper")})), ZRV_STATUS_OK);
    const zrv_object_symbol* helper = zrv_object_symbol_ptr(&e.object, 1);
    EXPECT_EQ(e.symbol_name(1), "_helper");
    EXPECT_EQ(helper->storage_class, ZRV_COFF_CLASS_EXTERNAL);
    EXPECT_EQ(helper->value, 16u);
}

#undef CASE

}  // namespace
