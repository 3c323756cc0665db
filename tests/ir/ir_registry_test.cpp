// The runtime symbol registry, the pass registry and the runtime entry table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/pipeline.h"
#include "ir/rtlib.h"
#include "ir/runtime_table.h"
#include "ir_test_support.h"

namespace {

using zrv_ir_test::view_text;

// After the intrinsics are registered the table holds 16 symbols, so index 15 (checked below) is
// the last one added. Lookups match names regardless of case, so "exitprocess" finds the row
// stored as "ExitProcess". Unknown names, empty names and a null runtime all give nullptr.
TEST(RuntimeRegistry, LooksUpIntrinsicsIgnoringCase) {
    zrv_runtime runtime{};
    ASSERT_EQ(zrv_runtime_init(&runtime, nullptr), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_runtime_register_intrinsics(&runtime), ZRV_STATUS_OK);
    ASSERT_EQ(runtime.symbols.count, 16u);
    const zrv_runtime_symbol* exit = zrv_runtime_get_symbol(&runtime, zrv_sv("exitprocess"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(view_text(exit->name), "ExitProcess");
    EXPECT_EQ(view_text(exit->link_name), "ExitProcess");
    EXPECT_EQ(view_text(exit->library), "kernel32");
    EXPECT_EQ(exit->kind, static_cast<uint32_t>(ZRV_RUNTIME_SYMBOL_IMPORT));
    // The convention is compared as a bare number here; the import and the support symbol below
    // are expected to carry different values.
    EXPECT_EQ(exit->convention, 1u);
    EXPECT_EQ(exit->argument_count, 1u);
    const zrv_runtime_symbol* div = zrv_runtime_get_symbol(&runtime, zrv_sv("__DIV64"));
    ASSERT_NE(div, nullptr);
    EXPECT_EQ(div->kind, static_cast<uint32_t>(ZRV_RUNTIME_SYMBOL_SUPPORT));
    EXPECT_EQ(div->convention, 2u);
    // A support symbol has no library, so its library view has length 0.
    EXPECT_EQ(div->library.length, 0u);
    const zrv_runtime_symbol* box = zrv_runtime_get_symbol(&runtime, zrv_sv("MessageBoxA"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(view_text(box->library), "user32");
    EXPECT_EQ(box->argument_count, 4u);
    EXPECT_EQ(view_text(zrv_buffer_at<zrv_runtime_symbol>(&runtime.symbols, 15)->name), "lstrcatA");
    EXPECT_EQ(zrv_runtime_get_symbol(&runtime, zrv_sv("")), nullptr);
    EXPECT_EQ(zrv_runtime_get_symbol(&runtime, zrv_sv("Sleep")), nullptr);
    EXPECT_EQ(zrv_runtime_get_symbol(nullptr, zrv_sv("ExitProcess")), nullptr);
    zrv_runtime_release(&runtime);
    // Once released, the runtime holds no symbols, so a name that was found before is no longer
    // found.
    EXPECT_EQ(zrv_runtime_get_symbol(&runtime, zrv_sv("ExitProcess")), nullptr);
    EXPECT_EQ(zrv_runtime_init(nullptr, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_runtime_register_intrinsics(nullptr), ZRV_STATUS_INVALID_ARGUMENT);
}

// Registration does not deduplicate, so a second call appends another 16 rows and leaves 32.
// Lookup returns the earlier row: "lstrlenA" sits at index 13 and its copy at 13 + 16 = 29, and
// the pointer must equal the one at index 13.
TEST(RuntimeRegistry, RegisteringTwiceKeepsTheFirstOfEachPair) {
    zrv_runtime runtime{};
    ASSERT_EQ(zrv_runtime_init(&runtime, nullptr), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_runtime_register_intrinsics(&runtime), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_runtime_register_intrinsics(&runtime), ZRV_STATUS_OK);
    EXPECT_EQ(runtime.symbols.count, 32u);
    EXPECT_EQ(zrv_runtime_get_symbol(&runtime, zrv_sv("lstrlenA")),
              zrv_buffer_at<zrv_runtime_symbol>(&runtime.symbols, 13));
    zrv_runtime_release(&runtime);
}

// Collects the pass names in registration order, so the comparison with the expected list also
// checks the order of the passes.
std::vector<std::string> pass_names(const zrv_opt_pipeline& pipeline) {
    std::vector<std::string> names;
    for (size_t i = 0; i < pipeline.passes.count; ++i)
        names.push_back(view_text(zrv_buffer_at<zrv_opt_pass>(&pipeline.passes, i)->name));
    return names;
}

// The pipeline's level depends only on whether an options pointer is given, not on what the
// options contain. Default-initialized options are enough to get the two extra passes.
TEST(OptPipeline, LevelFollowsWhetherOptionsWereGiven) {
    struct row {
        const char* name;
        bool with_options;
        std::vector<std::string> passes;
    };
    const row rows[] = {
        {"without options", false, {"const-fold", "dead-code"}},
        {"with options", true, {"const-fold", "dead-code", "cfg-simplify", "copy-prop"}},
    };
    zrv_build_options options{};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        zrv_opt_pipeline pipeline{};
        // A null options pointer gives the two-pass list; any non-null pointer gives four passes.
        ASSERT_EQ(zrv_opt_pipeline_init(&pipeline, r.with_options ? &options : nullptr), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_opt_register_default_passes(&pipeline), ZRV_STATUS_OK);
        EXPECT_EQ(pass_names(pipeline), r.passes);
        if (r.with_options) {
            // Pass ids are not their positions: the fourth pass has id 5.
            EXPECT_EQ(zrv_buffer_at<zrv_opt_pass>(&pipeline.passes, 3)->id, 5u);  // id 4 is not used
        }
        zrv_opt_pipeline_release(&pipeline);
    }
    EXPECT_EQ(zrv_opt_pipeline_init(nullptr, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_opt_register_default_passes(nullptr), ZRV_STATUS_INVALID_ARGUMENT);
}

// Running the default passes on a function that only returns a constant is checked by comparing
// the module dump before and after the run, which must be the same text.
TEST(OptPipeline, RunningLeavesTheModuleUnchanged) {
    zrv_ir_test::module_fixture f;
    f.function("F");
    f.ret(f.constant(42));
    std::string before = f.dump();
    zrv_build_options options{};
    zrv_opt_pipeline pipeline{};
    ASSERT_EQ(zrv_opt_pipeline_init(&pipeline, &options), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_opt_register_default_passes(&pipeline), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_opt_run_pipeline(&pipeline, &f.module), ZRV_STATUS_OK);
    EXPECT_EQ(f.dump(), before);
    // Either a null module or a null pipeline is rejected before any pass runs.
    EXPECT_EQ(zrv_opt_run_pipeline(&pipeline, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_opt_run_pipeline(nullptr, &f.module), ZRV_STATUS_INVALID_ARGUMENT);
    zrv_opt_pipeline_release(&pipeline);
}

// Runtime entries are looked up by exact, case-sensitive name. An upper-cased name, a shortened
// prefix and an empty name all miss.
TEST(RuntimeEntryTable, FindsEntriesByExactName) {
    const zrv_rt_entry* redim = zrv_runtime_entry_find(zrv_sv("__ziva32_redim"));
    ASSERT_NE(redim, nullptr);
    EXPECT_EQ(redim->result, ZRV_RT_ADDR);
    // The count is asserted first because params[4] is read only after it is known that five
    // parameters exist.
    ASSERT_EQ(redim->param_count, 5u);
    EXPECT_EQ(redim->params[0], ZRV_RT_ADDR);
    EXPECT_EQ(redim->params[4], ZRV_RT_INT);
    EXPECT_EQ(redim->convention, static_cast<uint32_t>(ZRV_IR_CALLCONV_CDECL));
    const zrv_rt_entry* on_error = zrv_runtime_entry_find(zrv_sv("__ziva32_on_error"));
    ASSERT_NE(on_error, nullptr);
    EXPECT_EQ(on_error->params[0], ZRV_RT_CODE);
    EXPECT_EQ(zrv_runtime_entry_find(zrv_sv("__ZIVA32_REDIM")), nullptr);
    EXPECT_EQ(zrv_runtime_entry_find(zrv_sv("__ziva32_redi")), nullptr);
    EXPECT_EQ(zrv_runtime_entry_find(zrv_sv("")), nullptr);
    // Names are unique: a lookup always finds the one row of that name.
    for (const zrv_rt_entry& entry : zrv_runtime_entries)
        EXPECT_EQ(zrv_runtime_entry_find(zrv_sv(entry.name)), &entry) << entry.name;
}

}  // namespace
