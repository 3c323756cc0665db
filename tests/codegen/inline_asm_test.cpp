// Inline assembly: lines of Intel syntax become machine instructions over the procedure's
// variables and labels; what cannot be encoded is refused with the line.
#include "codegen/codegen_test_support.h"

#include <vector>

namespace {

using zrv_cg_test::i32;
using zrv_cg_test::program;
using zrv_cg_test::ptr;

// F has locals a (at ebp-4) and r (at ebp-8) and a label "done"; the assembly text follows them.
void build_with_asm(program& p, const char* text) {
    p.function("F", ZRV_IR_TYPE_VOID);
    uint32_t done = p.block("done");
    p.local("a");
    p.local("r");
    p.emit(ZRV_IR_OP_INLINEASM, ZRV_IR_TYPE_NONE, false, {}, text);
    p.br(done);
    p.activate(done);
    p.ret(0);
}

std::string asm_instructions(program& p) {
    const auto* function = zrv_buffer_at<zrv_machine_function>(&p.machine.functions, 0);
    std::string code = zrv_cg_test::render_block(*zrv_buffer_at<zrv_machine_block>(&function->blocks, 0), function->id);
    // Drop the jump to "done" that follows the assembly.
    size_t jump = code.rfind("; jmp __ziva32_b_");
    return jump == std::string::npos ? code : code.substr(0, jump);
}

struct line_case {
    const char* text;
    const char* expected;
};

TEST(InlineAsm, LinesBecomeMachineInstructions) {
    const line_case cases[] = {
        {"mov eax , a", "mov eax,[ebp-4]"},
        {"mov r, eax", "mov [ebp-8],eax"},
        {"add eax , 0x10", "add eax,16"},
        {"sub ecx, &H20", "sub ecx,32"},
        {"and ecx , 0FFh", "and ecx,255"},
        {"mov dword ptr [ eax + ecx * 4 + 8 ] , 1", "mov [eax+ecx*4+8],1"},
        {"lea edx , [ a + 4 ]", "lea edx,[ebp]"},
        {"mov word ptr [ebx-2], 5", "mov 16:[ebx-2],5"},
        {"shl eax , cl", "shl eax,cl"},
        {"shr edx, 3", "shr edx,3"},
        {"push eax\npop ecx", "push eax; pop ecx"},
        {"cmp eax, 0\njne done", "cmp eax,0; jne __ziva32_b_1_2"},
        {"again:\njmp again ; forever", "label __ziva32_asm_1_0_0_again; jmp __ziva32_asm_1_0_0_again"},
        {"jmp later\nLater", "jmp __ziva32_asm_1_0_0_later; label __ziva32_asm_1_0_0_later"},
        {"done:\njmp done", "label __ziva32_asm_1_0_0_done; jmp __ziva32_asm_1_0_0_done"},  // the block's own first
        {"movzx eax, byte ptr a\nsete [esi]", "movzx eax,8:[ebp-4]; sete 8:[esi]"},
        {"xchg eax , r\nbswap ecx\nrdtsc\ncpuid", "xchg eax,[ebp-8]; bswap ecx; rdtsc; cpuid"},
        {"mul ecx\ndiv dword ptr a\ninc ah", "mul ecx; div [ebp-4]; inc ah"},
        {"fld st ( 1 )\nfadd st , st(2)", "fld st1; fadd st0,st2"},
        {"add eax , 0 x10\nand ecx , 0 FFh\nmov eax , -5", "add eax,16; and ecx,255; mov eax,-5"},
        {"mov eax , [ 4 * ecx + ebx - 8 ]\nmov eax, [ebx + esp]", "mov eax,[ebx+ecx*4-8]; mov eax,[esp+ebx*1]"},
        {"call F", "call F"},
        {"nop\n\n", "nop"},
        {"int 3", "int 3"},
        {"inc r\ndec ecx\ncdq\nidiv ecx", "inc [ebp-8]; dec ecx; cdq; idiv ecx"},
    };
    for (const line_case& row : cases) {
        SCOPED_TRACE(row.text);
        program p;
        build_with_asm(p, row.text);
        ASSERT_EQ(p.init(), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_codegen_select_instructions(&p.codegen), ZRV_STATUS_OK) << p.failure();
        EXPECT_EQ(asm_instructions(p), row.expected);
    }
}

TEST(InlineAsm, RefusesLinesItCannotEncode) {
    struct refused {
        const char* text;
        uint32_t code;
    };
    const refused cases[] = {
        {"frobnicate eax", 3001},              // no such instruction
        {"nop\nfrobnicate ecx", 3001},
        {"mov eax , rax", 3002},               // a register of other machines
        {"mov eax, fs", 3002},
        {"mov eax, nowhere", 3003},            // no such variable
        {"jne nowhere", 3003},                 // no such label
        {"mov eax , [ ebx + nowhere ]", 3003},
        {"mov [eax], [ecx]", 3004},            // no memory-to-memory form
        {"shl eax, edx", 3004},                // a shift count other than CL
        {"mov eax, ebx, ecx, edx", 3004},      // too many operands
        {"mov ah, 1", 3004},                   // byte registers take no immediate
        {"movzx eax, ebx", 3004},
        {"sete eax", 3004},
        {"cdq eax", 3004},
        {"fild eax", 3004},                    // x87 integers come from memory only
        {"fistp tbyte ptr a", 3004},
        {"fldcw dword ptr a", 3004},           // the control word has 16 bits
        {"fnstsw eax", 3004},
        {"fsubp st ( 1 ) , st ( 2 )", 3004},   // neither register is ST0
        {"fldz st ( 1 )", 3004},
        {"mov eax, [eax + ebx + ecx]", 3005},
        {"push {eax}", 3005},
        {"mov eax , [ ebx * 3 ]", 3005},
        {"mov eax , [ ebx", 3005},
        {"mov eax , [ - ebx ]", 3005},
        {"mov eax , [ ebx + ]", 3005},
        {"movzx eax , [ ebx ]", 3005},          // the source's size is not written
        {"fld st ( 9 )", 3005},
        {"mov eax , 0x100000000", 3005},
        {"mov eax , dword ptr ax", 3005},
        {"x:\nnop\nx:", 3007},
    };
    for (const refused& row : cases) {
        SCOPED_TRACE(row.text);
        program p;
        build_with_asm(p, row.text);
        ASSERT_EQ(p.init(), ZRV_STATUS_OK);
        EXPECT_EQ(zrv_codegen_select_instructions(&p.codegen), ZRV_STATUS_CODEGEN_ERROR);
        EXPECT_NE(p.failure().find("inline assembly"), std::string::npos) << p.failure();
        EXPECT_EQ(p.codegen.failure_code, row.code) << p.failure();
    }
}

// Each block has labels of its own: two blocks of one procedure may use the same name.
TEST(InlineAsm, BlocksKeepTheirLabelsApart) {
    program p;
    p.function("F", ZRV_IR_TYPE_VOID);
    p.emit(ZRV_IR_OP_INLINEASM, ZRV_IR_TYPE_NONE, false, {}, "top:\njmp top");
    p.emit(ZRV_IR_OP_INLINEASM, ZRV_IR_TYPE_NONE, false, {}, "top:\njmp top");
    p.ret(0);
    ASSERT_EQ(p.init(), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_codegen_select_instructions(&p.codegen), ZRV_STATUS_OK) << p.failure();
    std::string code = asm_instructions(p);
    EXPECT_NE(code.find("label __ziva32_asm_1_0_0_top; jmp __ziva32_asm_1_0_0_top"), std::string::npos) << code;
    EXPECT_NE(code.find("label __ziva32_asm_1_1_0_top; jmp __ziva32_asm_1_1_0_top"), std::string::npos) << code;
}

// EBX is the caller's also when a block writes only part of it or writes it implicitly.
TEST(InlineAsm, BlocksWritingEbxOnlyImplicitlyHaveItSaved) {
    const line_case cases[] = {
        {"cpuid", "ebx"},
        {"inc bh", "ebx"},
        {"mov eax , [ esi ]", ""},  // an address register is only read
        {"xchg edi , eax", "edi"},
    };
    for (const line_case& row : cases) {
        SCOPED_TRACE(row.text);
        program p;
        build_with_asm(p, row.text);
        ASSERT_EQ(p.init(), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_codegen_select_instructions(&p.codegen), ZRV_STATUS_OK) << p.failure();
        const auto* function = zrv_buffer_at<zrv_machine_function>(&p.machine.functions, 0);
        std::string saved = (function->saved_registers & ZRV_SAVE_EBX) != 0   ? "ebx"
                            : (function->saved_registers & ZRV_SAVE_EDI) != 0 ? "edi"
                            : (function->saved_registers & ZRV_SAVE_ESI) != 0 ? "esi"
                                                                              : "";
        EXPECT_EQ(saved, row.expected);
    }
}

// The procedure of the example program: r = a + b through EBX, which the frame preserves for
// the caller.
TEST(InlineAsm, ProgramUsingParametersLocalsAndEbxRuns) {
    program p;
    zrv_ir_function* f = p.function("AddAsm", ZRV_IR_TYPE_I32, 2);
    uint32_t first = f->first_param_value;
    uint32_t a = p.local("a"), b = p.local("b"), r = p.local("r");
    p.store(a, first);
    p.store(b, first + 1);
    p.store(r, p.constant(0));
    p.emit(ZRV_IR_OP_INLINEASM, ZRV_IR_TYPE_NONE, false, {},
           "mov ebx , a\nadd ebx , b\nmov r , ebx\nmov ebx , 0\nmov esi , 0\nmov edi , 0");
    p.ret(p.load(r));
    zrv_ir_end_function(&p.builder);
    p.function("ZRMAIN", ZRV_IR_TYPE_I32);
    p.print_number(p.call("AddAsm", {i32(p.constant(2)), i32(p.constant(3))}, true));
    p.ret(p.constant(0));
    zrv_cg_test::run_result run = zrv_cg_test::build_and_run(p);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.out, "5\r\n");
    EXPECT_EQ(run.exit_code, 0);
    const auto* function = zrv_cg_test::find_function(p.machine, "AddAsm");
    ASSERT_NE(function, nullptr);
    std::string code = zrv_cg_test::render_function(*function);
    EXPECT_NE(code.find("sub esp,12\n  push ebx\n  push esi\n  push edi\n"), std::string::npos) << code;
    EXPECT_NE(code.find("lea esp,[ebp-24]\n  pop edi\n  pop esi\n  pop ebx\n  mov esp,ebp"), std::string::npos) << code;
}

