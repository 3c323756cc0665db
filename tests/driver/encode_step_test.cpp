#include <gtest/gtest.h>

#include <memory>

#include "asm/object_file.h"
#include "codegen/machine.h"
#include "common/test_support.h"
#include "driver/compiler.h"
#include "driver/encode_step.h"

namespace {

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
    EXPECT_EQ(zrv_test::read_file(path).size(), 24u);
    zrv_object_file_release(&compiler->object);
    zrv_cg_clear_machine_module(&compiler->machine);
}

}  // namespace
