// Lowering of the THREAD, TCP/UDP, ARRAY, GLOBALMEM and process statements: the entry each form
// calls, the words it passes, where the result goes, and what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ir/opcode_entries.h"
#include "lower_test_support.h"

namespace {

using zrv_lower_test::lowered_program;

// Worker, one BYVAL LONG, and NoParameter are procedures THREAD CREATE accepts. TwoParameters and
// ByReferenceWritten are refused as thread procedures.
const char* const kDeclarations =
    "FUNCTION Worker(BYVAL n AS LONG) AS LONG\n  Worker = n\nEND FUNCTION\n"
    "FUNCTION NoParameter() AS LONG\nEND FUNCTION\n"
    "FUNCTION TwoParameters(BYVAL a AS LONG, BYVAL b AS LONG) AS LONG\nEND FUNCTION\n"
    "FUNCTION ByReference(n AS LONG) AS LONG\nEND FUNCTION\n"
    "FUNCTION ByReferenceWritten(BYREF n AS LONG) AS LONG\nEND FUNCTION\n";

// Wraps the body in SUB s. h and r are LONG, t is a string, n(1 TO 5) is a LONG array with lower
// bound 1, and w(3) is a string array.
std::string in_procedure(const std::string& body) {
    return std::string(kDeclarations) +
           "SUB s()\n  LOCAL h AS LONG, r AS LONG, t AS STRING, n(1 TO 5) AS LONG, w(3) AS STRING\n" + body +
           "\nEND SUB\n";
}

// The runtime entries a statement reaches, through its opcode or a call by name, in order; the
// procedure's own array and string housekeeping, and the error 9 of reading the lower bound of an
// array without elements, are left out.
std::vector<std::string> entries(const lowered_program& p) {
    // Calls matched by exact name and dropped from the list, so each row lists only the
    // statement's own entries.
    const std::vector<std::string> housekeeping = {"__ziva32_str_free", "__ziva32_str_array_release",
                                                   "__ziva32_erase", "__ziva32_redim", "__ziva32_error"};
    std::vector<std::string> out;
    for (const zrv_ir_instruction* instruction : p.instructions("s")) {
        std::string name;
        // An entry is reached either as a CALL naming it or as an opcode that the opcode table
        // maps to an entry name.
        if (instruction->opcode == ZRV_IR_OP_CALL)
            name.assign(instruction->symbol.data, instruction->symbol.length);
        else if (const char* entry = zrv_ir_opcode_entry_name(instruction->opcode))
            name = entry;
        if (!name.empty() && std::find(housekeeping.begin(), housekeeping.end(), name) == housekeeping.end())
            out.push_back(name);
    }
    return out;
}

TEST(LowerRuntimeStmts, EachFormCallsItsEntry) {
    struct row {
        const char* statement;
        std::vector<std::string> calls;
    };
    // Variants choose different entries: THREAD WAIT with a timeout goes to _ms, TCP OPEN with a
    // host to _client, ARRAY SCAN on a string array to _str. SORT w() shares ARRAY SORT's entry,
    // and COMBIN reaches __ziva32_cbc.
    const row rows[] = {
        {"THREAD CREATE Worker(5) TO h", {"__ziva32_thread_create"}},
        {"THREAD WAIT h", {"__ziva32_thread_wait"}},
        {"THREAD WAIT h, 100 TO r", {"__ziva32_thread_wait_ms"}},
        {"THREAD STATUS h TO r", {"__ziva32_thread_status"}},
        {"THREAD CLOSE h", {"__ziva32_thread_close"}},
        {"THREAD SUSPEND h", {"__ziva32_thread_suspend"}},
        {"THREAD NOTIFY h, 0, 1024", {"__ziva32_thread_notify"}},
        {"TCP OPEN 80 TO h", {"__ziva32_tcp_open"}},
        {"TCP OPEN \"127.0.0.1\", 80 TO h", {"__ziva32_tcp_open_client"}},
        {"TCP ACCEPT h TO r", {"__ziva32_tcp_accept"}},
        {"TCP SEND h, t TO r", {"__ziva32_tcp_send"}},
        {"TCP RECV h, 100 TO t", {"__ziva32_tcp_recv"}},
        {"TCP TIMEOUT h, 100", {"__ziva32_net_timeout"}},
        {"UDP SEND h, \"127.0.0.1\", 9, t", {"__ziva32_udp_send"}},
        {"UDP RECV h, 100 TO t", {"__ziva32_udp_recv"}},
        {"ARRAY SORT n(), DESCEND", {"__ziva32_array_sort"}},
        {"ARRAY SCAN n(2), 7 TO r", {"__ziva32_array_scan"}},
        {"ARRAY SCAN w(), \"x\" TO r", {"__ziva32_array_scan_str"}},
        {"ARRAY INSERT w(1), t", {"__ziva32_array_insert_str"}},
        {"ARRAY DELETE n()", {"__ziva32_array_delete"}},
        {"SORT w()", {"__ziva32_array_sort"}},
        {"SHELL \"cmd /c exit 3\"", {"__ziva32_shell"}},
        {"ENVIRON \"A=1\"", {"__ziva32_environ_set"}},
        {"POKE VARPTR(h), 5", {"__ziva32_poke"}},
        {"GLOBALMEM ALLOC 64 TO h", {"__ziva32_globalmem_alloc"}},
        {"GLOBALMEM LOCK h TO r", {"__ziva32_globalmem_lock"}},
        {"r = CRC32(t) + COMBIN(5, 2) + PERMUT(5, 2) + ARRAYATTR(n(), 1) + SHELL(t)",
         {"__ziva32_crc32", "__ziva32_cbc", "__ziva32_permut", "__ziva32_arrayattr", "__ziva32_shell"}},
        {"t = HASH$(t, 7)", {"__ziva32_hash"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.statement);
        lowered_program p(in_procedure(r.statement));
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
        EXPECT_EQ(entries(p), r.calls);
    }
}

// THREAD CREATE hands the runtime the procedure's address and its parameter: the procedure is
// never called by the statement itself, and the handle goes to the target after TO.
TEST(LowerRuntimeStmts, ThreadCreatePassesTheProcedureAndItsParameter) {
    // The argument is an expression, 41 + 1. A count of zero calls to Worker shows the statement
    // only passes Worker's address.
    lowered_program p(in_procedure("THREAD CREATE Worker(41 + 1) TO h"));
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    EXPECT_EQ(p.count("s", ZRV_IR_OP_CALL, "Worker"), 0u);
    const zrv_ir_instruction* create = p.find("s", ZRV_IR_OP_THREAD_CREATE);
    ASSERT_NE(create, nullptr);
    // Two operands: the code address first, then the parameter value.
    ASSERT_EQ(create->operands.count, 2u);
    const zrv_ir_instruction* code = p.definition("s", zrv_ir_instruction_operand(create, 0)->value);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->opcode, ZRV_IR_OP_CODEPTR);
    EXPECT_EQ(std::string(code->symbol.data, code->symbol.length), "Worker");
    const zrv_ir_instruction* stored = nullptr;
    // The handle counts as stored when a two-operand STORE carries the create result as its value.
    for (const zrv_ir_instruction* instruction : p.instructions("s"))
        if (instruction->opcode == ZRV_IR_OP_STORE && instruction->operands.count == 2 &&
            zrv_ir_instruction_operand(instruction, 0)->value == create->result)
            stored = instruction;
    EXPECT_NE(stored, nullptr) << p.dump();

    // A procedure without parameters, named without parentheses, still lowers to one
    // THREAD_CREATE.
    lowered_program bare(in_procedure("THREAD CREATE NoParameter TO h"));
    ASSERT_EQ(bare.status, ZRV_STATUS_OK);
    EXPECT_EQ(bare.count("s", ZRV_IR_OP_THREAD_CREATE), 1u);
}

TEST(LowerRuntimeStmts, RefusesWhatCannotWork) {
    // Each form must fail with exactly one diagnostic code. Which code it is goes unchecked here.
    const char* const refused[] = {
        "THREAD CREATE TwoParameters(1, 2) TO h",
        "THREAD CREATE ByReferenceWritten(h) TO h",
        "THREAD CREATE Worker(1) TO t",  // a handle is a number
        "THREAD CREATE Worker(1) TO h, r",
        "TCP RECV h, 10 TO r",  // received text needs a string variable
        "TCP SEND h",
        "UDP OPEN \"x\", 1 TO h",
        "ARRAY SORT h",
        "ARRAY SORT n(), sideways",
        "ARRAY INSERT n()",
        "ARRAY DELETE n(), 3",
        "GLOBALMEM ALLOC 1, 2 TO h",
    };
    for (const char* statement : refused) {
        SCOPED_TRACE(statement);
        lowered_program p(in_procedure(statement));
        EXPECT_EQ(p.status, ZRV_STATUS_SEMANTIC_ERROR);
        EXPECT_EQ(p.codes().size(), 1u);
    }
}

// ERR and ERL are each thread's own: generated code asks the runtime for them.
TEST(LowerRuntimeStmts, ErrIsReadThroughTheRuntime) {
    // ERR and ERL each cost one runtime call. Neither is read by loading a symbol named
    // __ziva32_err.
    lowered_program p(in_procedure("r = ERR + ERL"));
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    EXPECT_EQ(p.count("s", ZRV_IR_OP_CALL, "__ziva32_err_get"), 1u);
    EXPECT_EQ(p.count("s", ZRV_IR_OP_CALL, "__ziva32_erl_get"), 1u);
    EXPECT_EQ(p.count("s", ZRV_IR_OP_LOAD, "__ziva32_err"), 0u);
}

}  // namespace
