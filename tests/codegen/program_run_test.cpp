// Whole programs: IR built by hand, generated, encoded, linked with the runtime object and run
// under Wine; their output and exit code are checked.
#include "codegen/codegen_test_support.h"

namespace {

using zrv_cg_test::i32;
using zrv_cg_test::program;
using zrv_cg_test::ptr;

// The entry procedure as a FUNCTION: its result is the exit code.
TEST(ProgramRun, PrintsANumberAndExitsWithTheEntryResult) {
    program p;
    p.function("ZRMAIN", ZRV_IR_TYPE_I32);
    p.print_number(p.constant(42));
    p.ret(p.constant(7));
    zrv_cg_test::run_result run = zrv_cg_test::build_and_run(p);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.out, "42\r\n");
    EXPECT_EQ(run.exit_code, 7);
}

// An entry SUB ends with exit code 0, even with a non-zero value left in EAX.
TEST(ProgramRun, AnEntrySubExitsWithZero) {
    program p;
    p.function("zrMain", ZRV_IR_TYPE_VOID);
    p.call("__ziva32_abs_i32", {i32(p.constant(-5))}, true);
    p.ret(0);
    zrv_cg_test::run_result run = zrv_cg_test::build_and_run(p);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.exit_code, 0);
}

TEST(ProgramRun, ArithmeticComparisonsAndShifts) {
    program p;
    p.function("ZRMAIN", ZRV_IR_TYPE_I32);
    uint32_t x = p.local("x");
    p.store(x, p.constant(7));
    uint32_t seven = p.load(x);
    // Each operand pair goes through a slot on one side and an immediate on the other.
    p.print_number(p.binary(ZRV_IR_OP_MUL, seven, p.constant(6)));           // 42
    p.print_number(p.binary(ZRV_IR_OP_SUB, p.constant(5), seven));           // -2
    p.print_number(p.binary(ZRV_IR_OP_SDIV, p.constant(-45), seven));        // -6
    p.print_number(p.binary(ZRV_IR_OP_SREM, p.constant(45), seven));         // 3
    p.print_number(p.binary(ZRV_IR_OP_SHL, seven, p.constant(4)));           // 112
    p.print_number(p.binary(ZRV_IR_OP_ASHR, p.constant(-64), p.load(x)));    // -1
    p.print_number(p.binary(ZRV_IR_OP_LSHR, p.constant(-1), p.constant(28)));  // 15
    p.print_number(p.binary(ZRV_IR_OP_ICMP_LT, p.constant(-3), seven));      // 1
    p.print_number(p.binary(ZRV_IR_OP_ICMP_GE, p.constant(-3), seven));      // 0
    p.print_number(p.binary(ZRV_IR_OP_XOR, seven, p.binary(ZRV_IR_OP_OR, seven, p.constant(8))));  // 8
    p.ret(p.constant(0));
    zrv_cg_test::run_result run = zrv_cg_test::build_and_run(p);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.out, "42\r\n-2\r\n-6\r\n3\r\n112\r\n-1\r\n15\r\n1\r\n0\r\n8\r\n");
    EXPECT_EQ(run.exit_code, 0);
}

// FOR i = 1 TO 10: sum = sum + i; the sum is printed and becomes the exit code.
TEST(ProgramRun, LoopSumsOneToTen) {
    program p;
    p.function("ZRMAIN", ZRV_IR_TYPE_I32);
    uint32_t head = p.block("head"), body = p.block("body"), done = p.block("done");
    uint32_t i = p.local("i"), sum = p.local("sum");
    p.store(i, p.constant(1));
    p.store(sum, p.constant(0));
    p.br(head);
    p.activate(head);
    p.cond_br(p.binary(ZRV_IR_OP_ICMP_LE, p.load(i), p.constant(10)), body, done);
    p.activate(body);
    p.store(sum, p.binary(ZRV_IR_OP_ADD, p.load(sum), p.load(i)));
    p.store(i, p.binary(ZRV_IR_OP_ADD, p.load(i), p.constant(1)));
    p.br(head);
    p.activate(done);
    uint32_t total = p.load(sum);
    p.print_number(total);
    p.ret(total);
    zrv_cg_test::run_result run = zrv_cg_test::build_and_run(p);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.out, "55\r\n");
    EXPECT_EQ(run.exit_code, 55);
}

// A procedure of three parameters, each copied into its own slot as lowering does, called in a
// loop: a convention mismatch would walk the stack pointer into the caller's frame.
void add_digits_function(program& p, uint32_t callconv) {
    zrv_ir_function* f = p.function("Digits", ZRV_IR_TYPE_I32, 3);
    f->callconv = callconv;
    uint32_t first = f->first_param_value;
    uint32_t slots[3];
    for (uint32_t k = 0; k < 3; ++k) {
        slots[k] = p.local("param");
        p.store(slots[k], first + k);
    }
    uint32_t hundreds = p.binary(ZRV_IR_OP_MUL, p.load(slots[0]), p.constant(100));
    uint32_t tens = p.binary(ZRV_IR_OP_MUL, p.load(slots[1]), p.constant(10));
    p.ret(p.binary(ZRV_IR_OP_ADD, p.binary(ZRV_IR_OP_ADD, hundreds, tens), p.load(slots[2])));
    zrv_ir_end_function(&p.builder);
}

