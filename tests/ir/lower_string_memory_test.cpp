// Who owns a string, checked on the lowered IR of straight-line procedures: no literal is ever
// freed or stored into a variable as it is, no value is freed twice, and every fresh string is
// either freed or handed to exactly one owner.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ir/lower_test_support.h"

namespace {

using zrv_lower_test::lowered_program;

// Copies the callee name of a call instruction, using its stored length so the name need not end
// in a NUL.
std::string symbol_of(const zrv_ir_instruction* in) { return std::string(in->symbol.data, in->symbol.length); }

// Gives the value number of the i-th operand, which is the number that definition() matches
// against instruction results.
uint32_t operand(const zrv_ir_instruction* in, size_t i) { return zrv_ir_instruction_operand(in, i)->value; }

// A call whose result is a new string nobody else holds: string-returning runtime entries (those
// that store through a target address excepted) and the program's own string functions.
bool makes_fresh_string(const zrv_ir_instruction* in) {
    // A result of 0 marks an instruction that yields no value, so nothing it makes can need an
    // owner.
    if (in == nullptr || in->result == 0)
        return false;
    if (in->opcode == ZRV_IR_OP_STR_CONCAT || in->opcode == ZRV_IR_OP_STR_LEFT || in->opcode == ZRV_IR_OP_STR_STR ||
        in->opcode == ZRV_IR_OP_STR_UCASE || in->opcode == ZRV_IR_OP_STR_PARSE_STR || in->opcode == ZRV_IR_OP_STR_MID_ASSIGN)
        return true;
    // Any other opcode is not fresh, and neither is a call to an entry outside the two names
    // below, such as the free call itself.
    if (in->opcode != ZRV_IR_OP_CALL)
        return false;
    std::string name = symbol_of(in);
    // Label is the string function that the "string results" and "unused result" cases define, so
    // each call to it counts as a new string.
    return name == "__ziva32_str_copy" || name == "Label";
}

struct ownership_case {
    const char* what;
    const char* source;  // procedure s, straight-line
};

TEST(StringMemory, LiteralsAreNeverFreedAndFreshStringsHaveOneFate) {
    // The cases mix literals, variable loads, nested temporaries, compound assignment, PARSE
    // targets and function results, so each path by which a string reaches a free or a store is
    // met; "unused result" checks that a discarded function result still gets a fate.
    const ownership_case cases[] = {
        {"literal assigned", "SUB s()\n  a$ = \"x\"\n  a$ = \"y\"\nEND SUB\n"},
        {"variable copied", "SUB s()\n  a$ = \"x\"\n  b$ = a$\nEND SUB\n"},
        {"nested temporaries", "SUB s()\n  a$ = \"row \" + STR$(1) + \": \" + UCASE$(b$)\nEND SUB\n"},
        {"operands only", "SUB s()\n  PRINT LEN(LEFT$(b$, 2) + STR$(3))\nEND SUB\n"},
        {"compound and MID$", "SUB s()\n  a$ += STR$(2)\n  MID$(a$, 1) = \"z\"\nEND SUB\n"},
        {"string results", "FUNCTION Label(BYVAL t AS STRING) AS STRING\n  FUNCTION = t + \".\"\nEND FUNCTION\n"
                           "SUB s()\n  a$ = Label(\"x\") + Label(STR$(1))\n  PRINT Label(a$)\nEND SUB\n"},
        {"parse into variables", "SUB s()\n  PARSE \"a,b\" + c$, \",\", x$, y$\nEND SUB\n"},
        {"unused result", "FUNCTION Label(BYVAL t AS STRING) AS STRING\n  FUNCTION = t\nEND FUNCTION\n"
                          "SUB s()\n  Label STR$(5)\nEND SUB\n"},
    };
    for (const ownership_case& c : cases) {
        SCOPED_TRACE(c.what);
        lowered_program p(c.source);
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        // operator[] in the second pass inserts 0 for a fresh value never seen here, so an
        // unfreed, unstored temporary fails with 0 and a value freed twice fails with 2.
        std::map<uint32_t, int> fates;  // fresh value -> times freed or stored
        for (const zrv_ir_instruction* in : p.instructions("s")) {
            // A free is a call to the runtime free entry; a store counts only when its operand 0
            // is pointer typed, which leaves numeric stores out.
            bool frees = in->opcode == ZRV_IR_OP_CALL && symbol_of(in) == "__ziva32_str_free";
            bool stores = in->opcode == ZRV_IR_OP_STORE && zrv_ir_instruction_operand(in, 0)->type == ZRV_IR_TYPE_PTR;
            if (!frees && !stores)
                continue;
            // This is null when the value has no defining instruction in s, as with a parameter;
            // that case passes the literal and load checks below.
            const zrv_ir_instruction* source = p.definition("s", operand(in, 0));
            if (source != nullptr && source->opcode == ZRV_IR_OP_CONST)
                ADD_FAILURE() << (frees ? "a literal is freed" : "a literal is stored");
            // A load yields a string some variable already owns, so storing it as it is would give
            // that string two owners.
            if (stores && source != nullptr && source->opcode == ZRV_IR_OP_LOAD)
                ADD_FAILURE() << "a variable's string is stored without a copy";
            // Freeing a loaded value is allowed: it is the old contents of a variable, released
            // before the variable is overwritten.
            if (makes_fresh_string(source))
                ++fates[operand(in, 0)];
            else if (frees && (source == nullptr || source->opcode != ZRV_IR_OP_LOAD))
                ADD_FAILURE() << "freed value is neither fresh nor an old value";
        }
        // The second pass runs over the same instructions, and every fresh string made anywhere in
        // s must have been counted exactly once.
        for (const zrv_ir_instruction* in : p.instructions("s"))
            if (makes_fresh_string(in)) {
                EXPECT_EQ(fates[in->result], 1) << "value " << in->result << " from " << symbol_of(in) << " opcode "
                                                << in->opcode;
            }
    }
}

TEST(StringMemory, StringLocalsAndCopiedParametersAreFreedOnEveryReturn) {
    lowered_program p("FUNCTION f(BYVAL t AS STRING, BYREF u AS STRING, n AS LONG) AS STRING\n"
                      "  LOCAL k AS STRING\n  k = t\n  IF n THEN EXIT FUNCTION\n  FUNCTION = k\nEND FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    const zrv_ir_function* f = p.function("f");
    // The free counter restarts in each block, so each return must be preceded by its frees within
    // its own block.
    ASSERT_NE(f, nullptr);
    size_t returns = 0;
    for (size_t b = 0; b < f->blocks.count; ++b) {
        const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&f->blocks, b);
        size_t frees = 0;
        for (size_t i = 0; i < block->instructions.count; ++i) {
            const zrv_ir_instruction* in = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i);
            frees += in->opcode == ZRV_IR_OP_CALL && symbol_of(in) == "__ziva32_str_free";
            if (in->opcode != ZRV_IR_OP_RET)
                continue;
            ++returns;
            EXPECT_GE(frees, 2u) << "t and k are freed before the return; u belongs to the caller";
            // The string returned is the result slot's, never one just freed.
            const zrv_ir_instruction* value = p.definition("f", operand(in, 0));
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->opcode, ZRV_IR_OP_LOAD);
        }
    }
    // Two returns are expected: one on the EXIT FUNCTION path and one where the function falls
    // through to its end.
    EXPECT_EQ(returns, 2u);
}

}  // namespace
