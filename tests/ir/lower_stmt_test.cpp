// Statements and variables: each behaviour is checked on the instructions it must produce, so a
// test fails when the behaviour is taken back.
#include <gtest/gtest.h>

#include <algorithm>

#include "lower_test_support.h"

using zrv_lower_test::lowered_program;

namespace {

// Builds the string from the symbol's data pointer and length, so it never depends on a
// terminator; every test here compares symbols through this.
std::string sym(const zrv_ir_instruction* in) { return std::string(in->symbol.data, in->symbol.length); }

// Looks a global up by its exact, case-sensitive name in module order, and returns nullptr when
// none matches, so callers assert before they dereference.
const zrv_ir_global* global(const lowered_program& p, const std::string& name) {
    for (size_t i = 0; i < p.module.globals.count; ++i) {
        const zrv_ir_global* g = zrv_buffer_at<zrv_ir_global>(&p.module.globals, i);
        if (std::string(g->name.data, g->name.length) == name)
            return g;
    }
    return nullptr;
}

// The block of the function whose id is given.
std::string block_name(const lowered_program& p, const std::string& function, uint64_t id) {
    // A function that isn't found leaves f null, which ends the loop at once, so the empty string
    // below also covers a missing function.
    const zrv_ir_function* f = p.function(function);
    for (size_t b = 0; f != nullptr && b < f->blocks.count; ++b) {
        const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&f->blocks, b);
        if (block->id == id)
            return std::string(block->name.data, block->name.length);
    }
    // An unknown id gives an empty name, so a comparison against an expected block name fails
    // instead of crashing.
    return "";
}

}  // namespace

