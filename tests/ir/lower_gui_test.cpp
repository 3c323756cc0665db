// Lowering of the DIALOG, CONTROL and GRAPHIC statements: each form calls its runtime entry with
// exactly the entry's words (defaults for what is left out), results reach the TO target, and
// forms without an entry are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/opcode_entries.h"
#include "lower_test_support.h"
#include "semantic/analyzer.h"

namespace {

using zrv_lower_test::lowered_program;

// The runtime entry an instruction calls, or "" when it calls none.
std::string entry_of(const zrv_ir_instruction* instruction) {
    // A call by name carries its entry in the symbol. Other instructions can be opcodes that stand
    // for a runtime entry, and the opcode table names that entry.
    if (instruction->opcode == ZRV_IR_OP_CALL)
        return std::string(instruction->symbol.data, instruction->symbol.length);
    // A null name means the opcode has no entry. It becomes "", which fails every prefix test in
    // gui_calls.
    const char* name = zrv_ir_opcode_entry_name(instruction->opcode);
    return name != nullptr ? name : "";
}

// The GUI entries the procedure calls, in order.
std::vector<const zrv_ir_instruction*> gui_calls(const lowered_program& p, const std::string& function) {
    std::vector<const zrv_ir_instruction*> out;
    for (const zrv_ir_instruction* instruction : p.instructions(function)) {
        std::string entry = entry_of(instruction);
        // rfind(prefix, 0) == 0 is a starts-with test, because a backward search from position 0
        // can only match at the start. So "__ziva32_graphic_get_dc" also counts, which is why
        // GRAPHIC LINE expects two entries.
        if (entry.rfind("__ziva32_dialog_", 0) == 0 || entry.rfind("__ziva32_control_", 0) == 0 ||
            entry.rfind("__ziva32_graphic_", 0) == 0)
            out.push_back(instruction);
    }
    return out;
}

// The head shared by every test program. Cb is declared CALLBACK so that forms can take its
// address. Plain is an ordinary SUB, refused as a callback. SUB t declares a DWORD handle, a LONG,
// two strings and a LONG array. The statement under test is appended after the indentation,
// followed by END SUB.
const char* const kProgramHead =
    "CALLBACK FUNCTION Cb(BYVAL w AS DWORD, BYVAL m AS DWORD, BYVAL wp AS DWORD, BYVAL lp AS DWORD) AS LONG\n"
    "END FUNCTION\n"
    "SUB Plain()\nEND SUB\n"
    "SUB t()\n"
    "  DIM h AS DWORD, n AS LONG, s AS STRING, pts(5) AS LONG, cls AS STRING\n  ";

// For each form, the entries called must match the row in order, every call must pass as many
// operands as its runtime table entry declares, and the trailing operands of the last call must be
// the listed constants.
TEST(LowerGui, FormsCallTheirEntryWithEveryWord) {
    struct row {
        const char* statement;
        std::vector<std::string> entries;
        std::vector<int64_t> last_constants;  // constants expected as the last operands of the last call
    };
    // Omitted words become constants, as the rows show: DIALOG SET COLOR h, 1 ends with {1, -1}.
    // GRAPHIC ARC 1, 2, 3, 4 has x1=1, y1=2, x2=3, y2=4, so both points become (3, 2) before the
    // trailing -1.
    const row rows[] = {
        {"DIALOG NEW 0, \"T\", 1, 2, 3, 4 TO h", {"__ziva32_dialog_new"}, {0, 0}},
        {"DIALOG SHOW h", {"__ziva32_dialog_show"}, {}},
        {"DIALOG SHOW MODAL h TO n", {"__ziva32_dialog_show_modal"}, {0}},
        {"DIALOG SHOW MODELESS h, CALL Cb", {"__ziva32_dialog_show_modeless"}, {}},
        {"DIALOG END h", {"__ziva32_dialog_end"}, {0}},
        {"DIALOG END h, 5", {"__ziva32_dialog_end"}, {5}},
        {"DIALOG SET COLOR h, 1", {"__ziva32_dialog_set_color"}, {1, -1}},
        {"DIALOG SET SIZE h, 1, 2", {"__ziva32_dialog_set_size"}, {1, 2}},
        {"DIALOG POST h, 1, 2, 3 TO n", {"__ziva32_dialog_post"}, {1, 2, 3}},
        {"DIALOG DOEVENTS", {"__ziva32_dialog_doevents"}, {}},
        {"CONTROL ADD BUTTON, h, 7, \"OK\", 1, 2, 3, 4", {"__ziva32_control_add"}, {1, 2, 3, 4, 0, 0, 0}},
        {"CONTROL ADD TEXTBOX, h, 7, \"\", 1, 2, 3, 4, 0, 9", {"__ziva32_control_add"}, {9, 0}},
        {"CONTROL ADD cls, h, 7, \"\", 1, 2, 3, 4, CALL Cb TO n", {"__ziva32_control_add"}, {}},
        {"CONTROL SET TEXT h, 7, s", {"__ziva32_control_set_text"}, {}},
        {"CONTROL GET TEXT h, 7 TO s", {"__ziva32_control_get_text"}, {7}},
        {"CONTROL GET TEXT h, 7, s", {"__ziva32_control_get_text"}, {7}},
        {"CONTROL HANDLE h, 7 TO n", {"__ziva32_control_handle"}, {7}},
        {"GRAPHIC WINDOW \"w\", 1, 2, 3, 4 TO h", {"__ziva32_graphic_window"}, {1, 2, 3, 4}},
        {"GRAPHIC ATTACH h, 0", {"__ziva32_graphic_attach"}, {}},
        {"GRAPHIC DETACH", {"__ziva32_graphic_detach"}, {}},
        {"GRAPHIC COLOR 1", {"__ziva32_graphic_color"}, {1, -1}},
        {"GRAPHIC CLEAR", {"__ziva32_graphic_clear"}, {-1}},
        {"GRAPHIC LINE 1, 2, 3, 4", {"__ziva32_graphic_get_dc", "__ziva32_graphic_line"}, {1, 2, 3, 4, -1}},
        {"GRAPHIC CIRCLE 1, 2, 3", {"__ziva32_graphic_get_dc", "__ziva32_graphic_circle"}, {1, 2, 3, -1, -1}},
        {"GRAPHIC PSET 1, 2, 3", {"__ziva32_graphic_get_dc", "__ziva32_graphic_pset"}, {1, 2, 3}},
        {"GRAPHIC SET PIXEL 1, 2", {"__ziva32_graphic_get_dc", "__ziva32_graphic_pset"}, {1, 2, -1}},
        {"GRAPHIC PAINT 1, 2", {"__ziva32_graphic_get_dc", "__ziva32_graphic_paint"}, {1, 2, -1, -1}},
        {"GRAPHIC BOX 1, 2, 3, 4", {"__ziva32_graphic_box"}, {1, 2, 3, 4, -1, -1}},
        {"GRAPHIC BOX 1, 2, 3, 4, 5, 6", {"__ziva32_graphic_box"}, {1, 2, 3, 4, 5, 6}},
        {"GRAPHIC ELLIPSE 1, 2, 3, 4, 5", {"__ziva32_graphic_ellipse"}, {1, 2, 3, 4, 5, -1}},
        // Without start and end points the whole ellipse: both points at (x2, y1).
        {"GRAPHIC ARC 1, 2, 3, 4", {"__ziva32_graphic_arc"}, {1, 2, 3, 4, 3, 2, 3, 2, -1}},
        {"GRAPHIC ARC 1, 2, 3, 4, 5, 6, 7, 8, 9", {"__ziva32_graphic_arc"}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"GRAPHIC PIE 1, 2, 3, 4, 5, 6", {"__ziva32_graphic_pie"}, {1, 2, 3, 4, 3, 2, 3, 2, 5, 6}},
        {"GRAPHIC POLYGON pts(), 5", {"__ziva32_graphic_polygon"}, {5, -1}},
        {"GRAPHIC COPY h, 1, 2, 3, 4, 5, 6", {"__ziva32_graphic_copy"}, {5, 6, 0x00CC0020}},
        {"GRAPHIC STRETCH h, 1, 2, 3, 4, 5, 6, 7, 8, 9", {"__ziva32_graphic_stretch"}, {8, 9}},
        {"GRAPHIC GET PIXEL 1, 2 TO n", {"__ziva32_graphic_get_pixel"}, {1, 2}},
        {"GRAPHIC GET BITS TO s", {"__ziva32_graphic_get_bits"}, {}},
        {"GRAPHIC SET BITS s", {"__ziva32_graphic_set_bits"}, {}},
        {"GRAPHIC SAVE \"a.bmp\"", {"__ziva32_graphic_save"}, {}},
        {"GRAPHIC WAITKEY$ TO s", {"__ziva32_graphic_waitkey"}, {}},
        {"GRAPHIC INKEY$ s", {"__ziva32_graphic_inkey"}, {}},
        {"GRAPHIC INPUT \"?\", s", {"__ziva32_graphic_print", "__ziva32_graphic_input"}, {}},
        {"GRAPHIC FONT \"Arial\", 9", {"__ziva32_graphic_font"}, {9}},
        {"GRAPHIC SCALE 1, 2", {"__ziva32_graphic_scale"}, {1, 2}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.statement);
        // Each row is lowered as a program of its own, so no state carries over between forms.
        lowered_program p(std::string(kProgramHead) + r.statement + "\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        // Verification runs before the entry checks, so a malformed procedure fails even when its
        // calls look right.
        EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
        std::vector<const zrv_ir_instruction*> calls = gui_calls(p, "t");
        std::vector<std::string> entries;
        for (const zrv_ir_instruction* call : calls) {
            std::string entry = entry_of(call);
            entries.push_back(entry);
            // Comparing against param_count means a form that leaves words out still passes every
            // word. CONTROL ADD BUTTON with eight words ends in the seven constants listed for it.
            const zrv_rt_entry* table = zrv_runtime_entry_lookup(entry);
            ASSERT_NE(table, nullptr) << entry;
            EXPECT_EQ(zrv_ir_instruction_operand_count(call), table->param_count) << entry;
        }
        EXPECT_EQ(entries, r.entries);
        // A row with no constants, or a lowering with no GUI call, stops after the entry list is
        // compared.
        if (calls.empty() || r.last_constants.empty())
            continue;
        const zrv_ir_instruction* last = calls.back();
        // Expected constants are matched against the tail of the operand list. With 10 operands
        // and 3 expected, they are operands 7, 8 and 9.
        size_t count = zrv_ir_instruction_operand_count(last);
        ASSERT_GE(count, r.last_constants.size());
        for (size_t i = 0; i < r.last_constants.size(); ++i) {
            const zrv_ir_instruction* constant =
                p.definition("t", zrv_ir_instruction_operand(last, count - r.last_constants.size() + i)->value);
            ASSERT_NE(constant, nullptr);
            // Only a CONST definition passes. A value computed at run time fails the row even if
            // it would equal the constant.
            ASSERT_EQ(constant->opcode, ZRV_IR_OP_CONST) << "operand " << i;
            EXPECT_EQ(constant->immediate, r.last_constants[i]) << "operand " << i;
        }
    }
}

// A TO target receives the result: a number into a numeric variable, element or member, a new
// string into a string variable (which owns it, so it is not freed with the temporaries).
TEST(LowerGui, TargetsReceiveTheResult) {
    const struct {
        const char* statement;
        const char* entry;
    } rows[] = {
        {"GRAPHIC GET PIXEL 1, 2 TO n", "__ziva32_graphic_get_pixel"},
        {"GRAPHIC GET PIXEL 1, 2 TO pts(3)", "__ziva32_graphic_get_pixel"},
        {"DIALOG NEW 0, \"T\", 1, 2, 3, 4 TO h", "__ziva32_dialog_new"},
        {"CONTROL GET TEXT h, 1 TO s", "__ziva32_control_get_text"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.statement);
        lowered_program p(std::string(kProgramHead) + r.statement + "\nEND SUB\n");
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        std::vector<const zrv_ir_instruction*> calls = gui_calls(p, "t");
        // Each row makes exactly one GUI call, and that call must define a value; a result id of 0
        // would mean it defines none.
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_NE(calls[0]->result, 0u);
        bool stored = false;
        // The target counts as receiving the result when some STORE has the call's result as its
        // stored value (operand 0). The destination may be a scalar, an array element such as
        // pts(3), or a string.
        for (const zrv_ir_instruction* instruction : p.instructions("t"))
            if (instruction->opcode == ZRV_IR_OP_STORE && zrv_ir_instruction_operand_count(instruction) > 0 &&
                zrv_ir_instruction_operand(instruction, 0)->value == calls[0]->result)
                stored = true;
        EXPECT_TRUE(stored);
        // After the store the string target owns the result. So no __ziva32_str_free may take the
        // call's result as its operand; for numeric rows this holds trivially.
        for (const zrv_ir_instruction* instruction : p.instructions("t")) {
            if (entry_of(instruction) == "__ziva32_str_free") {
                EXPECT_NE(zrv_ir_instruction_operand(instruction, 0)->value, calls[0]->result);
            }
        }
    }
}

TEST(LowerGui, CallbacksArePassedByAddressAndCleanUpTheirArguments) {
    // With CALL, DIALOG SHOW MODAL passes two words: the dialog handle and the callback. Operand 1
    // must come from a CODEPTR naming Cb, not from a call of Cb.
    lowered_program p(std::string(kProgramHead) + "DIALOG SHOW MODAL h, CALL Cb TO n\nEND SUB\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    std::vector<const zrv_ir_instruction*> calls = gui_calls(p, "t");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(zrv_ir_instruction_operand_count(calls[0]), 2u);
    const zrv_ir_instruction* address = p.definition("t", zrv_ir_instruction_operand(calls[0], 1)->value);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->opcode, ZRV_IR_OP_CODEPTR);
    EXPECT_EQ(std::string(address->symbol.data, address->symbol.length), "Cb");
    // Cb, declared CALLBACK, is lowered with the stdcall convention that its caller expects.
    ASSERT_NE(p.function("Cb"), nullptr);
    EXPECT_EQ(p.function("Cb")->callconv, static_cast<uint32_t>(ZRV_IR_CALLCONV_STDCALL));
}

// Each row must fail with exactly the code given. CALL Plain is unsupported because Plain is no
// CALLBACK, while CALL nothing names no procedure at all.
TEST(LowerGui, FormsWithoutAnEntryAndWrongArgumentsAreRefused) {
    const struct {
        const char* statement;
        uint32_t code;
    } rows[] = {
        {"GRAPHIC BITMAP NEW", ZRV_SEM_ERR_UNSUPPORTED},
        {"GRAPHIC SET FOO 1", ZRV_SEM_ERR_UNSUPPORTED},
        {"CONTROL KILL h, 1", ZRV_SEM_ERR_UNSUPPORTED},
        {"DIALOG SET FOO h, 1", ZRV_SEM_ERR_UNSUPPORTED},
        {"DIALOG OPEN h", ZRV_SEM_ERR_UNSUPPORTED},
        {"CONTROL ADD SLIDER, h, 1, \"\", 1, 2, 3, 4", ZRV_SEM_ERR_UNSUPPORTED},
        {"DIALOG SHOW MODAL h, CALL Plain", ZRV_SEM_ERR_UNSUPPORTED},
        {"DIALOG SHOW MODAL h, CALL nothing", ZRV_SEM_ERR_UNKNOWN_PROCEDURE},
        {"GRAPHIC POLYGON s", ZRV_SEM_ERR_UNSUPPORTED},
        {"GRAPHIC BOX 1, 2", ZRV_SEM_ERR_ARGUMENT_COUNT},
        {"GRAPHIC ARC 1, 2, 3, 4, 5, 6", ZRV_SEM_ERR_ARGUMENT_COUNT},
        {"DIALOG NEW 0, \"T\" TO h", ZRV_SEM_ERR_ARGUMENT_COUNT},
        {"GRAPHIC GET PIXEL 1, 2 TO s", ZRV_SEM_ERR_NOT_ASSIGNABLE},
        {"CONTROL GET TEXT h, 1 TO n", ZRV_SEM_ERR_NOT_ASSIGNABLE},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.statement);
        lowered_program p(std::string(kProgramHead) + r.statement + "\nEND SUB\n");
        EXPECT_EQ(p.status, ZRV_STATUS_SEMANTIC_ERROR);
        // Comparing the whole code list, not just its first entry, also rejects a second,
        // follow-on diagnostic.
        EXPECT_EQ(p.codes(), std::vector<uint32_t>{r.code});
    }
}

}  // namespace
