// Expressions: folded constants and lowered code agree; strings compare by contents and join
// with '+' and '&'; built-ins reach their runtime entries with the entry's parameters.
#include <gtest/gtest.h>

#include <map>

#include "ir/opcode_entries.h"
#include "ir/runtime_table.h"
#include "lower_test_support.h"

using zrv_lower_test::lowered_program;

namespace {

// Runs the straight-line integer code of a function and gives what it returns, as the code
// generator and the runtime compute it.
int32_t run_straight_line(const lowered_program& p, const std::string& name) {
    std::map<uint32_t, int32_t> values;
    for (const zrv_ir_instruction* in : p.instructions(name)) {
        auto operand = [&](size_t i) { return values[zrv_ir_instruction_operand(in, i)->value]; };
        int32_t a = in->operands.count > 0 ? operand(0) : 0;
        int32_t b = in->operands.count > 1 ? operand(1) : 0;
        int32_t r = 0;
        switch (in->opcode) {
        case ZRV_IR_OP_CONST: r = static_cast<int32_t>(in->immediate); break;
        case ZRV_IR_OP_ADD: r = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); break;
        case ZRV_IR_OP_SUB: r = static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); break;
        case ZRV_IR_OP_MUL: r = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); break;
        case ZRV_IR_OP_SDIV: r = b == 0 ? 0 : a / b; break;
        case ZRV_IR_OP_SREM: r = b == 0 ? 0 : a % b; break;
        case ZRV_IR_OP_AND: r = a & b; break;
        case ZRV_IR_OP_OR: r = a | b; break;
        case ZRV_IR_OP_XOR: r = a ^ b; break;
        case ZRV_IR_OP_LNOT: r = a == 0 ? -1 : 0; break;  // the runtime's logical NOT
        case ZRV_IR_OP_ICMP_EQ: r = a == b; break;
        case ZRV_IR_OP_ICMP_NE: r = a != b; break;
        case ZRV_IR_OP_ICMP_LT: r = a < b; break;
        case ZRV_IR_OP_ICMP_LE: r = a <= b; break;
        case ZRV_IR_OP_ICMP_GT: r = a > b; break;
        case ZRV_IR_OP_ICMP_GE: r = a >= b; break;
        case ZRV_IR_OP_RET: return a;
        default: ADD_FAILURE() << "unexpected opcode " << in->opcode; return 0;
        }
        values[in->result] = r;
    }
    ADD_FAILURE() << "no ret";
    return 0;
}

}  // namespace

