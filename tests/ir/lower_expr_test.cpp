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
    // Missing ids read as 0 through map::operator[], so operands that are never defined do not
    // crash the interpreter.
    std::map<uint32_t, int32_t> values;
    for (const zrv_ir_instruction* in : p.instructions(name)) {
        auto operand = [&](size_t i) { return values[zrv_ir_instruction_operand(in, i)->value]; };
        // Operands beyond those an opcode has default to 0; each case reads only the ones it
        // needs.
        int32_t a = in->operands.count > 0 ? operand(0) : 0;
        int32_t b = in->operands.count > 1 ? operand(1) : 0;
        int32_t r = 0;
        switch (in->opcode) {
        case ZRV_IR_OP_CONST: r = static_cast<int32_t>(in->immediate); break;
        // Add, subtract and multiply are done in uint32_t and converted back, so overflow wraps
        // instead of being undefined. For example, 0x7FFFFFFF + 1 gives INT32_MIN.
        case ZRV_IR_OP_ADD: r = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); break;
        case ZRV_IR_OP_SUB: r = static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); break;
        case ZRV_IR_OP_MUL: r = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); break;
        // Division and remainder by zero yield 0 here instead of trapping. Otherwise they follow
        // C++ truncation, so 7 / 2 is 3 and -7 % 3 is -1.
        case ZRV_IR_OP_SDIV: r = b == 0 ? 0 : a / b; break;
        case ZRV_IR_OP_SREM: r = b == 0 ? 0 : a % b; break;
        case ZRV_IR_OP_AND: r = a & b; break;
        case ZRV_IR_OP_OR: r = a | b; break;
        case ZRV_IR_OP_XOR: r = a ^ b; break;
        case ZRV_IR_OP_LNOT: r = a == 0 ? -1 : 0; break;  // the runtime's logical NOT
        // Comparisons give 1 or 0 in this interpreter, so "(1 < 2) + (2 < 3)" evaluates to 2.
        case ZRV_IR_OP_ICMP_EQ: r = a == b; break;
        case ZRV_IR_OP_ICMP_NE: r = a != b; break;
        case ZRV_IR_OP_ICMP_LT: r = a < b; break;
        case ZRV_IR_OP_ICMP_LE: r = a <= b; break;
        case ZRV_IR_OP_ICMP_GT: r = a > b; break;
        case ZRV_IR_OP_ICMP_GE: r = a >= b; break;
        // The first RET ends the run and gives its operand. Code with branches or any other opcode
        // is reported through the default case.
        case ZRV_IR_OP_RET: return a;
        default: ADD_FAILURE() << "unexpected opcode " << in->opcode; return 0;
        }
        values[in->result] = r;
    }
    ADD_FAILURE() << "no ret";
    return 0;
}

}  // namespace

// Each expression is written twice, once as a CONST (folded) and once as f's return value
// (lowered), and the two results must be equal. The CONST must fold to an integer literal for the
// comparison to apply.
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
        // A string comparison is the compare operation followed by exactly one integer compare,
        // and concatenation has none. Because the three kinds of compare are added together, which
        // one the lowering picks is not checked.
        EXPECT_EQ(p.count("s", ZRV_IR_OP_ICMP_EQ) + p.count("s", ZRV_IR_OP_ICMP_NE) + p.count("s", ZRV_IR_OP_ICMP_LT),
                  r.compared ? 1u : 0u);
        // A compared result is an integer and goes to the integer print entry; a concatenation
        // stays a string.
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
    // The number 42 is first turned into text, and that text is the second operand of the
    // concatenation.
    EXPECT_EQ(zrv_ir_instruction_operand(concat, 1)->value, text->result);
}

// Each built-in must lower to its opcode, or to a call of the named entry, with as many operands
// as the runtime entry declares. Built-in names match regardless of case, as the "Left$" row
// shows.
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
        // Not every opcode has a runtime entry, so the operand count is checked only when one
        // exists. Verification is checked for every row.
        if (entry != nullptr) {
            EXPECT_EQ(in->operands.count, entry->param_count);
        }
        EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
    }
}