// The x87 forms run with the meaning they are written with: the popping subtractions and
// divisions in Intel's order, integers in and out, the control word's rounding, compares into
// the flags.
TEST(InlineAsm, ProgramUsingTheX87Runs) {
    program p;
    p.function("ZRMAIN", ZRV_IR_TYPE_I32);
    uint32_t a = p.local("a"), b = p.local("b"), three = p.local("three");
    p.local("cw");
    p.local("cw2");
    p.local("q", 8);
    const char* results[] = {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"};
    std::vector<uint32_t> slots;
    for (const char* name : results)
        slots.push_back(p.local(name));
    p.store(a, p.constant(20));
    p.store(b, p.constant(4));
    p.store(three, p.constant(3));
    p.emit(ZRV_IR_OP_INLINEASM, ZRV_IR_TYPE_NONE, false, {},
           "fild a\nfild b\nfsubp st ( 1 ) , st\nfistp r1\n"         // 20 - 4
           "fild a\nfild b\nfdivp\nfistp r2\n"                       // 20 / 4
           "fild b\nfild a\nfsubrp\nfistp r3\n"                      // 20 - 4 again
           "fild b\nfild a\nfdivrp st ( 1 ) , st\nfistp r4\n"        // 20 / 4 again
           "fild a\nfsqrt\nfistp r5\n"                                // 4.47 to nearest
           "fild a\nfild b\nfucomip st , st ( 1 )\nfstp st ( 0 )\n"   // 4 below 20
           "mov eax , 0\nsetb al\nmov r6 , eax\n"
           "fnstcw word ptr cw\nmov ax , word ptr cw\nor ax , 0C00h\nmov word ptr cw2 , ax\n"
           "fldcw cw2\nfild a\nfild three\nfdivp\nfistp r7\nfldcw cw\n"  // 6.67 truncated
           "fldz\nfld1\nfaddp\nfchs\nfabs\nfild a\nfmulp\nfild a\nfmulp st ( 1 ) , st\n"
           "fistp qword ptr q\nmov eax , q\nmov r8 , eax\n"                 // 1 * 20 * 20
           "fild b\nfild a\nfxch\nfistp r9\nfstp st ( 0 )");
    for (uint32_t slot : slots)
        p.print_number(p.load(slot));
    p.ret(p.constant(0));
    zrv_cg_test::run_result run = zrv_cg_test::build_and_run(p);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.out, "16\r\n5\r\n16\r\n5\r\n4\r\n1\r\n6\r\n400\r\n4\r\n");
    EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
