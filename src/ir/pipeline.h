// Registry of IR passes selected by an optimisation level, and the operation that runs them in
// order. A pass without a run function is registered by name only and leaves the module as is.
#pragma once
#include <cstdint>

#include "ir/ir.h"
#include "support/options.h"

struct zrv_opt_pass {
    uint32_t id;
    zrv_string_view name;
    uint32_t min_level;  // registered from this level on
    zrv_status (*run)(zrv_ir_module* module);  // null: no transformation yet
};

struct zrv_opt_pipeline {
    const zrv_build_options* options;  // may be null
    uint32_t level;                    // 1 with options, 0 without
    zrv_buffer passes;                 // zrv_opt_pass, in running order
};

zrv_status zrv_opt_pipeline_init(zrv_opt_pipeline* pipeline, const zrv_build_options* options);
void zrv_opt_pipeline_release(zrv_opt_pipeline* pipeline);
// Appends the passes of the pipeline's level; the first failing append returns its status.
zrv_status zrv_opt_register_default_passes(zrv_opt_pipeline* pipeline);
// Runs every registered pass in order; the first failing pass stops the run.
zrv_status zrv_opt_run_pipeline(zrv_opt_pipeline* pipeline, zrv_ir_module* module);
