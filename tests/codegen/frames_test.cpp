// Frames and module shape: prologues, stack probes, exit blocks and how each procedure returns.
#include "codegen/codegen_test_support.h"

namespace {

using zrv_cg_test::i32;
using zrv_cg_test::program;

// Renders the function's first block, which holds the prologue; the function's id is passed so
// numbered labels such as the probe loop's get the names the code generator gives them.
std::string first_block(const zrv_machine_function& function) {
    return zrv_cg_test::render_block(*zrv_buffer_at<zrv_machine_block>(&function.blocks, 0), function.id);
}
// Renders the last block, which the exit-block test shows is the function's exit block, so it
// holds the epilogue and the return.
std::string last_block(const zrv_machine_function& function) {
    return zrv_cg_test::render_block(*zrv_buffer_at<zrv_machine_block>(&function.blocks, function.blocks.count - 1), function.id);
}

// One row per frame shape: the local area size and the stack alignment option go in, and the
// rendered first block is expected out.
struct frame_case {
    int64_t local_bytes;  // one alloca of this size; 0 for none
    uint32_t stack_alignment;
    const char* prologue;
};

// The rows trace the frame size. 10 bytes at alignment 4 round up to 12, 20 at alignment 16 round
// to 32, and alignment 0 leaves 20 as it is. From 4093 bytes on, a loop with EAX as the page
// counter subtracts and touches 4096 bytes per pass: 8192 is two passes, 10000 is two passes plus
// sub esp,1808 for the rest (10000 - 8192), and 4093 takes one pass with no remainder.
TEST(Frames, PrologueSizesAndProbes) {
    const frame_case cases[] = {
        {0, 4, "push ebp; mov ebp,esp"},
        {10, 4, "push ebp; mov ebp,esp; sub esp,12"},
        {20, 16, "push ebp; mov ebp,esp; sub esp,32"},
        {20, 0, "push ebp; mov ebp,esp; sub esp,20"},
        {4092, 1, "push ebp; mov ebp,esp; sub esp,4092"},
        {4093, 1, "push ebp; mov ebp,esp; mov eax,1; label __ziva32_probe_1_0_0; sub esp,4096; test [esp],eax; "
                  "sub eax,1; jne __ziva32_probe_1_0_0"},
        // A page or more is touched one page at a time before it is used.
        {8192, 4, "push ebp; mov ebp,esp; mov eax,2; label __ziva32_probe_1_0_0; sub esp,4096; test [esp],eax; "
                  "sub eax,1; jne __ziva32_probe_1_0_0"},
        {10000, 4, "push ebp; mov ebp,esp; mov eax,2; label __ziva32_probe_1_0_0; sub esp,4096; test [esp],eax; "
                   "sub eax,1; jne __ziva32_probe_1_0_0; sub esp,1808"},
    };
    for (const frame_case& row : cases) {
        // Each row builds a fresh program, so ids restart and every probe label reads
        // __ziva32_probe_1_0_0: function 1, first temporary label.
        SCOPED_TRACE(row.local_bytes);
        program p;
        p.options.stack_alignment = row.stack_alignment;
        p.function("F", ZRV_IR_TYPE_VOID);
        // A size of 0 adds no alloca, which gives the bare push/mov prologue with no sub.
        if (row.local_bytes != 0)
            p.local("area", row.local_bytes);
        ASSERT_EQ(p.generate(), ZRV_STATUS_OK) << p.failure();
        const auto* function = zrv_cg_test::find_function(p.machine, "F");
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(first_block(*function), row.prologue);
    }
}

// One row per way of returning: emit mode, calling convention and parameter count decide the exit
// block.
struct exit_case {
    const char* name;
    const char* function;
    uint32_t return_type;
    uint32_t callconv;
    uint32_t params;
    uint32_t emit_mode;
    const char* exit;
};

// stdcall's ret 12 is 3 parameters of 4 bytes each. The lowercase "zrmain" still counts as the
// entry, so the entry name is matched without regard to case. The entry's result in EAX is pushed
// as the exit code, while a SUB pushes 0.
TEST(Frames, HowEachProcedureReturns) {
    const exit_case cases[] = {
        {"plain procedure", "F", ZRV_IR_TYPE_I32, ZRV_IR_CALLCONV_DEFAULT, 2, ZRV_EMIT_EXE,
         "mov esp,ebp; pop ebp; ret"},
        {"stdcall removes its arguments", "F", ZRV_IR_TYPE_I32, ZRV_IR_CALLCONV_STDCALL, 3, ZRV_EMIT_EXE,
         "mov esp,ebp; pop ebp; ret 12"},
        {"entry FUNCTION ends the process with its result", "zrmain", ZRV_IR_TYPE_I32, ZRV_IR_CALLCONV_DEFAULT, 0,
         ZRV_EMIT_EXE, "mov esp,ebp; pop ebp; push eax; call __ziva32_exit"},
        {"entry SUB ends the process with 0", "ZRMAIN", ZRV_IR_TYPE_VOID, ZRV_IR_CALLCONV_DEFAULT, 0, ZRV_EMIT_EXE,
         "mov esp,ebp; pop ebp; push 0; call __ziva32_exit"},
        {"a DLL's entry procedure returns to its caller", "ZRMAIN", ZRV_IR_TYPE_VOID, ZRV_IR_CALLCONV_DEFAULT, 0,
         ZRV_EMIT_DLL, "mov esp,ebp; pop ebp; ret"},
    };
    for (const exit_case& row : cases) {
        SCOPED_TRACE(row.name);
        program p;
        p.options.emit_mode = row.emit_mode;
        zrv_ir_function* f = p.function(row.function, row.return_type, row.params);
        f->callconv = row.callconv;
        p.ret(0);
        ASSERT_EQ(p.generate(), ZRV_STATUS_OK) << p.failure();
        // Only one procedure is built, so it is the module's first machine function.
        const auto* function = zrv_buffer_at<zrv_machine_function>(&p.machine.functions, 0);
        EXPECT_EQ(last_block(*function), row.exit);
    }
}

// The entry procedure is emitted under the entry name of the options, and calls to it follow.
// WINMAIN is the entry procedure of a program without one of the entry name.
TEST(Frames, EntryProcedureTakesTheEntryName) {
    for (const char* entry : {"zrMain", "WinMain"}) {
        SCOPED_TRACE(entry);
        // A fresh program per name; zrMain differs from the entry name only in case.
        program p;
        p.function(entry, ZRV_IR_TYPE_VOID);
        p.ret(0);
        zrv_ir_end_function(&p.builder);
        p.function("Other", ZRV_IR_TYPE_VOID);
        p.call(entry, {});
        p.ret(0);
        ASSERT_EQ(p.generate(), ZRV_STATUS_OK) << p.failure();
        // Looked up under ZRMAIN rather than the name written, since the entry is emitted under
        // the options' entry name.
        const auto* main = zrv_cg_test::find_function(p.machine, "ZRMAIN");
        ASSERT_NE(main, nullptr);
        // A call to __ziva32_exit shows this function got the entry's epilogue rather than a plain
        // ret.
        EXPECT_NE(zrv_cg_test::render_function(*main).find("call __ziva32_exit"), std::string::npos);
        const auto* other = zrv_cg_test::find_function(p.machine, "Other");
        ASSERT_NE(other, nullptr);
        // The call written to zrMain or WinMain is emitted against ZRMAIN.
        EXPECT_NE(zrv_cg_test::render_function(*other).find("call ZRMAIN"), std::string::npos);
    }
}

// Three machine functions result: the external Beep with no blocks, then A with two blocks and B
// with one.
TEST(Frames, ExitBlocksFollowTheHighestBlockIdAndExternalsStayEmpty) {
    program p;
    zrv_ir_function* declared = p.function("Beep", ZRV_IR_TYPE_I32, 2);
    declared->external = 1;
    declared->library = zrv_sv("KERNEL32.DLL");
    zrv_ir_end_function(&p.builder);
    p.function("A", ZRV_IR_TYPE_VOID);
    p.block("more");
    p.ret(0);
    zrv_ir_end_function(&p.builder);
    p.function("B", ZRV_IR_TYPE_VOID);
    p.call("Beep", {i32(p.constant(440)), i32(p.constant(10))});
    p.ret(0);
    // This is the highest IR block id in the module, taken before generation. Exit blocks are
    // numbered after it, one per defined function in order, so A's exit gets highest + 1 and B's
    // gets highest + 2.
    uint32_t highest = p.module.next_block_id - 1;
    ASSERT_EQ(p.generate(), ZRV_STATUS_OK) << p.failure();
    ASSERT_EQ(p.machine.functions.count, 3u);
    const auto* external = zrv_buffer_at<zrv_machine_function>(&p.machine.functions, 0);
    EXPECT_EQ(external->blocks.count, 0u);
    // The import name is built from the library's lowercased name without its .DLL extension,
    // followed by the procedure name.
    EXPECT_EQ(zrv_test::text(external->name), "__imp__kernel32:Beep");
    for (size_t i = 1; i < 3; ++i) {
        const auto* function = zrv_buffer_at<zrv_machine_function>(&p.machine.functions, i);
        const auto* exit = zrv_buffer_at<zrv_machine_block>(&function->blocks, function->blocks.count - 1);
        EXPECT_EQ(exit->id, highest + i);
        // Exit labels carry the function id alone, not the block id.
        EXPECT_EQ(zrv_cg_test::render_operand(exit->label, function->id), "__ziva32_exit_" + std::to_string(function->id));
    }
    // A DECLAREd procedure is stdcall unless CDECL is written: the callee removes the arguments.
    const auto* b = zrv_cg_test::find_function(p.machine, "B");
    // The arguments are pushed last first, 10 before 440, and the call is followed directly by the
    // jump, with no add esp to remove them.
    EXPECT_NE(zrv_cg_test::render_function(*b).find("push 10\n  push 440\n  call __imp__kernel32:Beep\n  jmp"),
              std::string::npos)
        << zrv_cg_test::render_function(*b);
}

}  // namespace
