// Lowering of the file and console statements and functions: which runtime entries they call,
// in which order, with how many words, and what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lower_test_support.h"

namespace {

using zrv_lower_test::lowered_program;

// The runtime entries the procedure calls, in order (through `call`; opcodes such as string
// concatenation are not counted).
std::vector<std::string> entry_calls(const lowered_program& p, const std::string& function) {
    std::vector<std::string> out;
    for (const zrv_ir_instruction* instruction : p.instructions(function))
        if (instruction->opcode == ZRV_IR_OP_CALL)
            out.emplace_back(instruction->symbol.data, instruction->symbol.length);
    return out;
}

TEST(LowerFiles, StatementsCallTheirEntriesInOrder) {
    struct row {
        const char* statement;
        std::vector<std::string> calls;
    };
    const row rows[] = {
        {"OPEN \"f\" FOR APPEND AS #f + 1", {"__ziva32_file_open"}},
        {"CLOSE", {"__ziva32_file_close_all"}},
        {"CLOSE #f", {"__ziva32_file_close"}},
        {"CLOSE #1, f + 1, 3", {"__ziva32_file_close", "__ziva32_file_close", "__ziva32_file_close"}},
        {"PRINT #2, s, n;", {"__ziva32_file_print_str", "__ziva32_file_print_zone", "__ziva32_file_print_i32"}},
        {"PRINT #2, n", {"__ziva32_file_print_i32", "__ziva32_file_print_crlf"}},
        {"WRITE #2, s, n",
         {"__ziva32_file_write_str", "__ziva32_file_print_str", "__ziva32_file_write", "__ziva32_file_print_crlf"}},
        {"WRITE s, n", {"__ziva32_write_str", "__ziva32_print_str", "__ziva32_write_stmt", "__ziva32_print_crlf"}},
        {"INPUT #f, s, a(2)", {"__ziva32_file_input_str", "__ziva32_file_input_i32"}},
        {"LINE INPUT #f, s", {"__ziva32_line_input_file"}},
        {"GET #f, 3, n", {"__ziva32_file_get"}},
        {"GET #f, s", {"__ziva32_file_get_str"}},
        {"PUT #f, n * 2", {"__ziva32_file_put"}},
        {"PUT #f, 5, s", {"__ziva32_file_put_str"}},
        {"SEEK #f, 10", {"__ziva32_seek"}},
        {"LOCK #f", {"__ziva32_file_lock"}},
        {"NAME \"a\" AS \"b\"", {"__ziva32_name_rename"}},
        {"FILECOPY \"a\", \"b\"", {"__ziva32_filecopy"}},
        {"SETATTR \"a\", 2", {"__ziva32_setattr_rt"}},
        {"COLOR 14", {"__ziva32_console_color"}},
        {"n = EOF(f) + LOF(1) + LOC(1) + SEEK(1) + FREEFILE + POS + CSRLIN",
         {"__ziva32_eof", "__ziva32_lof", "__ziva32_loc", "__ziva32_seek_func", "__ziva32_freefile",
          "__ziva32_console_pos", "__ziva32_console_csrlin"}},
        {"s = DIR$(\"*.txt\") + DIR$ + CURDIR$", {"__ziva32_dir", "__ziva32_dir_next", "__ziva32_curdir"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.statement);
        lowered_program p(std::string("SUB t()\n  DIM s AS STRING, n AS LONG, f AS LONG, a(3) AS LONG\n  ") +
                          r.statement + "\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        std::vector<std::string> calls = entry_calls(p, "t");
        // Array set-up, bounds checks and freeing strings are not the statement's own calls.
        for (const char* other : {"__ziva32_redim", "__ziva32_error", "__ziva32_str_free", "__ziva32_erase"})
            calls.erase(std::remove(calls.begin(), calls.end(), std::string(other)), calls.end());
        EXPECT_EQ(calls, r.calls);
        EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
    }
}

TEST(LowerFiles, OpenPassesPathNumberAndMode) {
    lowered_program p("SUB t()\n  OPEN \"x.txt\" FOR BINARY AS 7\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    const zrv_ir_instruction* open = p.find("t", ZRV_IR_OP_CALL, "__ziva32_file_open");
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(zrv_ir_instruction_operand_count(open), 4u);
    EXPECT_EQ(p.definition("t", zrv_ir_instruction_operand(open, 1)->value)->immediate, 7);
    EXPECT_EQ(p.definition("t", zrv_ir_instruction_operand(open, 2)->value)->immediate, ZRV_AST_OPEN_MODE_BINARY);
}

// LEN = n after OPEN (a statement of its own in the tree) is the record length, not a variable.
TEST(LowerFiles, OpenTakesTheRecordLengthWrittenAfterIt) {
    lowered_program p("SUB t()\n  OPEN \"r.dat\" FOR RANDOM AS #1 LEN = 16\n  LEN = 3\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    const zrv_ir_instruction* open = p.find("t", ZRV_IR_OP_CALL, "__ziva32_file_open");
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(zrv_ir_instruction_operand_count(open), 4u);
    EXPECT_EQ(p.definition("t", zrv_ir_instruction_operand(open, 3)->value)->immediate, 16);
    EXPECT_EQ(p.count("t", ZRV_IR_OP_STORE), 2u);  // the zeroing of LEN and the LEN = 3 of its own line
}

TEST(LowerFiles, TargetsThatHoldNoValueAreRefused) {
    const char* const statements[] = {
        "LINE INPUT #1, n",  // a number cannot take a line
        "INPUT #1, a",       // a whole array
        "GET #1",            // nothing to read into
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        lowered_program p(std::string("SUB t()\n  DIM n AS LONG, a(3) AS LONG\n  ") + statement + "\nEND SUB\n");
        EXPECT_EQ(p.status, ZRV_STATUS_SEMANTIC_ERROR);
        EXPECT_EQ(p.codes().size(), 1u);
    }
}

}  // namespace