// The source mixes spellings on purpose: Twice/twice/TWICE, v/V, Count/count, Total/TOTAL,
// Done/done and zrmain/ZRMAIN must each resolve to one entity.
TEST(LowerStmt, NamesMatchWithoutRegardToCase) {
    lowered_program p("GLOBAL Total AS LONG\n"
                      "FUNCTION Twice(BYVAL v AS LONG) AS LONG\n  twice = V * 2\nEND FUNCTION\n"
                      "Function zrmain() As Long\n  DIM Count AS LONG\n  count = TWICE(3)\n  TOTAL = count\n"
                      "  GOTO Done\n  PRINT 1\n done:\n  FUNCTION = 0\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    ASSERT_NE(p.function("ZRMAIN"), nullptr);  // the entry under the options' spelling
    // The call and the store keep the spelling of the declaration, not of the use.
    EXPECT_NE(p.find("ZRMAIN", ZRV_IR_OP_CALL, "Twice"), nullptr);
    EXPECT_NE(p.find("ZRMAIN", ZRV_IR_OP_STORE, "Total"), nullptr);
    // With no lowercase slot, the assignment to count must have reached the slot made by DIM
    // Count.
    EXPECT_EQ(p.count("ZRMAIN", ZRV_IR_OP_ALLOCA, "count"), 0u);  // no second variable
    EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
}

// implicitOne is never declared, so assigning to it has to create a local that is zeroed like the
// declared ones.
TEST(LowerStmt, LocalsAreZeroedAndStaticsAreGlobals) {
    lowered_program p("DIM gTable AS LONG\nGLOBAL gLimit AS LONG = 100\n"
                      "SUB s()\n  STATIC hits AS LONG\n  DIM n AS LONG, t AS STRING\n  hits = hits + 1\n"
                      "  implicitOne = n\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    for (const char* name : {"n", "t", "implicitOne"}) {
        SCOPED_TRACE(name);
        const zrv_ir_instruction* slot = p.find("s", ZRV_IR_OP_ALLOCA, name);
        ASSERT_NE(slot, nullptr);
        bool zeroed = false;
        // A matching store writes to the slot (operand 1) a value whose defining instruction has
        // immediate 0.
        for (const zrv_ir_instruction* in : p.instructions("s"))
            if (in->opcode == ZRV_IR_OP_STORE && in->operands.count == 2 &&
                zrv_ir_instruction_operand(in, 1)->value == slot->result)
                zeroed = zeroed || p.definition("s", zrv_ir_instruction_operand(in, 0)->value)->immediate == 0;
        EXPECT_TRUE(zeroed);
    }
    // A STATIC local becomes a global named after its procedure, "s.hits", just as a module-level
    // DIM does.
    for (const char* name : {"s.hits", "gTable", "gLimit"}) {
        SCOPED_TRACE(name);
        const zrv_ir_global* g = global(p, name);
        ASSERT_NE(g, nullptr);
        // Even the GLOBAL declaration gives a non-public symbol, and each LONG takes 4 bytes of
        // data.
        EXPECT_EQ(g->is_public, 0);
        EXPECT_EQ(g->bytes.size, 4u);
    }
    // The initialised global and the uninitialised one must land in different sections, 2 and 3;
    // the first byte of gLimit holds 100.
    EXPECT_EQ(global(p, "gLimit")->section, 2u);
    EXPECT_EQ(global(p, "gLimit")->bytes.data[0], 100);
    EXPECT_EQ(global(p, "gTable")->section, 3u);
}

// Bump x passes x by reference, while Bump 5 must still pass an address although a literal has
// none.
TEST(LowerStmt, ParametersAreCopiedAndByrefPassesAddresses) {
    lowered_program p("SUB Bump(BYREF a AS LONG, BYVAL b AS LONG)\n  a = a + b\nEND SUB\n"
                      "FUNCTION ZRMAIN() AS LONG\n  DIM x AS LONG\n  Bump x, 2\n  Bump 5, 1\n  FUNCTION = x\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    const zrv_ir_function* bump = p.function("Bump");
    ASSERT_NE(bump, nullptr);
    // A zero value here would make the operand comparison below pass for the wrong reason.
    ASSERT_NE(bump->first_param_value, 0u);
    // The first store in Bump must copy the incoming parameter value into a slot of its own, so
    // the body works on the copy.
    const zrv_ir_instruction* copy = p.find("Bump", ZRV_IR_OP_STORE);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(zrv_ir_instruction_operand(copy, 0)->value, bump->first_param_value);
    // n selects the nth call: 0 is Bump x and 1 is Bump 5.
    for (size_t n = 0; n < 2; ++n) {
        const zrv_ir_instruction* call = p.find("ZRMAIN", ZRV_IR_OP_CALL, "Bump", n);
        ASSERT_NE(call, nullptr);
        ASSERT_EQ(call->operands.count, 2u);
        // The first argument is defined by an alloca in both calls, so the callee always receives
        // an address.
        const zrv_ir_instruction* first = p.definition("ZRMAIN", zrv_ir_instruction_operand(call, 0)->value);
        EXPECT_EQ(first->opcode, ZRV_IR_OP_ALLOCA) << n;  // x itself, then a temporary holding 5
        EXPECT_EQ(sym(first), n == 0 ? "x" : "argument.temporary");
    }
}

// Scale(5) gives one argument, yet the call must carry all three: the declared default for factor
// and zero for extra.
TEST(LowerStmt, OptionalArgumentsPassTheirDefaultOrZero) {
    lowered_program p("FUNCTION Scale(BYVAL v AS LONG, factor = 3, OPTIONAL extra AS LONG) AS LONG\n"
                      "  FUNCTION = v * factor + extra\nEND FUNCTION\n"
                      "FUNCTION ZRMAIN() AS LONG\n  FUNCTION = Scale(5)\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    const zrv_ir_instruction* call = p.find("ZRMAIN", ZRV_IR_OP_CALL, "Scale");
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->operands.count, 3u);
    // Operand 1 is factor, filled from its default of 3.
    EXPECT_EQ(p.definition("ZRMAIN", zrv_ir_instruction_operand(call, 1)->value)->immediate, 3);
    // Operand 2 is the OPTIONAL extra with no default, so it gets 0.
    EXPECT_EQ(p.definition("ZRMAIN", zrv_ir_instruction_operand(call, 2)->value)->immediate, 0);
}

// Red is 0, Green is set to 5 and Blue follows it, so Blue is 6.
TEST(LowerStmt, ConstantsAndEnumMembersAreConstants) {
    lowered_program p("CONST Max = 10\nCONST Title$ = \"inv\"\nENUM Hue\n  Red\n  Green = 5\n  Blue\nEND ENUM\n"
                      "FUNCTION f() AS LONG\n  PRINT Title$\n  FUNCTION = Max + Blue + Hue.Green\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    std::vector<int64_t> immediates;
    // Only 32-bit constants are collected, which leaves out the pointer constant that Title$
    // produces.
    for (const zrv_ir_instruction* in : p.instructions("f"))
        if (in->opcode == ZRV_IR_OP_CONST && in->type == ZRV_IR_TYPE_I32)
            immediates.push_back(in->immediate);
    // The order follows the expression Max + Blue + Hue.Green, and the exact match proves no other
    // 32-bit constants appear in f.
    EXPECT_EQ(immediates, (std::vector<int64_t>{10, 6, 5}));
    // The string constant is lowered to the address of a literal symbol, not to a number.
    const zrv_ir_instruction* title = p.find("f", ZRV_IR_OP_CONST, "@.str.0");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->type, (uint32_t)ZRV_IR_TYPE_PTR);
}

// The result is assigned once by the function's own name and once through FUNCTION, on two
// branches, so it needs a stack slot.
TEST(LowerStmt, ResultAssignedOnSeveralPathsLivesInASlot) {
    lowered_program p("FUNCTION Sign(BYVAL n AS LONG) AS LONG\n  IF n < 0 THEN\n    Sign = -1\n  ELSE\n"
                      "    FUNCTION = 1\n  END IF\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    // The slot is named FUNCTION, whichever spelling was used for the assignment.
    const zrv_ir_instruction* slot = p.find("Sign", ZRV_IR_OP_ALLOCA, "FUNCTION");
    ASSERT_NE(slot, nullptr);
    size_t stores = 0;
    // Counts the stores whose address operand is the result slot.
    for (const zrv_ir_instruction* in : p.instructions("Sign"))
        if (in->opcode == ZRV_IR_OP_STORE && in->operands.count == 2 && zrv_ir_instruction_operand(in, 1)->value == slot->result)
            ++stores;
    EXPECT_EQ(stores, 3u);  // zero at entry, then each branch
    const zrv_ir_instruction* ret = p.find("Sign", ZRV_IR_OP_RET);
    ASSERT_NE(ret, nullptr);
    // The returned value must be loaded from the slot, so whichever branch ran decides the result.
    const zrv_ir_instruction* value = p.definition("Sign", zrv_ir_instruction_operand(ret, 0)->value);
    EXPECT_EQ(value->opcode, ZRV_IR_OP_LOAD);
    EXPECT_EQ(zrv_ir_instruction_operand(value, 0)->value, slot->result);
}

// DIM, a store, REDIM PRESERVE to new bounds, three reads and ERASE, all on one local array.
TEST(LowerStmt, ArraysLiveOnTheHeapWithCheckedElements) {
    lowered_program p("FUNCTION f() AS LONG\n  DIM a(1 TO 3) AS LONG\n  a(2) = 7\n  REDIM PRESERVE a(0 TO 9)\n"
                      "  FUNCTION = a(2) + LBOUND(a) + UBOUND(a)\n  ERASE a\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    ASSERT_EQ(p.count("f", ZRV_IR_OP_REDIM), 2u);
    // Index 1 selects the second REDIM, the one from REDIM PRESERVE.
    const zrv_ir_instruction* redim = p.find("f", ZRV_IR_OP_REDIM, "", 1);
    ASSERT_EQ(redim->operands.count, 5u);
    // Operands 1 and 2 carry the bounds, as the bounds test below reads them; 4 holds the PRESERVE
    // flag and 3 the element size.
    EXPECT_EQ(p.definition("f", zrv_ir_instruction_operand(redim, 4)->value)->immediate, 1);  // PRESERVE
    // A LONG element takes 4 bytes.
    EXPECT_EQ(p.definition("f", zrv_ir_instruction_operand(redim, 3)->value)->immediate, 4);  // element size
    // Two element accesses and two bounds reads, each with its error 9 path.
    EXPECT_EQ(p.count("f", ZRV_IR_OP_CALL, "__ziva32_error"), 4u);
    // The array is released once explicitly and once more on the way out of the function.
    EXPECT_EQ(p.count("f", ZRV_IR_OP_ERASE), 2u);  // ERASE a, and the local array going at the return
    EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
}

// Point holds two LONGs, so y sits at offset 4 and the record takes 8 bytes.
TEST(LowerStmt, TypeMembersUseTheirOffsets) {
    lowered_program p("TYPE Point\n  x AS LONG\n  y AS LONG\nEND TYPE\n"
                      "FUNCTION f() AS LONG\n  DIM p AS Point\n  p.y = 4\n  FUNCTION = p.y\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    const zrv_ir_instruction* slot = p.find("f", ZRV_IR_OP_ALLOCA, "p");
    ASSERT_NE(slot, nullptr);
    // The alloca's immediate is the record size: 2 members × 4 bytes = 8.
    EXPECT_EQ(slot->immediate, 8);
    const zrv_ir_instruction* member = nullptr;
    // Finds a GEP whose base is p's slot and whose offset constant is 4, the place of y.
    for (const zrv_ir_instruction* in : p.instructions("f"))
        if (in->opcode == ZRV_IR_OP_GEP && zrv_ir_instruction_operand(in, 0)->value == slot->result &&
            p.definition("f", zrv_ir_instruction_operand(in, 1)->value)->immediate == 4)
            member = in;
    EXPECT_NE(member, nullptr);
}

// Each row lowers one compound assignment and looks for its arithmetic opcode; "\\=" in C++ source
// is the text \=, integer division.
TEST(LowerStmt, CompoundAssignmentsCombineWithTheOldValue) {
    struct row {
        const char* op;
        uint32_t opcode;
    };
    const row rows[] = {{"+=", ZRV_IR_OP_ADD}, {"-=", ZRV_IR_OP_SUB},   {"*=", ZRV_IR_OP_MUL}, {"\\=", ZRV_IR_OP_SDIV},
                        {"AND=", ZRV_IR_OP_AND}, {"OR=", ZRV_IR_OP_OR}, {"XOR=", ZRV_IR_OP_XOR}, {"MOD=", ZRV_IR_OP_SREM}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.op);
        lowered_program p(std::string("SUB s()\n  DIM x AS LONG\n  x ") + r.op + " 3\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        const zrv_ir_instruction* combine = p.find("s", r.opcode);
        ASSERT_NE(combine, nullptr);
        // The combining instruction's left operand must be a load, which shows the old value of x
        // was read first.
        EXPECT_EQ(p.definition("s", zrv_ir_instruction_operand(combine, 0)->value)->opcode, ZRV_IR_OP_LOAD);
    }
}

// Each row lists every call in s in order, so a stray or missing runtime call fails the row.
TEST(LowerStmt, PrintUsesTextNumbersZonesAndLineEnds) {
    struct row {
        const char* statement;
        std::vector<std::string> calls;
    };
    const row rows[] = {
        {"PRINT", {"__ziva32_print_crlf"}},
        {"PRINT 1; \"a\"", {"__ziva32_print_i32", "__ziva32_print_str", "__ziva32_print_crlf"}},
        {"PRINT 1, 2", {"__ziva32_print_i32", "__ziva32_print_zone", "__ziva32_print_i32", "__ziva32_print_crlf"}},
        {"PRINT \"x\";", {"__ziva32_print_str"}},
        {"PRINT 1,", {"__ziva32_print_i32", "__ziva32_print_zone"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.statement);
        lowered_program p(std::string("SUB s()\n  ") + r.statement + "\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        std::vector<std::string> calls;
        for (const zrv_ir_instruction* in : p.instructions("s"))
            if (in->opcode == ZRV_IR_OP_CALL)
                calls.push_back(sym(in));
        EXPECT_EQ(calls, r.calls);
    }
}

TEST(LowerStmt, ForTestsByTheSignOfItsStep) {
    struct row {
        const char* loop;
        // Counts of ICMP_LE and ICMP_GE expected in the whole procedure.
        size_t le, ge;  // comparisons in the loop test
    };
    // A step known only at run time flips both sides by its sign, so one <= serves both directions.
    const row rows[] = {{"FOR i = 1 TO n", 1, 0}, {"FOR i = 10 TO 1 STEP -1", 0, 1}, {"FOR i = 1 TO n STEP k", 1, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.loop);
        lowered_program p(std::string("SUB s(BYVAL n AS LONG, BYVAL k AS LONG)\n  ") + r.loop + "\n    PRINT i\n  NEXT\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        EXPECT_EQ(p.count("s", ZRV_IR_OP_ICMP_LE), r.le);
        EXPECT_EQ(p.count("s", ZRV_IR_OP_ICMP_GE), r.ge);
        EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
    }
    // An existing variable is the counter: no slot of its own in the loop.
    lowered_program existing("SUB s()\n  DIM i AS LONG\n  FOR i = 1 TO 2\n  NEXT\n  PRINT i\nEND SUB\n");
    ASSERT_EQ(existing.status, ZRV_STATUS_OK);
    // Exactly one slot named i, the one made by DIM.
    EXPECT_EQ(existing.count("s", ZRV_IR_OP_ALLOCA, "i"), 1u);
}

// EXIT FOR inside a DO must skip that DO and leave the enclosing FOR, and ITERATE DO must go to
// the loop's test.
TEST(LowerStmt, ExitAndIterateFindTheInnermostLoopOfTheirKind) {
    lowered_program p("SUB s()\n  FOR i = 1 TO 3\n    DO\n      EXIT FOR\n    LOOP\n  NEXT\n"
                      "  DO\n    ITERATE DO\n  LOOP WHILE 0\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    std::vector<std::string> targets;
    // Gathers the name of the target block of every unconditional branch.
    for (const zrv_ir_instruction* in : p.instructions("s"))
        if (in->opcode == ZRV_IR_OP_BR)
            targets.push_back(block_name(p, "s", static_cast<uint64_t>(in->immediate)));
    // for.exit.4 is the FOR's exit; LoopsNestWithoutADepthLimit below uses the same naming, whose
    // formula gives 4 for the outermost loop.
    EXPECT_NE(std::find(targets.begin(), targets.end(), "for.exit.4"), targets.end());
    // ITERATE in a loop tested at the bottom runs the test.
    std::string iterate_target;
    // Keeps the last target whose name starts with do.cond; the check only needs one to exist.
    for (const std::string& t : targets)
        if (t.rfind("do.cond", 0) == 0)
            iterate_target = t;
    EXPECT_FALSE(iterate_target.empty());
    EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
}

// RETURN with a value returns from the function, while a bare RETURN after a label returns from a
// GOSUB.
TEST(LowerStmt, ReturnAndGosubWork) {
    lowered_program p("FUNCTION f() AS LONG\n  GOSUB sub1\n  ON 2 GOSUB sub1, sub1\n  RETURN 7\n sub1:\n  RETURN\n"
                      "END FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    // One plain GOSUB plus one for each of the two targets of ON 2 GOSUB gives 3.
    EXPECT_EQ(p.count("f", ZRV_IR_OP_GOSUB), 3u);
    // Only the bare RETURN under sub1 becomes a gosub return.
    EXPECT_EQ(p.count("f", ZRV_IR_OP_GOSUB_RETURN), 1u);
    bool returns_seven = false;
    // RETURN 7 must become a RET whose operand is defined by a constant 7.
    for (const zrv_ir_instruction* in : p.instructions("f"))
        if (in->opcode == ZRV_IR_OP_RET && in->operands.count == 1 &&
            p.definition("f", zrv_ir_instruction_operand(in, 0)->value)->immediate == 7)
            returns_seven = true;
    EXPECT_TRUE(returns_seven);
    EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
}

// Each CASE form becomes its own comparison against n.
TEST(LowerStmt, SelectComparesEveryValueRangeAndIsTest) {
    lowered_program p("SUB s(BYVAL n AS LONG)\n  SELECT CASE n\n  CASE 2, 3\n    PRINT 1\n  CASE 5 TO 7\n    PRINT 2\n"
                      "  CASE IS > 9\n    PRINT 3\n  CASE ELSE\n    PRINT 4\n  END SELECT\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    // CASE 2, 3 gives one equality test per value.
    EXPECT_EQ(p.count("s", ZRV_IR_OP_ICMP_EQ), 2u);
    // CASE 5 TO 7 tests n >= 5 and n <= 7.
    EXPECT_EQ(p.count("s", ZRV_IR_OP_ICMP_GE), 1u);
    EXPECT_EQ(p.count("s", ZRV_IR_OP_ICMP_LE), 1u);
    // CASE IS > 9 gives one greater-than test.
    EXPECT_EQ(p.count("s", ZRV_IR_OP_ICMP_GT), 1u);
    // One print call per PRINT in the four arms, CASE ELSE included.
    EXPECT_EQ(p.count("s", ZRV_IR_OP_CALL, "__ziva32_print_i32"), 4u);  // TO is no call
    EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
}

// The GOTO comes before the IF that holds the label, so the label's block must exist before the IF
// is lowered.
TEST(LowerStmt, LabelsInsideStructuresAreKnownBeforehand) {
    lowered_program p("SUB s(BYVAL n AS LONG)\n  GOTO inner\n  IF n THEN\n inner:\n    PRINT n\n  END IF\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    // The first branch in s is the GOTO, and it must target the block named after the label.
    const zrv_ir_instruction* jump = p.find("s", ZRV_IR_OP_BR);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(block_name(p, "s", static_cast<uint64_t>(jump->immediate)), "inner");
    EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
}

// Box is declared with an ALIAS and the default convention; Add has no alias and is declared
// CDECL.
TEST(LowerStmt, DeclaredLibraryProceduresAreCalledThroughTheirImport) {
    lowered_program p("DECLARE FUNCTION Box LIB \"User32.dll\" ALIAS \"MessageBoxA\" (BYVAL h AS DWORD, t AS ASCIIZ, "
                      "c AS ASCIIZ, BYVAL u AS DWORD) AS LONG\n"
                      "DECLARE FUNCTION Add CDECL LIB \"my.dll\" (BYVAL a AS LONG, BYVAL b AS LONG) AS LONG\n"
                      "FUNCTION ZRMAIN() AS LONG\n  FUNCTION = Box(0, \"t\", \"c\", 0) + Add(1, 2)\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    // The imported symbol joins the library name, in lowercase and without .dll, with the ALIAS
    // name, not the BASIC name Box.
    const zrv_ir_instruction* box = p.find("ZRMAIN", ZRV_IR_OP_CALL, "__imp__user32:MessageBoxA");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->operands.count, 4u);
    const zrv_ir_function* record = p.function("__imp__user32:MessageBoxA");
    ASSERT_NE(record, nullptr);
    // The import appears as an external function record carrying the calling convention.
    EXPECT_EQ(record->external, 1);
    EXPECT_EQ(record->callconv, (uint32_t)ZRV_IR_CALLCONV_STDCALL);
    // With no ALIAS the declared name Add is used, and CDECL is kept.
    const zrv_ir_function* add = p.function("__imp__my:Add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->callconv, (uint32_t)ZRV_IR_CALLCONV_CDECL);
}

// The label second sits between the DATA lines, so it marks the third item.
TEST(LowerStmt, DataItemsAreAddedAtTheEntryAndRestoreSkipsToTheLabel) {
    lowered_program p("FUNCTION ZRMAIN() AS LONG\n  DATA 1, \"two\"\n second:\n  DATA 3\n  READ a\n  READ b$\n"
                      "  RESTORE second\n  FUNCTION = a\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    // One add call per item: 1, "two" and 3.
    EXPECT_EQ(p.count("ZRMAIN", ZRV_IR_OP_CALL, "__ziva32_data_add"), 3u);
    // Two READs, then RESTORE reads past the two items before the label.
    EXPECT_EQ(p.count("ZRMAIN", ZRV_IR_OP_CALL, "__ziva32_data_read"), 4u);
    EXPECT_EQ(p.count("ZRMAIN", ZRV_IR_OP_CALL, "__ziva32_data_restore"), 1u);
}

// The first INPUT has a prompt and stores into an array element; the second stores into a global.
TEST(LowerStmt, InputStoresIntoAnyNumberVariable) {
    lowered_program p("GLOBAL g AS LONG\nSUB s()\n  DIM a(3) AS LONG\n  INPUT \"n\"; a(1)\n  INPUT g\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    ASSERT_EQ(p.count("s", ZRV_IR_OP_CALL, "__ziva32_input"), 2u);
    // The prompt "n" is printed once through the string print call.
    EXPECT_EQ(p.count("s", ZRV_IR_OP_CALL, "__ziva32_print_str"), 1u);
    const zrv_ir_instruction* second = p.find("s", ZRV_IR_OP_CALL, "__ziva32_input", 1);
    // The second input's operand is the global's address, so the value goes straight into g.
    EXPECT_EQ(p.definition("s", zrv_ir_instruction_operand(second, 0)->value)->opcode, ZRV_IR_OP_GLOBAL_ADDR);
}

TEST(LowerStmt, RandomizeSeedsTheGenerator) {
    lowered_program p("SUB s()\n  RANDOMIZE 7\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    // RANDOMIZE 7 must become a call to the random routine with 7 as its first operand.
    const zrv_ir_instruction* seed = p.find("s", ZRV_IR_OP_CALL, "__ziva32_rnd_i32");
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(p.definition("s", zrv_ir_instruction_operand(seed, 0)->value)->immediate, 7);
}

// Each row must fail with exactly one diagnostic code and a semantic-error status.
TEST(LowerStmt, WhatCannotBeLoweredIsReported) {
    struct row {
        const char* body;
        uint32_t code;
    };
    const row rows[] = {
        {"GOTO inside\n  TRY\ninside:\n  CATCH\n  END TRY", 2013},
        {"ON ERROR GOTO h\n  TRY\nh:\n  CATCH\n  END TRY", 2013},
        {"MSGBOX \"hi\"", 2010},
        {"DIM q AS QUAD", 2013},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.body);
        lowered_program p(std::string("SUB s()\n  ") + r.body + "\nEND SUB\n");
        EXPECT_EQ(p.status, ZRV_STATUS_SEMANTIC_ERROR);
        EXPECT_EQ(p.codes(), std::vector<uint32_t>{r.code});
    }
}

// The form without a length uses a dedicated opcode with three operands; the form with a length
// calls a runtime routine with four.
TEST(LowerStmt, MidAssignmentStoresANewString) {
    struct row {
        const char* statement;
        uint32_t opcode;
        const char* symbol;
        size_t operands;
    };
    const row rows[] = {{"MID$(s, 2) = \"x\"", ZRV_IR_OP_STR_MID_ASSIGN, "", 3},
                        {"MID$(s, 2, 1) = \"x\"", ZRV_IR_OP_CALL, "__ziva32_str_mid_assign_len", 4}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.statement);
        lowered_program p(std::string("SUB t()\n  DIM s AS STRING\n  s = \"abc\"\n  ") + r.statement + "\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        const zrv_ir_instruction* mid = p.find("t", r.opcode, r.symbol);
        ASSERT_NE(mid, nullptr);
        EXPECT_EQ(mid->operands.count, r.operands);
        // Keeps the last store in t; s = "abc" comes earlier, so this is the store after MID$.
        const zrv_ir_instruction* last_store = nullptr;
        for (const zrv_ir_instruction* in : p.instructions("t"))
            if (in->opcode == ZRV_IR_OP_STORE)
                last_store = in;
        // The last store writes the MID$ result into s.
        EXPECT_EQ(zrv_ir_instruction_operand(last_store, 0)->value, mid->result);
    }
}

// Errors do not reach a handler yet, so a handler is refused rather than silently never run;
// removing the handler is harmless.
// Every way out of a TRY body unregisters it; jumps that stay inside do not.
TEST(LowerStmt, TryIsLeftOnEveryWayOut) {
    // exits is the expected count of TRY_EXIT in the procedure.
    struct row {
        const char* body;
        size_t exits;
    };
    const row rows[] = {
        {"TRY\n  PRINT 1\nCATCH\n  PRINT 2\nEND TRY", 1},
        {"TRY\n  GOTO out\nCATCH\nEND TRY\nout:", 2},
        {"TRY\nagain:\n  GOTO again\nCATCH\nEND TRY", 1},
        {"FOR i = 1 TO 2\n  TRY\n    IF i = 1 THEN ITERATE FOR\n    EXIT FOR\n  CATCH\n  END TRY\nNEXT", 3},
        {"TRY\n  TRY\n    EXIT SUB\n  CATCH\n  END TRY\nCATCH\nEND TRY", 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.body);
        lowered_program p(std::string("SUB s()\n  ") + r.body + "\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
        EXPECT_EQ(p.count("s", ZRV_IR_OP_TRY_EXIT), r.exits);
        // The registration takes a stack record, which must be an alloca with immediate 36 in
        // every row.
        const zrv_ir_instruction* enter = p.find("s", ZRV_IR_OP_TRY_ENTER);
        ASSERT_NE(enter, nullptr);
        const zrv_ir_instruction* record = p.definition("s", zrv_ir_instruction_operand(enter, 0)->value);
        EXPECT_EQ(record->opcode, ZRV_IR_OP_ALLOCA);
        EXPECT_EQ(record->immediate, 36);
    }
}

// The ON ERROR handler is registered by ON ERROR GOTO and by RESUME, and unregistered before
// it is installed again and before every return of the procedure.
TEST(LowerStmt, OnErrorHandlerIsLeftOnEveryReturn) {
    // The handler is installed by ON ERROR GOTO, then removed by ON ERROR GOTO 0; its body prints
    // ERR and ERL and resumes.
    lowered_program p("SUB s()\n  ON ERROR GOTO failed\n  ERROR 5\n  IF ERR THEN EXIT SUB\n  ON ERROR GOTO 0\n"
                      "  RETURN\n failed:\n  PRINT ERR; ERL\n  RESUME NEXT\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
    // ON ERROR GOTO failed and RESUME NEXT each register once.
    EXPECT_EQ(p.count("s", ZRV_IR_OP_TRY_ENTER), 2u);
    // The exits match the returns one for one plus two more, so a return path added without its
    // exit changes this count.
    EXPECT_EQ(p.count("s", ZRV_IR_OP_TRY_EXIT), p.count("s", ZRV_IR_OP_RET) + 2);
    EXPECT_EQ(p.count("s", ZRV_IR_OP_CALL, "__ziva32_erl_set"), 1u);  // ERL is the thread's own

    // Removing a handler that was never installed must emit no exit at all, while ERROR 5 still
    // lowers to one ERROR instruction.
    lowered_program removed("SUB s()\n  ON ERROR GOTO 0\n  ERROR 5\nEND SUB\n");
    ASSERT_EQ(removed.status, ZRV_STATUS_OK);
    EXPECT_EQ(removed.count("s", ZRV_IR_OP_TRY_EXIT), 0u);
    EXPECT_EQ(removed.count("s", ZRV_IR_OP_ERROR), 1u);
}

// Each source places a label or a branch inside a structure, and verify has to accept the result.
TEST(LowerStmt, ValuesAreDefinedBeforeTheBlocksThatUseThem) {
    const char* sources[] = {
        "SUB s(BYVAL n AS LONG)\n  FOR i = 1 TO n\n again:\n    PRINT i\n  NEXT\nEND SUB\n",
        "SUB s(BYVAL n AS LONG)\n  SELECT CASE n\n  CASE 1\n inside:\n    PRINT n\n  CASE 2\n    GOTO inside\n  END SELECT\nEND SUB\n",
        "SUB s(BYVAL n AS LONG)\n  DO WHILE n > 0\n    n = n - 1\n    IF n = 5 THEN GOTO skip\n    PRINT n\n skip:\n  LOOP\nEND SUB\n",
        "SUB s()\n  DIM a(3) AS LONG\n  FOR i = LBOUND(a) TO UBOUND(a) STEP a(0) + 1\n    PRINT a(i)\n  NEXT\nEND SUB\n",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        lowered_program p(source);
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
    }
}

// a keeps its elements between calls, so it is a global named f.a and is dimensioned only on the
// first call.
TEST(LowerStmt, StaticArraysGetTheirBoundsOnlyOnce) {
    lowered_program p("FUNCTION f() AS LONG\n  STATIC a(3) AS LONG\n  a(1) = a(1) + 1\n  FUNCTION = a(1)\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    ASSERT_NE(global(p, "f.a"), nullptr);
    const zrv_ir_instruction* redim = p.find("f", ZRV_IR_OP_REDIM);
    ASSERT_NE(redim, nullptr);
    // The block that dimensions the array is entered only when it has no elements yet.
    const zrv_ir_function* f = p.function("f");
    const zrv_ir_block* dim_block = nullptr;
    // Finds the block that holds the REDIM, matching it by address.
    for (size_t b = 0; b < f->blocks.count; ++b) {
        const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&f->blocks, b);
        for (size_t i = 0; i < block->instructions.count; ++i)
            if (zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i) == redim)
                dim_block = block;
    }
    ASSERT_NE(dim_block, nullptr);
    // The block name starts with static.dim.
    EXPECT_EQ(std::string(dim_block->name.data, dim_block->name.length).rfind("static.dim", 0), 0u);
    EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
}

TEST(LowerStmt, ArrayBoundsAsWritten) {
    struct row {
        const char* statements;
        int64_t lower, upper;
    };
    // A single bound is the upper one, with lower 0; REDIM on an empty declaration sets the
    // bounds.
    const row rows[] = {{"DIM a(3) AS LONG", 0, 3},
                        {"DIM a(2 TO 5) AS LONG", 2, 5},
                        {"DIM a() AS LONG\n  REDIM a(7)", 0, 7},
                        {"DIM a() AS LONG\n  REDIM a(-1 TO 1)", -1, 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.statements);
        lowered_program p(std::string("SUB s()\n  ") + r.statements + "\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        ASSERT_EQ(p.count("s", ZRV_IR_OP_REDIM), 1u);
        const zrv_ir_instruction* redim = p.find("s", ZRV_IR_OP_REDIM);
        // Reads REDIM operand i: a constant gives its immediate; otherwise the operand's second
        // input is taken as a constant and negated, so -1 is read as 1 negated.
        auto value = [&](size_t i) {
            const zrv_ir_instruction* def = p.definition("s", zrv_ir_instruction_operand(redim, i)->value);
            return def->opcode == ZRV_IR_OP_CONST ? def->immediate
                                                  : -p.definition("s", zrv_ir_instruction_operand(def, 1)->value)->immediate;
        };
        EXPECT_EQ(value(1), r.lower);
        EXPECT_EQ(value(2), r.upper);
    }
}

TEST(LowerStmt, GlobalInitialValuesAreInTheData) {
    // Both globals have initial values, so both must sit in section 2.
    lowered_program p("GLOBAL n AS LONG = 258\nGLOBAL s AS STRING = \"hi\"\nSUB t()\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    const zrv_ir_global* n = global(p, "n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->section, 2u);
    // 258 is 0x0102, stored low byte first: 2, then 1.
    EXPECT_EQ(n->bytes.data[0], 2);
    EXPECT_EQ(n->bytes.data[1], 1);
    const zrv_ir_global* s = global(p, "s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->section, 2u);
    // The string global holds no text; its first bytes are fixed up by one relocation at offset 0
    // against the literal @.str.0.
    ASSERT_EQ(s->relocations.count, 1u);
    const zrv_ir_reloc* reloc = zrv_buffer_at<zrv_ir_reloc>(&s->relocations, 0);
    EXPECT_EQ(reloc->offset, 0u);
    EXPECT_EQ(reloc->kind, 1u);
    EXPECT_EQ(std::string(reloc->symbol.data, reloc->symbol.length), "@.str.0");
}

TEST(LowerStmt, EachDeclaratorKeepsItsOwnType) {
    // DIM c, d AS LONG gives the type to d only, while c takes the default, which also prints as
    // an integer here.
    lowered_program p("SUB s()\n  DIM a AS LONG, b AS STRING\n  DIM c, d AS LONG\n  b = \"x\"\n  PRINT b; a; c; d\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    std::vector<std::string> calls;
    for (const zrv_ir_instruction* in : p.instructions("s"))
        if (in->opcode == ZRV_IR_OP_CALL && sym(in).rfind("__ziva32_print", 0) == 0)
            calls.push_back(sym(in));
    EXPECT_EQ(calls, (std::vector<std::string>{"__ziva32_print_str", "__ziva32_print_i32", "__ziva32_print_i32",
                                               "__ziva32_print_i32", "__ziva32_print_crlf"}));
}

TEST(LowerStmt, AddressesAndSizesOfAnyVariable) {
    // VARPTR is taken of a global and of an array element, and SIZEOF of a record type.
    lowered_program p("TYPE Pair\n  a AS LONG\n  b AS LONG\nEND TYPE\nGLOBAL g AS LONG\n"
                      "SUB s()\n  DIM v(3) AS LONG\n  PRINT VARPTR(g); VARPTR(v(1)); SIZEOF(Pair)\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    ASSERT_EQ(p.count("s", ZRV_IR_OP_VARPTR), 2u);
    // The first VARPTR is the global's, and its operand is the global's address.
    const zrv_ir_instruction* of_global = p.find("s", ZRV_IR_OP_VARPTR);
    EXPECT_EQ(p.definition("s", zrv_ir_instruction_operand(of_global, 0)->value)->opcode, ZRV_IR_OP_GLOBAL_ADDR);
    const zrv_ir_instruction* size = p.find("s", ZRV_IR_OP_SIZEOF);
    ASSERT_NE(size, nullptr);
    // Pair holds two LONGs: 2 × 4 = 8 bytes.
    EXPECT_EQ(size->immediate, 8);
}

TEST(LowerStmt, OnGosubContinuesAfterTheStatement) {
    // After the GOSUB returns, execution must reach PRINT 1 and not fall into label a.
    lowered_program p("SUB s(BYVAL k AS LONG)\n  ON k GOSUB a\n  PRINT 1\n  EXIT SUB\n a:\n  RETURN\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    const zrv_ir_function* f = p.function("s");
    for (size_t b = 0; b < f->blocks.count; ++b) {
        const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&f->blocks, b);
        if (block->instructions.count == 0 ||
            zrv_buffer_at<zrv_ir_instruction>(&block->instructions, 0)->opcode != ZRV_IR_OP_GOSUB)
            continue;
        // The GOSUB block holds just the GOSUB and one branch, and the branch must go to the block
        // that follows the ON statement.
        ASSERT_EQ(block->instructions.count, 2u);
        const zrv_ir_instruction* next = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, 1);
        EXPECT_EQ(next->opcode, ZRV_IR_OP_BR);
        EXPECT_EQ(block_name(p, "s", static_cast<uint64_t>(next->immediate)).rfind("on.merge", 0), 0u);
        // Only the first block that starts with a GOSUB is checked.
        return;
    }
    // Reached only when no block starts with a GOSUB.
    ADD_FAILURE() << "no block starts with the gosub";
}

TEST(LowerStmt, SelectOnStringsComparesContents) {
    // Each string CASE value must compare contents, not addresses.
    lowered_program p("SUB s(BYVAL w AS STRING)\n  SELECT CASE w\n  CASE \"a\", \"b\"\n    PRINT 1\n  END SELECT\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    // One comparison each for "a" and "b".
    EXPECT_EQ(p.count("s", ZRV_IR_OP_STR_COMPARE), 2u);
}

TEST(LowerStmt, AssemblyLinesStayInPlaceAsOneText) {
    // Each PRINT n lowers to two calls, the number and the line end, so the ASM block must sit
    // between those pairs.
    lowered_program p("SUB s()\n  PRINT 1\n  ASM\n    push eax\n    pop eax\n  END ASM\n  PRINT 2\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    std::vector<uint32_t> order;
    for (const zrv_ir_instruction* in : p.instructions("s"))
        if (in->opcode == ZRV_IR_OP_INLINEASM || in->opcode == ZRV_IR_OP_CALL)
            order.push_back(in->opcode);
    EXPECT_EQ(order, (std::vector<uint32_t>{ZRV_IR_OP_CALL, ZRV_IR_OP_CALL, ZRV_IR_OP_INLINEASM, ZRV_IR_OP_CALL,
                                            ZRV_IR_OP_CALL}));
    // The lines become one instruction whose text joins them with a newline, with indentation
    // dropped.
    EXPECT_EQ(sym(p.find("s", ZRV_IR_OP_INLINEASM)), "push eax\npop eax");
}

// Each block's lines keep their places in the module, for the messages of the code generator:
// the instruction's immediate leads to the first.
TEST(LowerStmt, AssemblyLinesKeepTheirPlaces) {
    // The first ASM block holds nop; the second starts with the label top, then a line with a
    // segment prefix.
    lowered_program p("SUB s()\n  ASM\n    nop\n  END ASM\n  ASM\n  top:\n    mov eax, fs:[0]\n  END ASM\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    std::vector<const zrv_ir_instruction*> blocks;
    for (const zrv_ir_instruction* in : p.instructions("s"))
        if (in->opcode == ZRV_IR_OP_INLINEASM)
            blocks.push_back(in);
    ASSERT_EQ(blocks.size(), 2u);
    // The immediate counts from one: 1 leads to lines[0], nop, and 2 to lines[1], the label that
    // opens the second block.
    EXPECT_EQ(blocks[0]->immediate, 1);
    EXPECT_EQ(blocks[1]->immediate, 2);
    ASSERT_EQ(p.module.asm_lines.count, 4u);  // nop; top; mov eax , fs; [ 0 ]
    const auto* lines = zrv_buffer_items<zrv_ir_asm_line>(&p.module.asm_lines);
    EXPECT_EQ(lines[0].span.start_line, 3u);
    EXPECT_EQ(lines[0].span.start_column, 5u);
    EXPECT_EQ(lines[1].flags, ZRV_IR_ASM_LINE_LABEL);
    EXPECT_EQ(lines[2].flags, ZRV_IR_ASM_LINE_SPLIT);
    EXPECT_EQ(lines[2].span.start_line, 7u);
    EXPECT_EQ(lines[3].flags, 0u);
}

TEST(LowerStmt, StringInputReadsWholeLines) {
    struct row {
        const char* statement;
        uint32_t opcode;
        const char* symbol;
    };
    // INPUT reads a string through a runtime call, LINE INPUT and STDIN$ through their own
    // opcodes.
    const row rows[] = {{"INPUT s", ZRV_IR_OP_CALL, "__ziva32_input_str"},
                        {"LINE INPUT s", ZRV_IR_OP_LINE_INPUT, ""},
                        {"s = STDIN$", ZRV_IR_OP_STDIN, ""}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.statement);
        lowered_program p(std::string("SUB t()\n  DIM s AS STRING\n  ") + r.statement + "\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        const zrv_ir_instruction* read = p.find("t", r.opcode, r.symbol);
        ASSERT_NE(read, nullptr);
        // When the read takes a single operand, it must be the slot of s.
        if (read->operands.count == 1) {
            EXPECT_EQ(sym(p.definition("t", zrv_ir_instruction_operand(read, 0)->value)), "s");
        }
    }
}

TEST(LowerStmt, LoopsNestWithoutADepthLimit) {
    std::string source = "SUB s()\n";
    // Twenty nested FOR loops, with EXIT FOR in the innermost.
    const int depth = 20;
    for (int i = 0; i < depth; ++i)
        source += "  FOR i" + std::to_string(i) + " = 1 TO 2\n";
    source += "  EXIT FOR\n";
    for (int i = 0; i < depth; ++i)
        source += "  NEXT\n";
    source += "END SUB\n";
    lowered_program p(source);
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    // The innermost loop's exit is the last for.exit block created.
    std::string innermost_exit = "for.exit." + std::to_string((depth - 1) * 5 + 4);
    bool found = false;
    for (const zrv_ir_instruction* in : p.instructions("s"))
        if (in->opcode == ZRV_IR_OP_BR && block_name(p, "s", static_cast<uint64_t>(in->immediate)) == innermost_exit)
            found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
}

TEST(LowerStmt, DoLoopsTestWhereTheyAreWritten) {
    struct row {
        const char* loop;
        // true when the loop is left as soon as the condition holds.
        bool exit_when_true;  // UNTIL leaves when the condition holds
    };
    const row rows[] = {{"DO WHILE n > 0\n    n = n - 1\n  LOOP", false},
                        {"DO UNTIL n = 0\n    n = n - 1\n  LOOP", true},
                        {"DO\n    n = n - 1\n  LOOP WHILE n > 0", false},
                        {"DO\n    n = n - 1\n  LOOP UNTIL n = 0", true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.loop);
        lowered_program p(std::string("SUB s(BYVAL n AS LONG)\n  ") + r.loop + "\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        // The loop's only conditional branch is its test, wherever it is written.
        const zrv_ir_instruction* test = p.find("s", ZRV_IR_OP_COND_BR);
        ASSERT_NE(test, nullptr);
        // The two targets are packed into the immediate; the low 32 bits hold the block taken when
        // the condition is true.
        uint64_t targets = static_cast<uint64_t>(test->immediate);
        std::string if_true = block_name(p, "s", targets & 0xFFFFFFFFu);
        // WHILE enters the body on true, UNTIL leaves on true; the check is the same for top and
        // bottom tests.
        EXPECT_EQ(if_true.rfind(r.exit_when_true ? "do.exit" : "do.body", 0), 0u) << if_true;
        EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
    }
}

TEST(LowerStmt, RecordsAndArraysArePassedByAddress) {
    // Gx takes a record and Sum an array, neither marked BYVAL.
    lowered_program p("TYPE Point\n  x AS LONG\nEND TYPE\n"
                      "FUNCTION Gx(q AS Point) AS LONG\n  Gx = q.x\nEND FUNCTION\n"
                      "FUNCTION Sum(v() AS LONG) AS LONG\n  Sum = v(0)\nEND FUNCTION\n"
                      "FUNCTION ZRMAIN() AS LONG\n  DIM pt AS Point\n  DIM a(2) AS LONG\n"
                      "  FUNCTION = Gx(pt) + Sum(a())\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    struct row {
        const char* callee;
        const char* variable;
    };
    const row rows[] = {{"Gx", "pt"}, {"Sum", "a"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.callee);
        const zrv_ir_instruction* call = p.find("ZRMAIN", ZRV_IR_OP_CALL, r.callee);
        ASSERT_NE(call, nullptr);
        // The first argument has pointer type and is defined by the caller's own variable slot, so
        // no copy is made.
        EXPECT_EQ(zrv_ir_instruction_operand(call, 0)->type, (uint32_t)ZRV_IR_TYPE_PTR);
        EXPECT_EQ(sym(p.definition("ZRMAIN", zrv_ir_instruction_operand(call, 0)->value)), r.variable);
    }
    EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
}