void call_in_loop(program& p, int times) {
    p.function("ZRMAIN", ZRV_IR_TYPE_I32);
    uint32_t head = p.block("head"), body = p.block("body"), done = p.block("done");
    uint32_t i = p.local("i"), last = p.local("last");
    p.store(i, p.constant(0));
    p.store(last, p.constant(0));
    p.br(head);
    p.activate(head);
    p.cond_br(p.binary(ZRV_IR_OP_ICMP_LT, p.load(i), p.constant(times)), body, done);
    p.activate(body);
    p.store(last, p.call("Digits", {i32(p.constant(1)), i32(p.constant(2)), i32(p.load(i))}, true));
    p.store(i, p.binary(ZRV_IR_OP_ADD, p.load(i), p.constant(1)));
    p.br(head);
    p.activate(done);
    p.print_number(p.load(last));
    p.print_number(p.load(i));
    p.ret(p.constant(0));
}

TEST(ProgramRun, CallsProceduresOfEitherConvention) {
    for (uint32_t callconv : {ZRV_IR_CALLCONV_DEFAULT, ZRV_IR_CALLCONV_STDCALL, ZRV_IR_CALLCONV_CDECL}) {
        SCOPED_TRACE(callconv);
        program p;
        add_digits_function(p, callconv);
        call_in_loop(p, 9);
        zrv_cg_test::run_result run = zrv_cg_test::build_and_run(p);
        ASSERT_EQ(run.failure, "");
        EXPECT_EQ(run.out, "128\r\n9\r\n");
        EXPECT_EQ(run.exit_code, 0);
    }
}

// A procedure whose address is taken returns with ret 4n; the direct call leaves the arguments
// to it and the indirect call through the address works too.
TEST(ProgramRun, AddressTakenProcedureCalledDirectlyAndThroughItsAddress) {
    program p;
    add_digits_function(p, ZRV_IR_CALLCONV_DEFAULT);
    p.function("ZRMAIN", ZRV_IR_TYPE_I32);
    uint32_t address = p.emit(ZRV_IR_OP_CODEPTR, ZRV_IR_TYPE_PTR, true, {}, "Digits");
    for (int k = 0; k < 3; ++k) {
        p.print_number(p.call("Digits", {i32(p.constant(4)), i32(p.constant(5)), i32(p.constant(k))}, true));
        p.print_number(p.emit(ZRV_IR_OP_CALL, ZRV_IR_TYPE_I32, true,
                              {ptr(address), i32(p.constant(7)), i32(p.constant(8)), i32(p.constant(k))}));
    }
    p.ret(p.constant(3));
    zrv_cg_test::run_result run = zrv_cg_test::build_and_run(p);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.out, "450\r\n780\r\n451\r\n781\r\n452\r\n782\r\n");
    EXPECT_EQ(run.exit_code, 3);
}

// GOSUB twice to a subroutine, then a RETURN with no GOSUB active falls through to the end.
TEST(ProgramRun, GosubReturnsAndAStrayReturnFallsThrough) {
    program p;
    p.function("ZRMAIN", ZRV_IR_TYPE_I32);
    uint32_t sub = p.block("sub"), after = p.block("after");
    p.emit(ZRV_IR_OP_GOSUB, ZRV_IR_TYPE_VOID, false, {}, "", sub);
    p.print_number(p.constant(2));
    p.emit(ZRV_IR_OP_GOSUB, ZRV_IR_TYPE_VOID, false, {}, "", sub);
    p.print_number(p.constant(3));
    p.br(after);
    p.activate(sub);
    p.print_number(p.constant(1));
    p.emit(ZRV_IR_OP_GOSUB_RETURN, ZRV_IR_TYPE_VOID, false);
    p.ret(p.constant(9));
    p.activate(after);
    p.emit(ZRV_IR_OP_GOSUB_RETURN, ZRV_IR_TYPE_VOID, false);
    p.ret(p.constant(4));
    zrv_cg_test::run_result run = zrv_cg_test::build_and_run(p);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.out, "1\r\n2\r\n1\r\n3\r\n");
    EXPECT_EQ(run.exit_code, 4);
}

TEST(ProgramRun, GlobalsStringLiteralsAndALargeFrame) {
    program p;
    // Module-level variables are private zero-filled data.
    zrv_ir_global* counter = nullptr;
    ASSERT_EQ(zrv_ir_register_global(&p.builder, zrv_sv("counter"), 4, &counter), ZRV_STATUS_OK);
    counter->is_public = 0;
    counter->section = ZRV_DATA_BSS;
    p.function("ZRMAIN", ZRV_IR_TYPE_I32);
    uint32_t address = p.emit(ZRV_IR_OP_GLOBAL_ADDR, ZRV_IR_TYPE_PTR, true, {}, "counter");
    p.store(address, p.constant(40));
    uint32_t again = p.emit(ZRV_IR_OP_GLOBAL_ADDR, ZRV_IR_TYPE_PTR, true, {}, "counter");
    p.store(again, p.binary(ZRV_IR_OP_ADD, p.load(again), p.constant(2)));
    p.print_number(p.load(address));
    uint32_t text = 0;
    ASSERT_EQ(zrv_ir_emit_string_const(&p.builder, zrv_sv("Hello, world"), &text), ZRV_STATUS_OK);
    p.call("__ziva32_print_str", {ptr(text)});
    p.call("__ziva32_print_crlf", {});
    // 256 KB of locals: the frame is touched page by page, and both ends can be used.
    uint32_t big = p.local("big", 256 * 1024);
    p.store(big, p.constant(5));
    uint32_t top = p.emit(ZRV_IR_OP_GEP, ZRV_IR_TYPE_PTR, true, {ptr(big)}, "", 256 * 1024 - 4);
    p.store(top, p.constant(6));
    p.print_number(p.binary(ZRV_IR_OP_ADD, p.load(big), p.load(top)));
    p.ret(p.constant(0));
    zrv_cg_test::run_result run = zrv_cg_test::build_and_run(p);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.out, "42\r\nHello, world\r\n11\r\n");
    EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
