// The driver's back half on an IR module built by hand: code generation, encoding, then the
// object (-c) or the linked image and map; a failing stage names what failed and leaves no file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/test_support.h"
#include "driver/backend_step.h"
#include "driver/compiler.h"
#include "ir/ir_builder.h"
#include "ir/ir_opcodes.h"

namespace {

using zrv_test::quote;

// Runs with the repository as working directory, where the runtime object is searched first.
struct in_source_directory {
    // The working directory at construction, which the destructor returns to so that later tests
    // start where they began.
    std::string previous;
    in_source_directory() {
        char buffer[4096];
        // If getcwd fails, "." is stored, and restoring to it leaves the directory unchanged.
        previous = getcwd(buffer, sizeof buffer) ? buffer : ".";
        // A failed chdir is recorded but does not stop the test, since gtest's fatal assertions
        // cannot be used in a constructor.
        EXPECT_EQ(chdir(ZIVA32_SOURCE_DIR), 0);
    }
    ~in_source_directory() { EXPECT_EQ(chdir(previous.c_str()), 0); }
};

// One back-end build: a temporary directory, the options, a compiler context and an IR builder.
// The constructor sets them up in order (options, context, IR module, fixed types, builder), and
// the destructor releases them in the reverse order. options.output_path and map_path are views
// into `output` and `map`, so those strings must not be reassigned while the run is in use.
struct backend_run {
    zrv_test::temp_dir dir;
    std::string output;
    std::string map;
    zrv_build_options options{};
    std::unique_ptr<zrv_compiler> context = std::make_unique<zrv_compiler>();
    zrv_ir_builder builder{};

    backend_run(uint32_t mode, const char* output_name) {
        output = dir.file(output_name);
        map = dir.file("prog.map");
        zrv_build_options_init_defaults(&options);
        options.emit_mode = mode;
        options.output_path = zrv_sv(output.c_str());
        // Every mode but object mode asks for a map, so -c runs expect no map file.
        options.emit_map = mode != ZRV_EMIT_OBJ;
        options.map_path = zrv_sv(map.c_str());
        EXPECT_EQ(zrv_compiler_init(context.get(), &options), ZRV_STATUS_OK);
        // The IR module inside the context is filled directly by the builder, with no parsing, and
        // its fixed types are added before the builder is attached.
        EXPECT_EQ(zrv_ir_module_init(&context->ir), ZRV_STATUS_OK);
        EXPECT_EQ(zrv_ir_module_add_fixed_types(&context->ir), ZRV_STATUS_OK);
        EXPECT_EQ(zrv_ir_builder_init(&builder, nullptr, &context->ir), ZRV_STATUS_OK);
    }
    ~backend_run() {
        zrv_ir_builder_release(&builder);
        zrv_ir_module_release(&context->ir);
        zrv_compiler_release(context.get());
        zrv_build_options_release(&options);
    }

