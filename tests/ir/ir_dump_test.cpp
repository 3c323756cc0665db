// The text dump, byte for byte, of hand-built modules.
#include <string>

#include "ir/ir_verify.h"
#include "ir_test_support.h"

namespace {

using zrv_ir_test::module_fixture;

// The fixed types as the dump prints them, in the order of their ids, with sizes and alignments.
const char k_type_lines[] =
    "; Types\n"
    "type %1 = void ; size=0 align=1\n"
    "type %2 = i1 ; size=1 align=1\n"
    "type %3 = i8 ; size=1 align=1\n"
    "type %4 = i16 ; size=2 align=2\n"
    "type %5 = i32 ; size=4 align=4\n"
    "type %6 = i64 ; size=8 align=8\n"
    "type %7 = f32 ; size=4 align=4\n"
    "type %8 = f64 ; size=8 align=8\n"
    "type %9 = f80 ; size=10 align=16\n"
    "type %10 = ptr ; size=4 align=4\n"
    "\n";

// A module without its fixed types dumps as the header and the next value id only.
TEST(IrDump, FreshModuleIsTheHeaderOnly) {
    zrv_ir_module module{};
    ASSERT_EQ(zrv_ir_module_init(&module), ZRV_STATUS_OK);
    zrv_owned_string text{};
    ASSERT_EQ(zrv_ir_dump_module(&module, &text), ZRV_STATUS_OK);
    EXPECT_EQ(std::string(text.data, text.length), "; ZRV32 IR Module\n; next_value_id: 1\n\n");
    zrv_owned_string_release(&text);
    zrv_ir_module_release(&module);
    EXPECT_EQ(zrv_ir_dump_module(nullptr, &text), ZRV_STATUS_INVALID_ARGUMENT);
}

// FOR i = 1 TO 3: total = total + i: NEXT: FUNCTION = total, as lowering writes it.
TEST(IrDump, ForLoopFunctionDumpsAsLowered) {
    module_fixture f;
    zrv_ir_global* total = nullptr;
    ASSERT_EQ(zrv_ir_register_global(&f.builder, zrv_sv("total"), 4, &total), ZRV_STATUS_OK);
    // The global moves to section 3 and is made non-public.
    total->section = 3;
    total->is_public = 0;
    f.function("ZRMAIN");
    uint32_t init = f.block("for.init.0");
    uint32_t cond = f.block("for.cond.1");
    uint32_t body = f.block("for.body.2");
    uint32_t step = f.block("for.step.3");
    uint32_t exit = f.block("for.exit.4");
    // Block ids continue from the entry block's id 1, so init is 2 and exit is 6.
    EXPECT_EQ(exit, 6u);
    // The branch target travels in the immediate, which the dump does not print.
    f.emit(ZRV_IR_OP_BR, 0, false, {}, "", init);

    f.activate(init);
    uint32_t i = f.emit(ZRV_IR_OP_ALLOCA, 10, true, {}, "i");
    uint32_t one = f.constant(1);
    f.emit(ZRV_IR_OP_STORE, 5, false, {{one, 5}, {i, 10}});
    f.emit(ZRV_IR_OP_BR, 0, false, {}, "", cond);

    f.activate(cond);
    uint32_t counter = f.emit(ZRV_IR_OP_LOAD, 5, true, {{i, 10}});
    uint32_t three = f.constant(3);
    uint32_t test = f.emit(ZRV_IR_OP_ICMP_LE, 2, true, {{counter, 5}, {three, 5}});
    // The conditional branch packs the exit block into the high 32 bits and the body block into
    // the low 32.
    f.emit(ZRV_IR_OP_COND_BR, 2, false, {{test, 2}}, "", (int64_t{exit} << 32) | body);

    f.activate(body);
    uint32_t address = f.emit(ZRV_IR_OP_GLOBAL_ADDR, 10, true, {}, "total");
    uint32_t old_total = f.emit(ZRV_IR_OP_LOAD, 5, true, {{address, 10}});
    uint32_t value = f.emit(ZRV_IR_OP_LOAD, 5, true, {{i, 10}});
    uint32_t sum = f.emit(ZRV_IR_OP_ADD, 5, true, {{old_total, 5}, {value, 5}});
    f.emit(ZRV_IR_OP_STORE, 5, false, {{sum, 5}}, "total");
    f.emit(ZRV_IR_OP_BR, 0, false, {}, "", step);

    f.activate(step);
    uint32_t before = f.emit(ZRV_IR_OP_LOAD, 5, true, {{i, 10}});
    uint32_t increment = f.constant(1);
    uint32_t after = f.emit(ZRV_IR_OP_ADD, 5, true, {{before, 5}, {increment, 5}});
    f.emit(ZRV_IR_OP_STORE, 5, false, {{after, 5}, {i, 10}});
    f.emit(ZRV_IR_OP_BR, 0, false, {}, "", cond);

    f.activate(exit);
    uint32_t result_address = f.emit(ZRV_IR_OP_GLOBAL_ADDR, 10, true, {}, "total");
    uint32_t result = f.emit(ZRV_IR_OP_LOAD, 5, true, {{result_address, 10}});
    f.emit(ZRV_IR_OP_RET, 5, false, {{result, 5}});

    // Fourteen values were issued, so the next value id is 15. Each instruction line prints the
    // result, the opcode name, the type and the operands, then any immediate and symbol.
    std::string expected = std::string("; ZRV32 IR Module\n; next_value_id: 15\n\n") + k_type_lines +
                           "; Globals\n"
                           "\n"
                           "; Functions\n"
                           "function @ZRMAIN () -> %5 {\n"
                           "  %entry:\n"
                           "    br\n"
                           "  %for.init.0:\n"
                           "    %1 = alloca %10 ; sym=i\n"
                           "    %2 = const %5 ; imm=1\n"
                           "    store %5, %2, %1\n"
                           "    br\n"
                           "  %for.cond.1:\n"
                           "    %3 = load %5, %1\n"
                           "    %4 = const %5 ; imm=3\n"
                           "    %5 = icmp_le %2, %3, %4\n"
                           "    cond_br %2, %5\n"
                           "  %for.body.2:\n"
                           "    %6 = unknown %10 ; sym=total\n"
                           "    %7 = load %5, %6\n"
                           "    %8 = load %5, %1\n"
                           "    %9 = add %5, %7, %8\n"
                           "    store %5, %9 ; sym=total\n"
                           "    br\n"
                           "  %for.step.3:\n"
                           "    %10 = load %5, %1\n"
                           "    %11 = const %5 ; imm=1\n"
                           "    %12 = add %5, %10, %11\n"
                           "    store %5, %12, %1\n"
                           "    br\n"
                           "  %for.exit.4:\n"
                           "    %13 = unknown %10 ; sym=total\n"
                           "    %14 = load %5, %13\n"
                           "    ret %5, %14\n"
                           "}\n"
                           "\n";
    EXPECT_EQ(f.dump(), expected);
    zrv_ir_verify_report report{};
    // On failure the message names the fault the verifier reported.
    EXPECT_EQ(zrv_ir_verify_module(&f.module, &report), ZRV_STATUS_OK) << zrv_ir_fault_name(report.fault);
}

TEST(IrDump, PrintsParametersExternalLiteralsAndUnnamedOpcodes) {
    module_fixture f;
    zrv_ir_function* function = f.function("F", ZRV_IR_TYPE_VOID, 2);
    // An external function shows as "external" after its return type.
    function->external = 1;
    uint32_t text = 0;
    ASSERT_EQ(zrv_ir_emit_string_const(&f.builder, zrv_sv("hi"), &text), ZRV_STATUS_OK);
    uint32_t zero = f.constant(0);
    // This module is only dumped, never verified, so the operand types are not checked.
    f.emit(ZRV_IR_OP_SREM, 5, true, {{text, 10}, {zero, 5}});
    // The immediate 1 does not appear in the dump line; only const prints its immediate.
    f.emit(ZRV_IR_OP_PRINT, 1, false, {{zero, 5}}, "", 1);  // only const prints its immediate
    // A symbol is printed as it stands, newline included.
    f.emit(ZRV_IR_OP_INLINEASM, 0, false, {}, "int 3\nnop");
    f.emit(ZRV_IR_OP_RET, 1, false);
    // The two parameters take values 1 and 2, so the values issued run to 5 and the next id is 6.
    std::string expected = std::string("; ZRV32 IR Module\n; next_value_id: 6\n\n") + k_type_lines +
                           "; Functions\n"
                           "function @F (%5, %5) -> %1 external {\n"
                           "  %entry:\n"
                           "    %3 = const %10 ; imm=34359738370 ; sym=@.str.0\n"
                           "    %4 = const %5\n"
                           "    %5 = unknown %5, %3, %4\n"
                           "    unknown %1, %4\n"
                           "    inlineasm ; sym=int 3\nnop\n"
                           "    ret %1\n"
                           "}\n"
                           "\n";
    EXPECT_EQ(f.dump(), expected);
}

TEST(IrDump, OpcodesBeyondTheCoreSetAndSremPowLnotAreUnknown) {
    // The loop runs up to and including ZRV_IR_OPCODE_COUNT, so that value is checked as well.
    for (uint32_t opcode = 0; opcode <= ZRV_IR_OPCODE_COUNT; ++opcode) {
        SCOPED_TRACE(opcode);
        // Opcodes 7, 8 and 9 are SREM, POW and LNOT, going by the test's name, and they have no
        // dump name, nor does any opcode past the core set.
        bool unnamed = opcode == 7 || opcode == 8 || opcode == 9 || opcode > ZRV_IR_LAST_CORE_OPCODE;
        EXPECT_EQ(std::string(zrv_ir_opcode_name(opcode)) == "unknown", unnamed);
    }
    EXPECT_STREQ(zrv_ir_opcode_name(ZRV_IR_OP_COND_BR), "cond_br");
    EXPECT_STREQ(zrv_ir_opcode_name(ZRV_IR_OP_INLINEASM), "inlineasm");
    // The label still gives a text for opcodes whose dump name is "unknown", such as "srem" for
    // SREM.
    EXPECT_STREQ(zrv_ir_opcode_label(ZRV_IR_OP_SREM), "srem");
    EXPECT_STREQ(zrv_ir_opcode_label(ZRV_IR_OP_PRINT), "__ziva32_print");
    EXPECT_STREQ(zrv_ir_opcode_label(ZRV_IR_OP_GLOBALMEM_UNLOCK), "__ziva32_globalmem_unlock");
    EXPECT_STREQ(zrv_ir_type_kind_name(ZRV_IR_KIND_STRUCT), "struct");
    // A type kind out of range has the name "unknown".
    EXPECT_STREQ(zrv_ir_type_kind_name(13), "unknown");
}

}  // namespace
