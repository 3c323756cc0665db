/*
 * Builds the optimisation pipeline. Init stores the options and sets level 1 with options or 0
 * without. Registration appends each default pass whose min_level is at most that level. Running
 * calls each registered pass's run function in order and skips passes that have none. Release
 * frees the pass buffer and zeroes the pipeline.
 */
#include "ir/pipeline.h"

namespace {

struct pass_row {
    uint32_t id;
    const char* name;
    uint32_t min_level;
};

// Id 4 is not used.
constexpr pass_row kDefaultPasses[] = {
    {1, "const-fold", 0},     {2, "dead-code", 0}, {3, "cfg-simplify", 1},
    {5, "copy-prop", 1},      {6, "strength-reduce", 2}, {7, "peephole", 2},
};

}  // namespace

zrv_status zrv_opt_pipeline_init(zrv_opt_pipeline* pipeline, const zrv_build_options* options) {
    if (pipeline == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *pipeline = zrv_opt_pipeline{};
    pipeline->options = options;
    // The options carry no optimisation level yet: having them at all selects level 1.
    pipeline->level = options != nullptr ? 1 : 0;
    return zrv_buffer_init_for<zrv_opt_pass>(&pipeline->passes, 8);
}

void zrv_opt_pipeline_release(zrv_opt_pipeline* pipeline) {
    if (pipeline == nullptr)
        return;
    zrv_buffer_release(&pipeline->passes);
    *pipeline = zrv_opt_pipeline{};
}

zrv_status zrv_opt_register_default_passes(zrv_opt_pipeline* pipeline) {
    if (pipeline == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!zrv_buffer_holds<zrv_opt_pass>(&pipeline->passes))
        ZRV_TRY(zrv_buffer_init_for<zrv_opt_pass>(&pipeline->passes, 8));
    for (const pass_row& row : kDefaultPasses) {
        // At level 0 only const-fold and dead-code are added, and level 1 adds cfg-simplify and
        // copy-prop. Strength-reduce and peephole need level 2, which init does not set.
        if (row.min_level > pipeline->level)
            continue;
        ZRV_TRY(zrv_buffer_push(&pipeline->passes, zrv_opt_pass{row.id, zrv_sv(row.name), row.min_level, nullptr}));
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_opt_run_pipeline(zrv_opt_pipeline* pipeline, zrv_ir_module* module) {
    if (pipeline == nullptr || module == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // An empty buffer passes this check even when uninitialised, so a zeroed pipeline runs nothing
    // and returns OK.
    if (pipeline->passes.count != 0 && !zrv_buffer_holds<zrv_opt_pass>(&pipeline->passes))
        return ZRV_STATUS_INVALID_STATE;
    for (size_t i = 0; i < pipeline->passes.count; ++i) {
        const zrv_opt_pass* pass = zrv_buffer_at<zrv_opt_pass>(&pipeline->passes, i);
        if (pass->run != nullptr)
            ZRV_TRY(pass->run(module));
    }
    return ZRV_STATUS_OK;
}
