// Instruction selection: the machine sequences of the core opcodes and the refusals that keep
// wrong code from being emitted.
#include "codegen/codegen_test_support.h"
#include "codegen/select_internal.h"

namespace {

using zrv_cg_test::i32;
using zrv_cg_test::program;
using zrv_cg_test::ptr;

// The machine code of the entry block of the first function, after selection only.
std::string selected_entry(program& p) {
    // Init must succeed before selection runs; EXPECT rather than ASSERT lets the test go on, and
    // a failed selection then shows up as a mismatch against "" instead of a crash.
    EXPECT_EQ(p.init(), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_codegen_select_instructions(&p.codegen), ZRV_STATUS_OK) << p.failure();
    if (p.machine.functions.count == 0)
        return "";
    const auto* function = zrv_buffer_at<zrv_machine_function>(&p.machine.functions, 0);
    // Only the first block of the first function is rendered; the function id goes into label
    // names such as __ziva32_cmp_done_1_0_0, where F is 1 here but 2 when another function comes
    // first.
    return function->blocks.count == 0 ? "" : zrv_cg_test::render_block(*zrv_buffer_at<zrv_machine_block>(&function->blocks, 0), function->id);
}

zrv_status select_status(program& p) {
    EXPECT_EQ(p.init(), ZRV_STATUS_OK);
    // Returns the status instead of checking it, so refusal tests can expect
    // ZRV_STATUS_CODEGEN_ERROR.
    return zrv_codegen_select_instructions(&p.codegen);
}

// A named builder that adds instructions to an open function, and the rendered code it should
// select, with the instructions joined by "; ".
struct sequence_case {
    const char* name;
    void (*build)(program&);
    const char* expected;
};

// The entry block of a fresh function F after the row's instructions are selected.
std::string selected_code(const sequence_case& row) {
    // A fresh program per row keeps slot offsets and label numbers from depending on earlier rows.
    program p;
    p.function("F", ZRV_IR_TYPE_VOID);
    row.build(p);
    return selected_entry(p);
}

// In each case x is a variable at [ebp-4] holding 7; the value loaded from it is used once, right
// away, so its user reads the variable itself. The instruction's result goes to the next slot.
uint32_t slot_value(program& p) {
    // x is the first local, so it takes [ebp-4]; storing 7 produces kSlotPrefix, and the load's
    // value id is returned for the row to use.
    uint32_t x = p.local("x");
    p.store(x, p.constant(7));
    return p.load(x);
}
// MachineSequences strips this prefix and the "; " after it; a row whose code does not begin with
// it is compared whole.
constexpr const char* kSlotPrefix = "mov [ebp-4],7";

// Each value gets a 4-byte slot below the previous one, so the first result after x lands at
// [ebp-8]; expected strings are what remains after the prefix is stripped.
const sequence_case kSequences[] = {
    {"add takes an immediate", [](program& p) { p.binary(ZRV_IR_OP_ADD, slot_value(p), p.constant(5)); },
     "mov eax,[ebp-4]; add eax,5; mov [ebp-8],eax"},
    {"mul moves the immediate to ecx", [](program& p) { p.binary(ZRV_IR_OP_MUL, slot_value(p), p.constant(5)); },
     "mov eax,[ebp-4]; mov ecx,5; imul eax,ecx; mov [ebp-8],eax"},
    {"a shift count in a slot goes through cl",
     [](program& p) {
         uint32_t v = slot_value(p);
         // The constant 1 is shifted by v; the count has to be in CL, so v is read into ECX before
         // EAX is loaded.
         p.binary(ZRV_IR_OP_SHL, p.constant(1), v);
     },
     "mov ecx,[ebp-4]; mov eax,1; shl eax,cl; mov [ebp-8],eax"},
    {"compare", [](program& p) { p.binary(ZRV_IR_OP_ICMP_LT, slot_value(p), p.constant(3)); },
     "mov edx,[ebp-4]; cmp edx,3; mov eax,0; jge __ziva32_cmp_done_1_0_0; mov eax,1; "
     "label __ziva32_cmp_done_1_0_0; mov [ebp-8],eax"},
    {"runtime entry: pushed right to left, removed by the caller",
     [](program& p) { p.call("__ziva32_max", {i32(slot_value(p)), i32(p.constant(3))}, true); },
     "push 3; push [ebp-4]; call __ziva32_max; add esp,8; mov [ebp-8],eax"},
    {"a name ending in @4 removes its own argument",
     [](program& p) { p.call("Beep@4", {i32(slot_value(p))}); }, "push [ebp-4]; call Beep@4"},
    {"indirect call keeps the stack pointer whatever the callee removes",
     [](program& p) {
         uint32_t v = slot_value(p);
         // The first operand is the callee. ESP is saved in [ebp-8] before the pushes and restored
         // after the call, so the result moves on to [ebp-12].
         p.emit(ZRV_IR_OP_CALL, ZRV_IR_TYPE_I32, true, {i32(v), i32(p.constant(1)), i32(p.constant(2))});
     },
     "mov [ebp-8],esp; push 2; push 1; mov eax,[ebp-4]; call eax; mov esp,[ebp-8]; mov [ebp-12],eax"},
    {"a one-operand gep chain on a local is folded into the access",
     [](program& p) {
         uint32_t area = p.local("area", 16);
         // area spans [ebp-16] to [ebp-1]; offsets 4 and 8 add up to ebp-16+12 = ebp-4, and
         // because the geps take no slot the load's result goes straight to [ebp-20].
         uint32_t a = p.emit(ZRV_IR_OP_GEP, ZRV_IR_TYPE_PTR, true, {ptr(area)}, "", 4);
         uint32_t b = p.emit(ZRV_IR_OP_GEP, ZRV_IR_TYPE_PTR, true, {ptr(a)}, "", 8);
         p.load(b);
     },
     "mov eax,[ebp-4]; mov [ebp-20],eax"},
    {"widening and narrowing within 32 bits emit nothing and keep the value's slot",
     [](program& p) {
         uint32_t v = slot_value(p);
         uint32_t narrow = p.emit(ZRV_IR_OP_TRUNC, ZRV_IR_TYPE_I8, true, {i32(v)});
         // The zext result needs no code of its own, so v's single copy to [ebp-8] is all that
         // appears.
         p.emit(ZRV_IR_OP_ZEXT, ZRV_IR_TYPE_I32, true, {{narrow, ZRV_IR_TYPE_I8}});
     },
     "mov eax,[ebp-4]; mov [ebp-8],eax"},
    {"bit test masks the bit number to five bits",
     [](program& p) { p.emit(ZRV_IR_OP_BIT, ZRV_IR_TYPE_I32, true, {i32(slot_value(p)), i32(p.constant(36))}); },
     "mov ecx,36; and ecx,31; mov eax,[ebp-4]; shr eax,cl; and eax,1; mov [ebp-8],eax"},
    {"a string literal is read as its symbol's address",
     [](program& p) {
         // The string constant is addressed by the symbol @.str.0, the first literal in the
         // module.
         uint32_t text = 0;
         ASSERT_EQ(zrv_ir_emit_string_const(&p.builder, zrv_sv("abc"), &text), ZRV_STATUS_OK);
         p.call("__ziva32_str_len", {ptr(text)}, true);
     },
     "mov eax,@.str.0; push eax; call __ziva32_str_len; add esp,4; mov [ebp-4],eax"},
    {"Sleep and MessageBoxA remove their own arguments",
     [](program& p) {
         // Sleep comes before slot_value here, so the code does not begin with kSlotPrefix and the
         // store of 7 shows up in the middle of the expected string.
         p.emit(ZRV_IR_OP_SLEEP, ZRV_IR_TYPE_VOID, false, {i32(p.constant(10))});
         // MessageBoxA's four arguments are pushed last first, 0, 0, x, 0, so x is the second one;
         // neither call is followed by an add to ESP.
         p.emit(ZRV_IR_OP_MSGBOX, ZRV_IR_TYPE_VOID, false, {i32(slot_value(p))});
     },
     "push 10; call __imp__kernel32:Sleep; mov [ebp-4],7; mov eax,0; push eax; push eax; mov eax,[ebp-4]; "
     "push eax; mov eax,0; push eax; "
     "call __imp__user32:MessageBoxA"},
    {"addresses and sizes known at compile time emit nothing until used",
     [](program& p) {
         // SIZEOF, GLOBAL_ADDR and CODEPTR show up only as the immediates 12, table+8 and F at
         // each push; four 4-byte arguments give add esp,16.
         uint32_t size = p.emit(ZRV_IR_OP_SIZEOF, ZRV_IR_TYPE_I32, true, {}, "", 12);
         uint32_t global = p.emit(ZRV_IR_OP_GLOBAL_ADDR, ZRV_IR_TYPE_PTR, true, {}, "table", 8);
         uint32_t code = p.emit(ZRV_IR_OP_CODEPTR, ZRV_IR_TYPE_PTR, true, {}, "F");
         p.call("__ziva32_bits_assign", {ptr(global), i32(size), i32(code), i32(size)});
     },
     "push 12; mov eax,F; push eax; push 12; mov eax,table; add eax,8; push eax; call __ziva32_bits_assign; "
     "add esp,16"},
    {"MAKDWD joins two low words",
     [](program& p) { p.emit(ZRV_IR_OP_MAKDWD, ZRV_IR_TYPE_I32, true, {i32(slot_value(p)), i32(p.constant(2))}); },
     "mov eax,[ebp-4]; and eax,65535; mov ecx,2; and ecx,65535; shl ecx,16; or eax,ecx; mov [ebp-8],eax"},
    {"GOSUB counts its depth and pushes the way back",
     [](program& p) {
         // Blocks made in a function are numbered from 2 in the order they are made, so sub's
         // label is __ziva32_b_1_2.
         uint32_t sub = p.block("sub");
         p.emit(ZRV_IR_OP_GOSUB, ZRV_IR_TYPE_VOID, false, {}, "", sub);
     },
     "mov [ebp-4],0; add [ebp-4],1; mov eax,__ziva32_gosub_ret_1_0_0; push eax; jmp __ziva32_b_1_2; "
     "label __ziva32_gosub_ret_1_0_0"},
    {"a new object gets the default method table",
     [](program& p) { p.emit(ZRV_IR_OP_OBJ_NEW, ZRV_IR_TYPE_PTR, true, {i32(p.constant(16))}); },
     "push 16; call __ziva32_obj_new; add esp,4; mov [eax],__ziva32_default_vtable; mov [ebp-4],eax"},
    {"a discarded floating result is popped off the x87 stack",
     [](program& p) { p.emit(ZRV_IR_OP_CALL, ZRV_IR_TYPE_F64, false, {}, "Measure"); },
     "call Measure; fstp st0"},
    {"ON ERROR passes the handler's code address",
     [](program& p) {
         uint32_t handler = p.block("handler");
         p.emit(ZRV_IR_OP_ON_ERROR, ZRV_IR_TYPE_VOID, false, {}, "", handler);
     },
     "mov eax,__ziva32_b_1_2; push eax; call __ziva32_on_error; add esp,4"},
    {"RESUME without a recorded address raises error 20",
     [](program& p) { p.emit(ZRV_IR_OP_RESUME_LABEL, ZRV_IR_TYPE_VOID, false); },
     "mov eax,__ziva32_resume_label; mov eax,[eax]; test eax,eax; je __ziva32_resume_none_1_0_0; jmp eax; "
     "label __ziva32_resume_none_1_0_0; push 20; call __ziva32_error; add esp,4"},
};

// A value used once, by the next instruction that makes code, reaches it in EAX, and a value
// loaded from a variable and used once nearby is read from the variable; any other value goes
// through its slot. A comparison that only decides a branch sets the flags for it.
uint32_t computed_value(program& p) { return p.binary(ZRV_IR_OP_ADD, slot_value(p), p.constant(1)); }
// x=7 is loaded and 1 is added in EAX; each row shows what happens to that EAX value next.
constexpr const char* kComputedPrefix = "mov [ebp-4],7; mov eax,[ebp-4]; add eax,1; ";

TEST(Select, ValuesGoStraightToTheirOnlyUse) {
    // In the last row the add keeps its slot [ebp-8] even though it never reaches memory, so the
    // comparison lands at [ebp-12]; the yes block's print lies outside the entry block and is not
    // shown.
    const sequence_case cases[] = {
        {"a value used twice keeps its slot",
         [](program& p) {
             uint32_t v = computed_value(p);
             // Two reads of v mean EAX is stored to [ebp-8], and both operands of the second add
             // come from there.
             p.print_number(p.binary(ZRV_IR_OP_ADD, v, v));
         },
         "mov [ebp-8],eax; mov eax,[ebp-8]; add eax,[ebp-8]; push eax; call __ziva32_print_i32; add esp,4; "
         "call __ziva32_print_crlf"},
        {"the use writes EAX before it reads the value",
         [](program& p) { p.print_number(p.binary(ZRV_IR_OP_SUB, p.constant(1), computed_value(p))); },
         "mov [ebp-8],eax; mov eax,1; sub eax,[ebp-8]; push eax; call __ziva32_print_i32; add esp,4; "
         "call __ziva32_print_crlf"},
        {"code of another instruction in between",
         [](program& p) {
             uint32_t v = computed_value(p);
             p.call("__ziva32_print_crlf", {});
             p.print_number(v);
         },
         "mov [ebp-8],eax; call __ziva32_print_crlf; push [ebp-8]; call __ziva32_print_i32; add esp,4; "
         "call __ziva32_print_crlf"},
        {"a comparison that decides a branch",
         [](program& p) {
             uint32_t yes = p.block("yes"), no = p.block("no");
             // The branch uses the comparison's flags directly: jge goes to no (b_1_3) and the
             // fall-through jmp goes to yes (b_1_2); no 0 or 1 is built.
             p.cond_br(p.binary(ZRV_IR_OP_ICMP_LT, computed_value(p), p.constant(3)), yes, no);
         },
         "mov edx,eax; cmp edx,3; jge __ziva32_b_1_3; jmp __ziva32_b_1_2"},
        {"a comparison whose value is used again is built",
         [](program& p) {
             uint32_t yes = p.block("yes"), no = p.block("no");
             uint32_t less = p.binary(ZRV_IR_OP_ICMP_LT, computed_value(p), p.constant(3));
             p.cond_br(less, yes, no);
             p.activate(yes);
             p.print_number(less);
         },
         "mov edx,eax; cmp edx,3; mov eax,0; jge __ziva32_cmp_done_1_0_0; mov eax,1; label __ziva32_cmp_done_1_0_0; "
         "mov [ebp-12],eax; mov eax,[ebp-12]; test eax,eax; je __ziva32_b_1_3; jmp __ziva32_b_1_2"},
    };
    for (const sequence_case& row : cases) {
        SCOPED_TRACE(row.name);
        std::string code = selected_code(row);
        // rfind with position 0 is a starts-with test; ASSERT stops the row before substr runs on
        // code that lacks the prefix.
        ASSERT_EQ(code.rfind(kComputedPrefix, 0), 0u) << code;
        EXPECT_EQ(code.substr(std::string(kComputedPrefix).size()), row.expected);
    }
}

// A loaded value stays in its variable only while nothing can change the variable before its use.
TEST(Select, LoadsReadTheVariableOnlyWhileItHoldsTheValue) {
    const sequence_case cases[] = {
        {"used nearby", [](program& p) { p.print_number(p.binary(ZRV_IR_OP_ADD, slot_value(p), p.constant(1))); },
         "mov [ebp-4],7; mov eax,[ebp-4]; add eax,1; push eax; call __ziva32_print_i32; add esp,4; "
         "call __ziva32_print_crlf"},
        {"the variable is written before the use",
         [](program& p) {
             uint32_t x = p.local("x");
             // The load is copied to [ebp-8] before the store of 5, so the print gets the old
             // value 0 rather than 5.
             uint32_t v = p.load(x);
             p.store(x, p.constant(5));
             p.print_number(v);
         },
         "mov eax,[ebp-4]; mov [ebp-8],eax; mov [ebp-4],5; push [ebp-8]; call __ziva32_print_i32; add esp,4; "
         "call __ziva32_print_crlf"},
        {"a call before the use may write it",
         [](program& p) {
             uint32_t x = p.local("x");
             uint32_t v = p.load(x);
             // The call is treated as one that may write x, so the loaded value is saved in a slot
             // before it.
             p.call("__ziva32_print_crlf", {});
             p.print_number(v);
         },
         "mov eax,[ebp-4]; mov [ebp-8],eax; call __ziva32_print_crlf; push [ebp-8]; call __ziva32_print_i32; "
         "add esp,4; call __ziva32_print_crlf"},
    };
    for (const sequence_case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(selected_code(row), row.expected);
    }
}

TEST(Select, MachineSequences) {
    for (const sequence_case& row : kSequences) {
        SCOPED_TRACE(row.name);
        std::string code = selected_code(row);
        std::string expected = row.expected;
        if (code.rfind(kSlotPrefix, 0) == 0)
            code.erase(0, std::string(kSlotPrefix).size());
        // Also drops the separator left after the stripped prefix.
        if (code.rfind("; ", 0) == 0)
            code.erase(0, 2);
        EXPECT_EQ(code, expected);
    }
}

// The rows pin which spellings count as stdcall: digits must run from the '@' to the end, and a
// name with no '@', nothing after it, or a letter among the digits is rejected.
TEST(Select, StdcallNamesEndInAnAtSignAndDigits) {
    const struct {
        const char* name;
        bool stdcall;
    } cases[] = {
        {"Beep@8", true}, {"f@4", true}, {"@12", true}, {"@4", false}, {"1234", false},
        {"Beep@", false}, {"Beep", false}, {"a@b4", false}, {"x@4y", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(zrv_cg_is_stdcall_symbol(zrv_sv(row.name)), row.stdcall) << row.name;
}

TEST(Select, ParametersAreReadFromTheirFirstValue) {
    program p;
    // Values taken before the function shift its parameters' ids away from 1.
    p.function("Before", ZRV_IR_TYPE_VOID);
    // These two values use up ids in Before, so F's parameters start beyond 1 and the test cannot
    // pass by assuming the ids 1 and 2.
    p.constant(1);
    p.constant(2);
    zrv_ir_end_function(&p.builder);
    zrv_ir_function* f = p.function("F", ZRV_IR_TYPE_I32, 2);
    uint32_t first = f->first_param_value;
    // Compares the first parameter with the second; they are read at [ebp+8] and [ebp+12], above
    // the saved EBP and the return address, and the labels carry function id 2.
    p.binary(ZRV_IR_OP_ICMP_EQ, first, first + 1);
    ASSERT_EQ(select_status(p), ZRV_STATUS_OK) << p.failure();
    const auto* function = zrv_cg_test::find_function(p.machine, "F");
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(zrv_cg_test::render_block(*zrv_buffer_at<zrv_machine_block>(&function->blocks, 0), function->id),
              "mov edx,[ebp+8]; cmp edx,[ebp+12]; mov eax,0; jne __ziva32_cmp_done_2_0_0; mov eax,1; "
              "label __ziva32_cmp_done_2_0_0; mov [ebp-4],eax");
}

// Refusal rows carry no expected code; only the status and the failure message are checked.
struct refusal_case {
    const char* name;
    void (*build)(program&);
};

const refusal_case kRefusals[] = {
    {"an entry the runtime does not define", [](program& p) { p.call("__ziva32_no_such_entry", {}); }},
    {"a runtime entry given too few arguments", [](program& p) { p.call("__ziva32_max", {i32(p.constant(1))}); }},
    {"a runtime entry given too many arguments",
     [](program& p) { p.call("__ziva32_print_crlf", {i32(p.constant(1))}); }},
    {"a built-in opcode whose entry the runtime lacks",
     [](program& p) { p.emit(ZRV_IR_OP_CHOOSE, ZRV_IR_TYPE_I32, true, {i32(p.constant(1))}); }},
    {"a stdcall name whose byte count differs from the arguments",
     [](program& p) { p.call("Beep@8", {i32(p.constant(1))}); }},
    {"a floating-point remainder",
     [](program& p) {
         p.emit(ZRV_IR_OP_SREM, ZRV_IR_TYPE_F64, true, {{p.constant(1), ZRV_IR_TYPE_F64}, {p.constant(2), ZRV_IR_TYPE_F64}});
     }},
    {"a floating-point constant", [](program& p) { p.emit(ZRV_IR_OP_CONST, ZRV_IR_TYPE_F64, true); }},
    {"widening to 64 bits",
     [](program& p) {
         uint32_t x = p.local("x");
         p.emit(ZRV_IR_OP_ZEXT, ZRV_IR_TYPE_I64, true, {i32(p.load(x))});
     }},
    {"a value used before it is computed", [](program& p) { p.binary(ZRV_IR_OP_ADD, 999, 998); }},
};

TEST(Select, RefusesWhatItCannotCompileSoundly) {
    for (const refusal_case& row : kRefusals) {
        SCOPED_TRACE(row.name);
        program p;
        p.function("F", ZRV_IR_TYPE_VOID);
        row.build(p);
        // Every refusal must give CODEGEN_ERROR, a non-empty message and failed_function set to F.
        EXPECT_EQ(select_status(p), ZRV_STATUS_CODEGEN_ERROR);
        EXPECT_NE(p.failure(), "");
        EXPECT_EQ(zrv_test::text(p.codegen.failed_function), "F");
    }
}

// Floating values stay in memory at their width; every operation loads onto the x87 stack,
// computes and pops its result into the result's slot.
TEST(Select, FloatingPointOperationsGoThroughTheX87Stack) {
    struct row {
        const char* name;
        void (*build)(program&);
        const char* expected;
    };
    const row rows[] = {
        {"double multiply with a memory operand",
         [](program& p) {
             uint32_t x = p.local("x", 8);
             // x takes [ebp-8]; each F64 value takes 8 bytes, so a is at [ebp-16], b at [ebp-24]
             // and the product at [ebp-32].
             uint32_t a = p.load(x, ZRV_IR_TYPE_F64), b = p.load(x, ZRV_IR_TYPE_F64);
             p.emit(ZRV_IR_OP_MUL, ZRV_IR_TYPE_F64, true, {{a, ZRV_IR_TYPE_F64}, {b, ZRV_IR_TYPE_F64}});
         },
         "fld 64:[ebp-16]; fmul 64:[ebp-24]; fstp 64:[ebp-32]"},
        {"extended division pops",
         [](program& p) {
             uint32_t x = p.local("x", 12);
             // With a 12-byte x at [ebp-12], F80 values are 16 bytes apart: a at [ebp-28], b at
             // [ebp-44] and the quotient at [ebp-60].
             uint32_t a = p.load(x, ZRV_IR_TYPE_F80), b = p.load(x, ZRV_IR_TYPE_F80);
             p.emit(ZRV_IR_OP_SDIV, ZRV_IR_TYPE_F80, true, {{a, ZRV_IR_TYPE_F80}, {b, ZRV_IR_TYPE_F80}});
         },
         "fld 80:[ebp-28]; fld 80:[ebp-44]; fdivp st1,st0; fstp 80:[ebp-60]"},
        {"an integer widened",
         [](program& p) { p.emit(ZRV_IR_OP_SEXT, ZRV_IR_TYPE_F64, true, {i32(p.constant(7))}); },
         "push 7; fild [esp]; add esp,4; fstp 64:[ebp-8]"},
        {"a comparison leaves 1 or 0",
         [](program& p) {
             uint32_t x = p.local("x", 8);
             uint32_t a = p.load(x, ZRV_IR_TYPE_F64);
             p.emit(ZRV_IR_OP_ICMP_LT, ZRV_IR_TYPE_I1, true, {{a, ZRV_IR_TYPE_F64}, {p.constant(0), ZRV_IR_TYPE_I32}});
         },
         // a < 0 as 0 above a: false for a NaN, as the jump is taken when "below or equal" or unordered
         "fld 64:[ebp-16]; fldz; fucomip st0,st1; fstp st0; mov eax,0; jbe __ziva32_fcmp_done_1_0_0; mov eax,1; "
         "label __ziva32_fcmp_done_1_0_0; mov [ebp-20],eax"},
        {"equality also tests the parity of an unordered result",
         [](program& p) {
             uint32_t x = p.local("x", 8);
             uint32_t a = p.load(x, ZRV_IR_TYPE_F64);
             // NaN compares unordered and sets the parity flag, so jp leaves 0 where jne alone
             // would give 1.
             p.emit(ZRV_IR_OP_ICMP_EQ, ZRV_IR_TYPE_I1, true, {{a, ZRV_IR_TYPE_F64}, {a, ZRV_IR_TYPE_F64}});
         },
         "fucomip st0,st1; fstp st0; mov eax,0; jne __ziva32_fcmp_done_1_0_0; jp __ziva32_fcmp_done_1_0_0; mov eax,1; "
         "label __ziva32_fcmp_done_1_0_0"},
        {"to an integer through the runtime's rounding",
         [](program& p) {
             uint32_t x = p.local("x", 8);
             uint32_t a = p.load(x, ZRV_IR_TYPE_F64);
             p.emit(ZRV_IR_OP_TRUNC, ZRV_IR_TYPE_I32, true, {{a, ZRV_IR_TYPE_F64}});
         },
         "sub esp,12; fld 64:[ebp-16]; fstp 80:[esp]; call __ziva32_real_to_i32; add esp,12; mov [ebp-20],eax"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        program p;
        p.function("F", ZRV_IR_TYPE_VOID);
        r.build(p);
        ASSERT_EQ(select_status(p), ZRV_STATUS_OK) << p.failure();
        const auto* function = zrv_cg_test::find_function(p.machine, "F");
        ASSERT_NE(function, nullptr);
        std::string code = zrv_cg_test::render_block(*zrv_buffer_at<zrv_machine_block>(&function->blocks, 0), function->id);
        // A substring match, because the loads and the slot setup come before the sequence under
        // test.
        EXPECT_NE(code.find(r.expected), std::string::npos) << code;
    }
}

// The debug check of the x87 stack: selected floating code passes it; a value left on the
// stack at a call or at the end of a block is a fault it names.
TEST(Select, TheX87StackIsEmptyAtCallsAndBlockEnds) {
    program p;
    p.function("F", ZRV_IR_TYPE_VOID);
    uint32_t x = p.local("x", 8);
    uint32_t a = p.load(x, ZRV_IR_TYPE_F64);
    uint32_t sum = p.emit(ZRV_IR_OP_ADD, ZRV_IR_TYPE_F64, true, {{a, ZRV_IR_TYPE_F64}, {a, ZRV_IR_TYPE_F64}});
    // a+a is passed to print_real together with 16, and an F80 result of real_rnd is kept, so the
    // check sees floating values reach both a call and a slot.
    p.emit(ZRV_IR_OP_CALL, ZRV_IR_TYPE_VOID, false, {{sum, ZRV_IR_TYPE_F64}, {p.constant(16), ZRV_IR_TYPE_I32}},
           "__ziva32_print_real");
    p.emit(ZRV_IR_OP_CALL, ZRV_IR_TYPE_F80, true, {}, "__ziva32_real_rnd");
    ASSERT_EQ(select_status(p), ZRV_STATUS_OK) << p.failure();
    EXPECT_EQ(zrv_cg_check_x87_stack(&p.codegen), ZRV_STATUS_OK) << p.failure();
    auto* function = zrv_buffer_at<zrv_machine_function>(&p.machine.functions, 0);
    auto* block = zrv_buffer_at<zrv_machine_block>(&function->blocks, 0);
    const char* faults[] = {"ends with", "across a call"};
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        zrv_machine_instr load = zrv_cg_make_instr0(ZRV_MOP_FLDZ);
        // FLDZ pushes one value that nothing pops, which sets up the fault for this iteration.
        ASSERT_EQ(zrv_cg_append_instr(block, &load), ZRV_STATUS_OK);
        if (std::string(fault) == "across a call") {
            zrv_machine_operand callee{};
            ASSERT_EQ(zrv_cg_op_symbol_copy(zrv_sv("__ziva32_print_crlf"), 32, &callee), ZRV_STATUS_OK);
            zrv_machine_instr call = zrv_cg_make_instr1(ZRV_MOP_CALL, callee);
            ASSERT_EQ(zrv_cg_append_instr(block, &call), ZRV_STATUS_OK);
        }
        // Clears the earlier message so the search below sees only this check's text.
        p.codegen.failure.length = 0;
        EXPECT_EQ(zrv_cg_check_x87_stack(&p.codegen), ZRV_STATUS_CODEGEN_ERROR);
        EXPECT_NE(p.failure().find(fault), std::string::npos) << p.failure();
        zrv_machine_instr pop = zrv_cg_make_instr1(ZRV_MOP_FSTP, zrv_cg_op_reg(ZRV_REG_ST0, 0));
        // Popping the pushed value balances the stack again, so the next iteration finds only its
        // own fault.
        ASSERT_EQ(zrv_cg_append_instr(block, &pop), ZRV_STATUS_OK);
    }
}

TEST(Select, StringLiteralsBecomeOneReadOnlyObjectEach) {
    program p;
    p.function("F", ZRV_IR_TYPE_VOID);
    uint32_t a = 0, b = 0;
    ASSERT_EQ(zrv_ir_emit_string_const(&p.builder, zrv_sv("hi"), &a), ZRV_STATUS_OK);
    p.call("__ziva32_print_str", {ptr(a)});
    // A second const naming the same literal.
    zrv_ir_instruction copy = *zrv_buffer_at<zrv_ir_instruction>(
        &zrv_buffer_at<zrv_ir_block>(&zrv_buffer_at<zrv_ir_function>(&p.module.functions, 0)->blocks, 0)->instructions, 0);
    // Reuses the immediate of the first instruction, the "hi" constant, so both constants name one
    // literal.
    b = p.emit(ZRV_IR_OP_CONST, ZRV_IR_TYPE_PTR, true, {}, "@.str.0", copy.immediate);
    p.call("__ziva32_print_str", {ptr(b)});
    ASSERT_EQ(zrv_ir_register_global(&p.builder, zrv_sv("g"), 4, nullptr), ZRV_STATUS_OK);
    ASSERT_EQ(p.generate(), ZRV_STATUS_OK) << p.failure();
    // Two objects, not three: the literal shared by both constants is emitted once, followed by
    // the global g.
    ASSERT_EQ(p.machine.data_objects.count, 2u);
    const auto* literal = zrv_buffer_at<zrv_data_object>(&p.machine.data_objects, 0);
    EXPECT_EQ(zrv_test::text(literal->name), "@.str.0");
    EXPECT_EQ(literal->section, ZRV_DATA_RDATA);
    // The stored bytes include the terminating NUL: "hi" becomes 3 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(literal->bytes.data), literal->bytes.size), std::string("hi\0", 3));
    EXPECT_EQ(zrv_test::text(zrv_buffer_at<zrv_data_object>(&p.machine.data_objects, 1)->name), "g");
}

}  // namespace
