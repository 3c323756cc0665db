// THREAD statements. THREAD CREATE starts a procedure of the program through the runtime, which
// is handed the procedure's address and its parameter (the procedure is never called here);
// every form stores its result in the targets after TO.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Reads the node id at position i of an argument buffer.
zrv_node_id arg_at(const zrv_buffer* args, size_t i) { return *zrv_buffer_at<zrv_node_id>(args, i); }

// THREAD CREATE Proc(parameter) or THREAD CREATE Proc: the code address and the parameter
// (0 when none is written).
zrv_status lower_thread_start(zrv_lowering* ctx, zrv_node_id node, zrv_node_id start, uint32_t* code,
                              uint32_t* parameter) {
    // The start may be a call or a bare name. An argument is taken only when exactly one is
    // written, while the count is kept so the later check can reject two or more.
    const zrv_ast_node* call = lower_node(ctx, start);
    zrv_node_id callee = start;
    size_t given = 0;
    zrv_node_id argument = ZRV_NODE_NONE;
    if (call != nullptr && call->kind == ZRV_AST_CALL_EXPR) {
        callee = call->as.call_expr.callee;
        given = call->as.call_expr.args.count;
        if (given == 1)
            argument = arg_at(&call->as.call_expr.args, 0);
    }
    const zrv_ast_node* name = lower_node(ctx, callee);
    const lower_proc* proc = name != nullptr && name->kind == ZRV_AST_IDENTIFIER_EXPR
                                 ? lower_find_proc(ctx, name->as.identifier_expr.name)
                                 : nullptr;
    // Only a procedure the lowering knows by this name can be started; any other expression, or an
    // unknown name, ends here.
    if (proc == nullptr)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "THREAD CREATE needs a procedure of the program");
    const zrv_ast_proc_decl& decl = *lower_node(ctx, proc->node)->as.proc_decl;
    if (decl.declare_only)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "THREAD CREATE needs a procedure of the program");
    // Both sides are checked: a procedure declared with two parameters fails, and so does Proc(a,
    // b) given 2 arguments.
    if (decl.params.count > 1 || given > 1)
        return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "a thread procedure takes at most one parameter");
    if (decl.params.count == 1) {
        const zrv_ast_parameter& param = *zrv_buffer_at<zrv_ast_parameter>(&decl.params, 0);
        // The runtime passes one plain value, so a BYREF or array parameter is rejected.
        if (param.passing == ZRV_AST_PASS_BYREF || param.is_array)
            return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "a thread procedure takes its parameter BYVAL");
    }
    // The parameter value is emitted before the code pointer; an absent argument becomes the
    // constant 0.
    if (argument != ZRV_NODE_NONE)
        ZRV_TRY(lower_number(ctx, argument, parameter));
    else
        ZRV_TRY(lower_const(ctx, 0, parameter));
    // CODEPTR takes the address of the procedure's IR symbol and does not call it.
    return lower_emit(ctx, ZRV_IR_OP_CODEPTR, ZRV_IR_TYPE_PTR, true, {}, code, proc->ir_name);
}

// Matches an entry name through lower_names_equal.
bool named(zrv_string_view entry, const char* name) { return lower_names_equal(entry, zrv_sv(name)); }

}  // namespace

// The TO targets are the last to_args arguments of the call. With none, the result is simply
// dropped; with more than one, it is an error. Otherwise the last argument is resolved as a place
// and the result stored there.
zrv_status lower_store_to_targets(zrv_lowering* ctx, zrv_node_id node, const zrv_ast_call_stmt& call,
                                  const lower_value& result) {
    if (call.to_args == 0)
        return ZRV_STATUS_OK;
    if (call.to_args > 1)
        return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "only one variable may follow TO");
    lower_place place{};
    ZRV_TRY(lower_place_of(ctx, arg_at(&call.args, call.args.count - 1), &place));
    return lower_store_result(ctx, node, &place, result);
}

