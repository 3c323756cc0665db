/*
 * Tests the encode step on its own, using a context whose only set-up part is an empty machine
 * module. In executable mode the encoded object stays in memory, while object mode writes it to
 * the output path. A second case points the output at a directory and checks that exactly one
 * driver diagnostic names that path.
 */
#include <gtest/gtest.h>

#include <memory>

#include "asm/object_file.h"
#include "codegen/machine.h"
#include "common/test_support.h"
#include "driver/compiler.h"
#include "driver/encode_step.h"
#include "support/diagnostics.h"

namespace {

// The context is never passed to zrv_compiler_init. Only the machine module and the two option
// fields are set, so the object and the machine module are released by hand at the end.
TEST(encode_step, ObjectModeWritesTheContextsObjectToTheOutputPath) {
    zrv_test::temp_dir dir;
    auto compiler = std::make_unique<zrv_compiler>();
    ASSERT_EQ(zrv_cg_init_machine_module(&compiler->machine), ZRV_STATUS_OK);
    std::string path = dir.file("prog.obj");
    compiler->options.output_path = zrv_sv(path.c_str());
    compiler->options.emit_mode = ZRV_EMIT_EXE;
    ASSERT_EQ(zrv_compiler_encode_object(compiler.get()), ZRV_STATUS_OK);
    EXPECT_FALSE(zrv_test::file_exists(path));  // the linker takes the object in memory
    compiler->options.emit_mode = ZRV_EMIT_OBJ;
    ASSERT_EQ(zrv_compiler_encode_object(compiler.get()), ZRV_STATUS_OK);
    // The empty machine module encodes to a 24-byte object.
    EXPECT_EQ(zrv_test::read_file(path).size(), 24u);
    zrv_object_file_release(&compiler->object);
    zrv_cg_clear_machine_module(&compiler->machine);
}

TEST(encode_step, AnObjectThatCannotBeWrittenNamesItsPath) {
    zrv_test::temp_dir dir;
    zrv_build_options options{};
    zrv_build_options_init_defaults(&options);
    auto compiler = std::make_unique<zrv_compiler>();
    ASSERT_EQ(zrv_compiler_init(compiler.get(), &options), ZRV_STATUS_OK);
    // The guard releases the context and options even when an ASSERT returns early.
    auto cleanup = zrv_scope_guard([&] {
        zrv_compiler_release(compiler.get());
        zrv_build_options_release(&options);
    });
    ASSERT_EQ(zrv_cg_init_machine_module(&compiler->machine), ZRV_STATUS_OK);
    std::string path = dir.path();  // a directory cannot be opened as a file
    compiler->options.output_path = zrv_sv(path.c_str());
    compiler->options.emit_mode = ZRV_EMIT_OBJ;
    zrv_status status = zrv_compiler_encode_object(compiler.get());
    EXPECT_NE(status, ZRV_STATUS_OK);
    // The write failure produces exactly one record, in the driver category and at error severity,
    // that names the path and the reason.
    ASSERT_EQ(compiler->diag.records.count, 1u);
    const zrv_diagnostic* record = zrv_buffer_at<zrv_diagnostic>(&compiler->diag.records, 0);
    EXPECT_EQ(record->category, ZRV_DIAG_DRIVER);
    EXPECT_EQ(record->severity, ZRV_DIAG_ERROR);
    EXPECT_EQ(zrv_test::text(record->message), "cannot write object file '" + path + "': input/output error");
}

}  // namespace