// Each expression is assigned to a variable of the given type in s(): the opcode of the
// instruction the value is computed by, the type it computes in, and how the store converts.
TEST(LowerExpr, NumbersPromoteToTheWiderTypeAndConvertWhenStored) {
    struct row {
        const char* declarations;
        const char* statement;
        uint32_t opcode;      // the operation computing the value
        uint32_t type;        // the type it works in
        uint32_t store_cast;  // the conversion before the store (0: none)
    };
    const row rows[] = {
        {"DIM d AS DOUBLE", "d = 1 / 3", ZRV_IR_OP_SDIV, ZRV_IR_TYPE_F64, 0},
        {"DIM n AS LONG", "n = 7 / 2", ZRV_IR_OP_SDIV, ZRV_IR_TYPE_F64, ZRV_IR_OP_TRUNC},
        {"DIM n AS LONG", "n = 7 \\ 2", ZRV_IR_OP_SDIV, ZRV_IR_TYPE_I32, 0},
        {"DIM s AS SINGLE, n AS LONG", "s = s * n", ZRV_IR_OP_MUL, ZRV_IR_TYPE_F32, 0},
        {"DIM s AS SINGLE, d AS DOUBLE", "d = s + d", ZRV_IR_OP_ADD, ZRV_IR_TYPE_F64, 0},
        {"DIM e AS EXTENDED, d AS DOUBLE", "d = e - d", ZRV_IR_OP_SUB, ZRV_IR_TYPE_F80, ZRV_IR_OP_TRUNC},
        {"DIM e AS EXTENDED", "e = 1 / 3", ZRV_IR_OP_SDIV, ZRV_IR_TYPE_F64, ZRV_IR_OP_SEXT},
        {"DIM n AS LONG, d AS DOUBLE", "n = n < d", ZRV_IR_OP_ICMP_LT, ZRV_IR_TYPE_I1, 0},
        {"DIM n AS LONG, d AS DOUBLE", "n = d MOD 3", ZRV_IR_OP_SREM, ZRV_IR_TYPE_I32, 0},
    };
    for (const row& r : rows) {
        std::string source = std::string("SUB s()\n  ") + r.declarations + "\n  " + r.statement + "\nEND SUB\n";
        SCOPED_TRACE(source);
        lowered_program p(source);
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        const zrv_ir_instruction* op = p.find("s", r.opcode);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->type, r.type);
        // The value stored last is the operation's result or its conversion.
        std::vector<const zrv_ir_instruction*> all = p.instructions("s");
        const zrv_ir_instruction* store = nullptr;
        for (const zrv_ir_instruction* instruction : all)
            if (instruction->opcode == ZRV_IR_OP_STORE)
                store = instruction;
        ASSERT_NE(store, nullptr);
        // Follows the stored operand back to its defining instruction. That is the conversion when
        // the row names one, and otherwise the operation itself.
        const zrv_ir_instruction* stored = p.definition("s", zrv_buffer_at<zrv_ir_operand>(&store->operands, 0)->value);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->opcode, r.store_cast != 0 ? r.store_cast : r.opcode);
    }
}

TEST(LowerExpr, RealLiteralsAreExactConstantsOfTheirSuffixType) {
    // Each of the first four printed items is read through a LOAD of a global in section 1, whose
    // bytes must equal the row's exact encoding. The fifth item is checked separately below.
    lowered_program p("SUB s()\n  PRINT 0.1; 0.1!; 0.1@; 3000000000; &HFFFFFFFF\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    struct row {
        uint32_t type;
        std::vector<uint8_t> bytes;
    };
    const row rows[] = {
        {ZRV_IR_TYPE_F64, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
        {ZRV_IR_TYPE_F32, {0xCD, 0xCC, 0xCC, 0x3D}},
        {ZRV_IR_TYPE_F80, {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
        {ZRV_IR_TYPE_F80, {0x00, 0x00, 0x00, 0x00, 0x00, 0x5E, 0xD0, 0xB2, 0x1E, 0x40}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // Takes the i-th LOAD in s(), so rows[i] lines up with the order in which the literals are
        // printed.
        const zrv_ir_instruction* load = p.find("s", ZRV_IR_OP_LOAD, "", i);
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->type, rows[i].type);
        const zrv_ir_global* global = nullptr;
        for (size_t g = 0; g < p.module.globals.count; ++g) {
            const zrv_ir_global* candidate = zrv_buffer_at<zrv_ir_global>(&p.module.globals, g);
            // Goes through every global and keeps the one whose name is the load's symbol.
            if (zrv_string_view_equals(zrv_sv(candidate->name), load->symbol))
                global = candidate;
        }
        ASSERT_NE(global, nullptr);
        EXPECT_EQ(global->section, 1u);
        EXPECT_EQ(std::vector<uint8_t>(global->bytes.data, global->bytes.data + global->bytes.size), rows[i].bytes);
    }
    // A radix literal of 32 bits stays a bit pattern.
    EXPECT_NE(p.find("s", ZRV_IR_OP_CALL, "__ziva32_print_i32"), nullptr);
    // A literal with the doubled suffix "@@" is rejected as a semantic error.
    lowered_program currency("SUB s()\n  PRINT 1.5@@\nEND SUB\n");
    EXPECT_EQ(currency.status, ZRV_STATUS_SEMANTIC_ERROR);
}

TEST(LowerExpr, BuiltinsWithoutRuntimeEntryAreReportedByName) {
    // MSGBOX has no runtime entry. Lowering fails with exactly one diagnostic, code 2010, whose
    // message names the built-in and says it is not available yet.
    lowered_program p("SUB s()\n  PRINT MSGBOX(\"x\")\nEND SUB\n");
    EXPECT_EQ(p.status, ZRV_STATUS_SEMANTIC_ERROR);
    std::vector<zrv_test::reported> errors = p.program.diagnostics();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 2010u);
    EXPECT_NE(errors[0].message.find("MSGBOX"), std::string::npos) << errors[0].message;
    EXPECT_NE(errors[0].message.find("not available yet"), std::string::npos);
}

TEST(LowerExpr, ProgramProceduresWinOverBuiltins) {
    // The program defines Max, so MAX(1, 2, 3) calls that function rather than the built-in, even
    // though it is written in a different case. The call statement "Incr 1" must also reach the
    // program's SUB.
    lowered_program p("FUNCTION Max(BYVAL a AS LONG, BYVAL b AS LONG, BYVAL c AS LONG) AS LONG\n  Max = a\nEND FUNCTION\n"
                      "SUB Incr(BYVAL n AS LONG)\nEND SUB\n"
                      "FUNCTION f() AS LONG\n  Incr 1\n  f = MAX(1, 2, 3)\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    EXPECT_EQ(p.count("f", ZRV_IR_OP_CALL, "Max"), 1u);
    EXPECT_EQ(p.count("f", ZRV_IR_OP_CALL, "Incr"), 1u);
    EXPECT_EQ(p.count("f", ZRV_IR_OP_MAX), 0u);
}