TEST(LowerExpr, FoldedConstantsEqualTheLoweredComputation) {
    const char* expressions[] = {"1 < 2",   "2 = 3",         "3 >= 3",     "3 <> 3",      "NOT 0",       "NOT 1",
                                 "NOT (1 = 1)", "(1 < 2) + (2 < 3)", "7 \\ 2", "-7 MOD 3", "6 AND 3 OR 8", "5 XOR 3",
                                 "2 * 3 - 10", "(4 > 1) * 10"};
    for (const char* expression : expressions) {
        SCOPED_TRACE(expression);
        lowered_program p(std::string("CONST c = ") + expression + "\nFUNCTION f() AS LONG\n  f = " + expression +
                          "\nEND FUNCTION\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        const zrv_symbol* folded = p.program.symbol("c");
        ASSERT_NE(folded, nullptr);
        ASSERT_EQ(folded->value.value_kind, (uint32_t)ZRV_TOK_INTEGER_LITERAL);
        EXPECT_EQ(run_straight_line(p, "f"), static_cast<int32_t>(folded->value.payload.integer));
    }
}

TEST(LowerExpr, StringOperatorsWorkOnContents) {
    struct row {
        const char* expression;
        uint32_t opcode;  // the operation on the two strings
        bool compared;    // the result is then compared with 0
    };
    const row rows[] = {
        {"a$ = b$", ZRV_IR_OP_STR_COMPARE, true},   {"a$ < b$", ZRV_IR_OP_STR_COMPARE, true},
        {"a$ <> \"x\"", ZRV_IR_OP_STR_COMPARE, true}, {"a$ + b$", ZRV_IR_OP_STR_CONCAT, false},
        {"a$ & b$", ZRV_IR_OP_STR_CONCAT, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.expression);
        lowered_program p(std::string("SUB s()\n  a$ = \"p\"\n  b$ = \"q\"\n  PRINT ") + r.expression + "\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        const zrv_ir_instruction* op = p.find("s", r.opcode);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->operands.count, 2u);
        EXPECT_EQ(p.count("s", ZRV_IR_OP_ICMP_EQ) + p.count("s", ZRV_IR_OP_ICMP_NE) + p.count("s", ZRV_IR_OP_ICMP_LT),
                  r.compared ? 1u : 0u);
        EXPECT_EQ(p.count("s", ZRV_IR_OP_CALL, r.compared ? "__ziva32_print_i32" : "__ziva32_print_str"), 1u);
    }
}

TEST(LowerExpr, AmpersandTurnsNumbersIntoText) {
    lowered_program p("SUB s()\n  PRINT \"n=\" & 42\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    const zrv_ir_instruction* text = p.find("s", ZRV_IR_OP_STR_STR);
    ASSERT_NE(text, nullptr);
    const zrv_ir_instruction* concat = p.find("s", ZRV_IR_OP_STR_CONCAT);
    ASSERT_NE(concat, nullptr);
    EXPECT_EQ(zrv_ir_instruction_operand(concat, 1)->value, text->result);
}

TEST(LowerExpr, BuiltinsPassExactlyTheirEntrysParameters) {
    struct row {
        const char* call;
        uint32_t opcode;
        const char* symbol;  // for entries called with `call`
    };
    const row rows[] = {
        {"LEN(a$)", ZRV_IR_OP_STR_LEN, ""},          {"LEFT$(a$, 2)", ZRV_IR_OP_STR_LEFT, ""},
        {"Left$(a$, 2)", ZRV_IR_OP_STR_LEFT, ""},    {"MID$(a$, 2)", ZRV_IR_OP_STR_MID, ""},
        {"INSTR(a$, \"x\")", ZRV_IR_OP_STR_INSTR, ""}, {"INSTR(2, a$, \"x\")", ZRV_IR_OP_CALL, "__ziva32_str_instr_start"},
        {"STRING$(3, \"xy\")", ZRV_IR_OP_STR_STRING, ""}, {"ABS(-3)", ZRV_IR_OP_ABS_I32, ""},
        {"MAKLNG(1, 2)", ZRV_IR_OP_MAKDWD, ""},     {"MAK(1, 2)", ZRV_IR_OP_MAKDWD, ""},
        {"MAKWRD(1, 2)", ZRV_IR_OP_MAKLNG, ""},     {"FORMAT$(5, \"#\")", ZRV_IR_OP_FORMAT, ""},
        {"CHOOSE(2, 10, 20, 30)", ZRV_IR_OP_IIF, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.call);
        lowered_program p(std::string("SUB s()\n  a$ = \"abc\"\n  PRINT ") + r.call + "\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        const zrv_ir_instruction* in = p.find("s", r.opcode, r.symbol);
        ASSERT_NE(in, nullptr);
        const zrv_rt_entry* entry = r.opcode == ZRV_IR_OP_CALL
                                        ? zrv_runtime_entry_find(zrv_sv(r.symbol))
                                        : zrv_ir_opcode_entry(r.opcode);
        if (entry != nullptr)
            EXPECT_EQ(in->operands.count, entry->param_count);
        EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
    }
}

TEST(LowerExpr, FractionalRealsAndFloatingVariablesAreRefused) {
    const char* sources[] = {
        "SUB s()\n  PRINT 1.5\nEND SUB\n",
        "SUB s()\n  DIM d AS DOUBLE\nEND SUB\n",
        "GLOBAL g AS SINGLE\nSUB s()\nEND SUB\n",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        lowered_program p(source);
        EXPECT_EQ(p.status, ZRV_STATUS_SEMANTIC_ERROR);
        EXPECT_EQ(p.codes(), std::vector<uint32_t>{2011});
    }
    lowered_program integral("FUNCTION f() AS LONG\n  f = 2.0\nEND FUNCTION\n");
    ASSERT_EQ(integral.status, ZRV_STATUS_OK);
    const zrv_ir_instruction* two = integral.find("f", ZRV_IR_OP_CONST);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->immediate, 2);
}

TEST(LowerExpr, BuiltinsWithoutRuntimeEntryAreReportedByName) {
    lowered_program p("SUB s()\n  PRINT MSGBOX(\"x\")\nEND SUB\n");
    EXPECT_EQ(p.status, ZRV_STATUS_SEMANTIC_ERROR);
    std::vector<zrv_test::reported> errors = p.program.diagnostics();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 2010u);
    EXPECT_NE(errors[0].message.find("MSGBOX"), std::string::npos) << errors[0].message;
    EXPECT_NE(errors[0].message.find("not available yet"), std::string::npos);
}

TEST(LowerExpr, ProgramProceduresWinOverBuiltins) {
    lowered_program p("FUNCTION Max(BYVAL a AS LONG, BYVAL b AS LONG, BYVAL c AS LONG) AS LONG\n  Max = a\nEND FUNCTION\n"
                      "SUB Incr(BYVAL n AS LONG)\nEND SUB\n"
                      "FUNCTION f() AS LONG\n  Incr 1\n  f = MAX(1, 2, 3)\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    EXPECT_EQ(p.count("f", ZRV_IR_OP_CALL, "Max"), 1u);
    EXPECT_EQ(p.count("f", ZRV_IR_OP_CALL, "Incr"), 1u);
    EXPECT_EQ(p.count("f", ZRV_IR_OP_MAX), 0u);
}