zrv_status lower_store_result(zrv_lowering* ctx, zrv_node_id node, const lower_place* place, const lower_value& result) {
    // Arrays and records cannot take a single result value.
    if (place->type.is_array || place->type.is_record)
        return lower_error(ctx, node, ZRV_SEM_ERR_NOT_ASSIGNABLE, "the result goes to a number or string variable");
    // The kind of the target must match the result: a string result needs a string variable and a
    // number result a number variable, with no conversion.
    if (place->type.is_string != result.is_string)
        return lower_error(ctx, node, ZRV_SEM_ERR_NOT_ASSIGNABLE,
                           result.is_string ? "the result is a string: it needs a string variable"
                                            : "the result is a number: it needs a number variable");
    if (result.is_string)
        return lower_store_string(ctx, place, result.id);
    return lower_store_place(ctx, place, result.id);
}

// Dispatches on the callee's entry name. given counts only the arguments before TO. CREATE, NOTIFY
// and the two-argument WAIT have their own forms; every other name must be a runtime entry with
// one parameter. The result then goes to the TO target.
zrv_status lower_thread_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_call_stmt call = *lower_node(ctx, id)->as.call_stmt;
    const zrv_ast_node* callee = lower_node(ctx, call.callee);
    zrv_string_view entry = callee != nullptr ? callee->as.identifier_expr.name : zrv_string_view{};
    size_t given = call.args.count - call.to_args;
    lower_value result{};
    uint32_t a = 0, b = 0, c = 0;
    if (named(entry, "__ziva32_thread_create")) {
        if (given != 1)
            return lower_error(ctx, id, ZRV_SEM_ERR_ARGUMENT_COUNT, "THREAD CREATE needs one procedure call");
        ZRV_TRY(lower_thread_start(ctx, id, arg_at(&call.args, 0), &a, &b));
        // Operands are the code address (PTR) and the parameter (I32). The I32 result is the value
        // stored after TO.
        ZRV_TRY(lower_builtin_op(ctx, id, ZRV_IR_OP_THREAD_CREATE, ZRV_IR_TYPE_I32,
                                 {{a, ZRV_IR_TYPE_PTR}, {b, ZRV_IR_TYPE_I32}}, &result.id));
    } else if (named(entry, "__ziva32_thread_notify")) {
        if (given != 3)
            return lower_error(ctx, id, ZRV_SEM_ERR_ARGUMENT_COUNT, "THREAD NOTIFY needs a thread, a window and a message");
        ZRV_TRY(lower_number(ctx, arg_at(&call.args, 0), &a));
        ZRV_TRY(lower_number(ctx, arg_at(&call.args, 1), &b));
        ZRV_TRY(lower_number(ctx, arg_at(&call.args, 2), &c));
        ZRV_TRY(lower_builtin_op(ctx, id, ZRV_IR_OP_THREAD_NOTIFY, ZRV_IR_TYPE_I32,
                                 {{a, ZRV_IR_TYPE_I32}, {b, ZRV_IR_TYPE_I32}, {c, ZRV_IR_TYPE_I32}}, &result.id));
    } else if (named(entry, "__ziva32_thread_wait") && given == 2) {
        ZRV_TRY(lower_number(ctx, arg_at(&call.args, 0), &a));
        ZRV_TRY(lower_number(ctx, arg_at(&call.args, 1), &b));
        ZRV_TRY(lower_runtime_call(ctx, "__ziva32_thread_wait_ms", {{a, ZRV_IR_TYPE_I32}, {b, ZRV_IR_TYPE_I32}},
                                   &result.id));
    } else {
        // WAIT, STATUS, CLOSE, SUSPEND and RESUME take the thread's handle.
        const zrv_rt_entry* found = zrv_runtime_entry_find(entry);
        // A name that is not a one-parameter runtime entry is reported as not available before the
        // argument count is checked.
        if (found == nullptr || found->param_count != 1)
            return lower_not_available(ctx, id, entry);
        if (given != 1)
            return lower_error(ctx, id, ZRV_SEM_ERR_ARGUMENT_COUNT, "this THREAD statement needs the thread's handle");
        ZRV_TRY(lower_number(ctx, arg_at(&call.args, 0), &a));
        ZRV_TRY(lower_runtime_call(ctx, found->name, {{a, ZRV_IR_TYPE_I32}}, &result.id));
    }
    // result.is_string is never set here, so any TO target must be a number variable.
    return lower_store_to_targets(ctx, id, call, result);
}