    // Wraps zrv_ir_emit. The symbol and the immediate travel together as the extra operand. The
    // returned value id stays 0 unless zrv_ir_emit writes one, so callers only use it when
    // has_result is true.
    uint32_t emit(uint32_t opcode, uint32_t type, bool has_result, std::initializer_list<zrv_ir_operand> operands = {},
                  const char* symbol = "", int64_t immediate = 0) {
        uint32_t result = 0;
        EXPECT_EQ(zrv_ir_emit(&builder, opcode, type, has_result, operands, {zrv_sv(symbol), immediate}, &result),
                  ZRV_STATUS_OK);
        return result;
    }
    // ZRMAIN: calls `callee` (a runtime entry or procedure) with 42, then returns 3.
    void entry_calling(const char* callee) {
        zrv_ir_function* function = nullptr;
        ASSERT_EQ(zrv_ir_add_function(&builder, zrv_sv("ZRMAIN"), ZRV_IR_TYPE_I32, 0, &function), ZRV_STATUS_OK);
        uint32_t value = emit(ZRV_IR_OP_CONST, ZRV_IR_TYPE_I32, true, {}, "", 42);
        emit(ZRV_IR_OP_CALL, ZRV_IR_TYPE_VOID, false, {{value, ZRV_IR_TYPE_I32}}, callee);
        // With this line end after the 42, DefaultModeLinksTheImageAndMapThatRun expects exactly
        // "42\r\n" on stdout.
        emit(ZRV_IR_OP_CALL, ZRV_IR_TYPE_VOID, false, {}, "__ziva32_print_crlf");
        uint32_t result = emit(ZRV_IR_OP_CONST, ZRV_IR_TYPE_I32, true, {}, "", 3);
        emit(ZRV_IR_OP_RET, ZRV_IR_TYPE_I32, false, {{result, ZRV_IR_TYPE_I32}});
        zrv_ir_end_function(&builder);
    }
    // The working directory changes only for the length of the build; the guard restores it once
    // zrv_compiler_build_outputs returns.
    zrv_status run() {
        in_source_directory here;
        return zrv_compiler_build_outputs(context.get());
    }
    // Joins the driver's recorded messages one per line, used as the failure text of the
    // assertions.
    std::string messages() const {
        std::string text;
        for (size_t i = 0; i < context->messages.count; ++i)
            text += zrv_test::text(*zrv_buffer_at<zrv_owned_string>(&context->messages, i)) + "\n";
        return text;
    }
};

// The linked image is run in its own directory through the repository's wine script. ZRMAIN's
// return value of 3 becomes the process exit code.
TEST(BackendStep, DefaultModeLinksTheImageAndMapThatRun) {
    backend_run b(ZRV_EMIT_EXE, "prog.exe");
    b.entry_calling("__ziva32_print_i32");
    ASSERT_EQ(b.run(), ZRV_STATUS_OK) << b.messages();
    ASSERT_TRUE(zrv_test::file_exists(b.output));
    EXPECT_NE(zrv_test::read_file(b.map).find("ZRMAIN"), std::string::npos);
    zrv_test::command_result ran =
        zrv_test::run("cd " + quote(b.dir.path()) + " && " + quote(std::string(ZIVA32_SOURCE_DIR) + "/scripts/wine-run.sh") +
                      " prog.exe");
    EXPECT_EQ(ran.out, "42\r\n");
    EXPECT_EQ(ran.exit_code, 3);
}

// The tools of the platform read what we write: the object and the image disassemble.
TEST(BackendStep, ObjectModeWritesAnObjectOnlyAndBothDisassemble) {
    // The test is skipped, not failed, on machines without llvm-objdump.
    if (!zrv_test::tool_available("llvm-objdump"))
        GTEST_SKIP() << "llvm-objdump is not installed";
    backend_run object(ZRV_EMIT_OBJ, "prog.obj");
    object.entry_calling("__ziva32_print_i32");
    ASSERT_EQ(object.run(), ZRV_STATUS_OK) << object.messages();
    EXPECT_FALSE(zrv_test::file_exists(object.dir.file("prog.exe")));
    zrv_test::command_result listed = zrv_test::run("llvm-objdump -d " + quote(object.output));
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    // The object lists the entry symbol with a leading underscore, and the body contains a 32-bit
    // call.
    EXPECT_NE(listed.out.find("<_ZRMAIN>:"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("calll"), std::string::npos) << listed.out;

    backend_run image(ZRV_EMIT_EXE, "prog.exe");
    image.entry_calling("__ziva32_print_i32");
    ASSERT_EQ(image.run(), ZRV_STATUS_OK) << image.messages();
    listed = zrv_test::run("llvm-objdump -d " + quote(image.output));
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    // The image disassembles with nothing on stderr, and its code contains a push of %ebp.
    EXPECT_EQ(listed.err, "");
    EXPECT_NE(listed.out.find("pushl\t%ebp"), std::string::npos) << listed.out;
}

// An empty `message` matches any message list, because find("") returns 0. That row then checks
// only the status, the error count and the files left behind.
struct failure_case {
    const char* name;
    uint32_t mode;
    const char* callee;
    zrv_status status;
    const char* message;  // a driver message that must be recorded
};

TEST(BackendStep, AFailingStageSaysWhatFailedAndLeavesNoOutput) {
    // A runtime name the runtime does not define fails at code generation, in both linked and
    // object mode. "Missing" gets through code generation and fails only at the link.
    const failure_case cases[] = {
        {"code generation names the procedure and the reason", ZRV_EMIT_EXE, "__ziva32_no_such_entry",
         ZRV_STATUS_CODEGEN_ERROR,
         "code generation failed in procedure 'ZRMAIN': the runtime does not define __ziva32_no_such_entry"},
        {"code generation in object mode", ZRV_EMIT_OBJ, "__ziva32_no_such_entry", ZRV_STATUS_CODEGEN_ERROR,
         "code generation failed in procedure 'ZRMAIN'"},
        {"an unresolved procedure fails the link", ZRV_EMIT_EXE, "Missing", ZRV_STATUS_LINK_ERROR, ""},
    };
    for (const failure_case& row : cases) {
        SCOPED_TRACE(row.name);
        backend_run b(row.mode, row.mode == ZRV_EMIT_OBJ ? "prog.obj" : "prog.exe");
        // Products of an earlier run must not survive as if this run had made them.
        zrv_test::write_file(b.output, "old");
        // A stale map is planted only where a map would be written; in object mode the map path
        // never exists.
        if (row.mode != ZRV_EMIT_OBJ)
            zrv_test::write_file(b.map, "old");
        b.entry_calling(row.callee);
        EXPECT_EQ(b.run(), row.status);
        EXPECT_NE(b.messages().find(row.message), std::string::npos) << b.messages();
        // Each failure must also be recorded as an error diagnostic, not only returned as a
        // status.
        EXPECT_NE(b.context->diag.error_count, 0u);
        EXPECT_FALSE(zrv_test::file_exists(b.output));
        EXPECT_FALSE(zrv_test::file_exists(b.map));
    }
}

}  // namespace
