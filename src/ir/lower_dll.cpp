// A DLL without an entry procedure still needs the entry's start: module-level arrays get their
// bounds, DATA items go to the store and initial strings become owned copies. Without it, the
// first assignment to such a string would free the literal it still points at. So a DLL gets an
// entry procedure of its own that does only that, which its DllMain runs on attach.
#include "ir/lower_internal.h"

namespace {

bool has_entry_procedure(const zrv_lowering* ctx) {
    for (const lower_proc& proc : ctx->state->procs)
        if (lower_names_equal(proc.ir_name, ctx->state->entry_name) &&
            !lower_node(ctx, proc.node)->as.proc_decl->declare_only)
            return true;
    return false;
}

}  // namespace

zrv_status lower_dll_entry(zrv_lowering* ctx) {
    if (ctx->options == nullptr || ctx->options->emit_mode != ZRV_EMIT_DLL || has_entry_procedure(ctx))
        return ZRV_STATUS_OK;
    zrv_lowering_state* state = ctx->state;
    lower_proc proc{};
    proc.node = ZRV_NODE_NONE;
    proc.name = proc.ir_name = state->entry_name;
    zrv_ir_function* function = nullptr;
    ZRV_TRY(zrv_ir_add_function(ctx->builder, proc.ir_name, ZRV_IR_TYPE_VOID, 0, &function));
    function->callconv = ZRV_IR_CALLCONV_DEFAULT;
    lower_begin_procedure_state(state, &proc, true);
    zrv_status status = lower_entry_prologue(ctx);
    if (status == ZRV_STATUS_OK)
        status = lower_return(ctx, 0);
    zrv_ir_end_function(ctx->builder);
    state->proc = nullptr;
    return status;
}
