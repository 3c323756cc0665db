// ON ERROR GOTO label, ON ERROR GOTO 0 and RESUME. A procedure with a handler keeps a
// registration record in its frame, like a TRY, whose catch picks the installed handler's
// label. Each of its statements starts a block of its own and records its number (and line,
// for ERL), so that RESUME can go back to the statement that failed and RESUME NEXT to the one
// after it. While the handler runs the record is not registered (an error there goes to the
// callers' handlers); RESUME registers it again. Every return from the procedure unregisters it.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Error raised by RESUME outside a handler.
constexpr int64_t kResumeWithoutError = 20;

zrv_node_id arg(const zrv_buffer* args, size_t i) { return *zrv_buffer_at<zrv_node_id>(args, i); }

// The identifier a call statement's single argument names, or an empty view.
zrv_string_view single_name(const zrv_lowering* ctx, const zrv_buffer* args) {
    if (args->count != 1)
        return {};
    const zrv_ast_node* node = lower_node(ctx, arg(args, 0));
    return node != nullptr && node->kind == ZRV_AST_IDENTIFIER_EXPR ? node->as.identifier_expr.name
                                                                   : zrv_string_view{};
}

bool call_named(const zrv_lowering* ctx, const zrv_ast_node* node, const char* word) {
    if (node->kind != ZRV_AST_CALL_STMT)
        return false;
    const zrv_ast_node* callee = lower_node(ctx, node->as.call_stmt->callee);
    return callee != nullptr && callee->kind == ZRV_AST_IDENTIFIER_EXPR &&
           lower_names_equal(callee->as.identifier_expr.name, zrv_sv(word));
}

// Whether the statements below stmt install a handler (ON ERROR GOTO label) or RESUME.
bool uses_handler(const zrv_lowering* ctx, zrv_node_id stmt) {
    const zrv_ast_node* node = lower_node(ctx, stmt);
    if (node == nullptr)
        return false;
    if (call_named(ctx, node, "RESUME"))
        return true;
    if (call_named(ctx, node, "ON")) {
        zrv_string_view target = single_name(ctx, &node->as.call_stmt->args);
        return target.length != 0 && !lower_names_equal(target, zrv_sv("0"));
    }
    bool found = false;
    zrv_ast_for_each_statement_child(&ctx->ast->nodes, stmt, [&](zrv_node_id child) {
        if (!found)
            found = uses_handler(ctx, child);
        return ZRV_STATUS_OK;
    });
    return found;
}

zrv_status make_slot(zrv_lowering* ctx, const char* name, uint32_t size, uint32_t* out) {
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, out, zrv_sv(name), size > 4 ? size : 0));
    return lower_zero_slot(ctx, *out, size);
}

zrv_status store_const(zrv_lowering* ctx, int64_t value, uint32_t slot) {
    uint32_t constant = 0;
    ZRV_TRY(lower_const(ctx, value, &constant));
    return lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false, {{constant, ZRV_IR_TYPE_I32}, {slot, ZRV_IR_TYPE_PTR}},
                      nullptr);
}

zrv_status load_slot(zrv_lowering* ctx, uint32_t slot, uint32_t* out) {
    return lower_emit(ctx, ZRV_IR_OP_LOAD, ZRV_IR_TYPE_I32, true, {{slot, ZRV_IR_TYPE_PTR}}, out);
}

zrv_status raise(zrv_lowering* ctx, uint32_t code) {
    uint32_t ignored = 0;
    return lower_runtime_call(ctx, "__ziva32_error", {{code, ZRV_IR_TYPE_I32}}, &ignored);
}

zrv_status raise_const(zrv_lowering* ctx, int64_t code) {
    uint32_t value = 0;
    ZRV_TRY(lower_const(ctx, code, &value));
    return raise(ctx, value);
}

// Registers the handler's record (again): an error then continues at the catch block.
zrv_status register_handler(zrv_lowering* ctx) {
    const lower_on_error_state& on = ctx->state->on_error;
    int64_t targets = static_cast<int64_t>((static_cast<uint64_t>(on.catch_block) << 32) | on.catch_block);
    return lower_emit(ctx, ZRV_IR_OP_TRY_ENTER, ZRV_IR_TYPE_VOID, false, {{on.record, ZRV_IR_TYPE_PTR}}, nullptr, {},
                      targets);
}

zrv_status unregister_handler(zrv_lowering* ctx) {
    return lower_emit(ctx, ZRV_IR_OP_TRY_EXIT, ZRV_IR_TYPE_VOID, false, {{ctx->state->on_error.record, ZRV_IR_TYPE_PTR}},
                      nullptr);
}

// Compares the value with 1, 2, ... and jumps to the matching target; no match goes on in a
// fresh block, which is left active.
zrv_status dispatch(zrv_lowering* ctx, uint32_t value, const std::vector<uint32_t>& targets) {
    for (size_t i = 0; i < targets.size(); ++i) {
        uint32_t index = 0, same = 0, next = 0;
        ZRV_TRY(lower_const(ctx, static_cast<int64_t>(i + 1), &index));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_EQ, ZRV_IR_TYPE_I1, true,
                           {{value, ZRV_IR_TYPE_I32}, {index, ZRV_IR_TYPE_I32}}, &same));
        ZRV_TRY(lower_new_block(ctx, "on.error.next", &next));
        ZRV_TRY(lower_cond_br(ctx, same, targets[i], next));
        ZRV_TRY(lower_activate(ctx, next));
    }
    return ZRV_STATUS_OK;
}

// What follows a dispatch that matched nothing: the error goes on to the callers' handlers.
zrv_status pass_error_on(zrv_lowering* ctx) {
    uint32_t code = 0;
    ZRV_TRY(lower_runtime_call(ctx, "__ziva32_err_get", {}, &code));
    ZRV_TRY(raise(ctx, code));
    return lower_return(ctx, 0);
}

// The catch: keeps which statement failed (the handler's own statements move the marks on),
// sets ERL from its line, then goes to the installed handler's label.
zrv_status fill_catch(zrv_lowering* ctx) {
    const lower_on_error_state& on = ctx->state->on_error;
    ZRV_TRY(lower_activate(ctx, on.catch_block));
    ZRV_TRY(store_const(ctx, 1, on.in_handler_slot));
    uint32_t failed = 0, line = 0, handler = 0;
    ZRV_TRY(load_slot(ctx, on.statement_slot, &failed));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false,
                       {{failed, ZRV_IR_TYPE_I32}, {on.failed_slot, ZRV_IR_TYPE_PTR}}, nullptr));
    ZRV_TRY(load_slot(ctx, on.line_slot, &line));
    ZRV_TRY(lower_runtime_call(ctx, "__ziva32_erl_set", {{line, ZRV_IR_TYPE_I32}}, nullptr));
    std::vector<uint32_t> labels;
    for (zrv_string_view label : on.labels) {
        uint32_t block = 0;
        ZRV_TRY(lower_label_block(ctx, ZRV_NODE_NONE, label, &block));
        labels.push_back(block);
    }
    ZRV_TRY(load_slot(ctx, on.handler_slot, &handler));
    ZRV_TRY(dispatch(ctx, handler, labels));
    return pass_error_on(ctx);
}

zrv_status fill_resume(zrv_lowering* ctx, uint32_t block, const std::vector<uint32_t>& targets) {
    if (block == 0)
        return ZRV_STATUS_OK;
    ZRV_TRY(lower_activate(ctx, block));
    uint32_t statement = 0;
    ZRV_TRY(load_slot(ctx, ctx->state->on_error.failed_slot, &statement));
    ZRV_TRY(dispatch(ctx, statement, targets));
    ZRV_TRY(raise_const(ctx, kResumeWithoutError));
    return lower_return(ctx, 0);
}

}  // namespace

zrv_status lower_prepare_on_error(zrv_lowering* ctx, const zrv_buffer* body) {
    lower_on_error_state& on = ctx->state->on_error;
    on = lower_on_error_state{};
    bool used = false;
    for (size_t i = 0; i < body->count && !used; ++i)
        used = uses_handler(ctx, *zrv_buffer_at<zrv_node_id>(body, i));
    if (!used)
        return ZRV_STATUS_OK;
    ZRV_TRY(make_slot(ctx, "ON ERROR", ZRV_RT_TRY_RECORD_SIZE, &on.record));
    ZRV_TRY(make_slot(ctx, "ON ERROR handler", 4, &on.handler_slot));
    ZRV_TRY(make_slot(ctx, "ON ERROR statement", 4, &on.statement_slot));
    ZRV_TRY(make_slot(ctx, "ON ERROR failed", 4, &on.failed_slot));
    ZRV_TRY(make_slot(ctx, "ON ERROR line", 4, &on.line_slot));
    ZRV_TRY(make_slot(ctx, "ON ERROR active", 4, &on.in_handler_slot));
    return lower_new_block(ctx, "on.error.catch", &on.catch_block);
}

zrv_status lower_statement_begin(zrv_lowering* ctx, zrv_node_id node, uint32_t* mark) {
    *mark = 0;
    lower_on_error_state& on = ctx->state->on_error;
    const zrv_ast_node* stmt = lower_node(ctx, node);
    if (on.record == 0 || stmt == nullptr || stmt->kind == ZRV_AST_LABEL_STMT)
        return ZRV_STATUS_OK;
    uint32_t block = 0;
    ZRV_TRY(lower_new_block(ctx, "stmt", &block));
    if (lower_block_open(ctx))
        ZRV_TRY(lower_br(ctx, block));
    ZRV_TRY(lower_activate(ctx, block));
    on.statement_blocks.push_back(block);
    on.next_blocks.push_back(0);
    *mark = static_cast<uint32_t>(on.statement_blocks.size());
    ZRV_TRY(store_const(ctx, *mark, on.statement_slot));
    return store_const(ctx, stmt->span.start_line, on.line_slot);
}

zrv_status lower_statement_end(zrv_lowering* ctx, uint32_t mark) {
    if (mark == 0)
        return ZRV_STATUS_OK;
    uint32_t next = 0;
    ZRV_TRY(lower_new_block(ctx, "stmt.next", &next));
    if (lower_block_open(ctx))
        ZRV_TRY(lower_br(ctx, next));
    ctx->state->on_error.next_blocks[mark - 1] = next;
    return lower_activate(ctx, next);
}

zrv_status lower_finish_on_error(zrv_lowering* ctx) {
    lower_on_error_state& on = ctx->state->on_error;
    if (on.record == 0)
        return ZRV_STATUS_OK;
    ZRV_TRY(fill_catch(ctx));
    ZRV_TRY(fill_resume(ctx, on.resume_block, on.statement_blocks));
    return fill_resume(ctx, on.resume_next_block, on.next_blocks);
}

zrv_status lower_leave_on_error(zrv_lowering* ctx) {
    return ctx->state->on_error.record == 0 ? ZRV_STATUS_OK : unregister_handler(ctx);
}

zrv_status lower_on_error_stmt(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args) {
    lower_on_error_state& on = ctx->state->on_error;
    zrv_string_view label = single_name(ctx, args);
    if (label.length == 0)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "ON ERROR needs GOTO and a label or 0");
    if (lower_names_equal(label, zrv_sv("0"))) {
        if (on.record == 0)
            return ZRV_STATUS_OK;  // no handler can be installed here
        ZRV_TRY(unregister_handler(ctx));
        return store_const(ctx, 0, on.handler_slot);
    }
    uint32_t block = 0;
    ZRV_TRY(lower_label_block(ctx, node, label, &block));
    // The handler runs with no TRY registered; a label inside a TRY body would run without it.
    for (const lower_try_label& entry : ctx->state->try_labels)
        if (lower_names_equal(entry.name, label) && entry.try_node != ZRV_NODE_NONE)
            return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED,
                               "the ON ERROR handler '%.*s' lies inside a TRY block", static_cast<int>(label.length),
                               label.data);
    size_t index = 0;
    while (index < on.labels.size() && !lower_names_equal(on.labels[index], label))
        ++index;
    if (index == on.labels.size())
        on.labels.push_back(label);
    // Installed once: a record linked twice would make the chain a loop.
    ZRV_TRY(unregister_handler(ctx));
    ZRV_TRY(store_const(ctx, static_cast<int64_t>(index + 1), on.handler_slot));
    return register_handler(ctx);
}

zrv_status lower_resume_stmt(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args) {
    lower_on_error_state& on = ctx->state->on_error;
    zrv_string_view target = single_name(ctx, args);
    if (args->count > 1 || (args->count == 1 && target.length == 0))
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "RESUME takes NEXT or a label");
    bool next = args->count == 1 && lower_names_equal(target, zrv_sv("NEXT"));
    uint32_t destination = 0;
    if (args->count == 1 && !next) {
        ZRV_TRY(lower_label_block(ctx, node, target, &destination));
        ZRV_TRY(lower_leave_tries_for_label(ctx, node, target, false));
    } else {
        uint32_t& block = next ? on.resume_next_block : on.resume_block;
        if (block == 0)
            ZRV_TRY(lower_new_block(ctx, next ? "resume.next" : "resume", &block));
        destination = block;
    }
    // Outside a handler there is no error to resume from.
    uint32_t active = 0, zero = 0, outside = 0, fail = 0, resume = 0;
    ZRV_TRY(load_slot(ctx, on.in_handler_slot, &active));
    ZRV_TRY(lower_const(ctx, 0, &zero));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_EQ, ZRV_IR_TYPE_I1, true, {{active, ZRV_IR_TYPE_I32}, {zero, ZRV_IR_TYPE_I32}},
                       &outside));
    ZRV_TRY(lower_new_block(ctx, "resume.fail", &fail));
    ZRV_TRY(lower_new_block(ctx, "resume.go", &resume));
    ZRV_TRY(lower_cond_br(ctx, outside, fail, resume));
    ZRV_TRY(lower_activate(ctx, fail));
    ZRV_TRY(raise_const(ctx, kResumeWithoutError));
    ZRV_TRY(lower_return(ctx, 0));
    ZRV_TRY(lower_activate(ctx, resume));
    ZRV_TRY(store_const(ctx, 0, on.in_handler_slot));
    ZRV_TRY(lower_builtin_op(ctx, node, ZRV_IR_OP_ERRCLEAR, ZRV_IR_TYPE_VOID, {}, nullptr));
    ZRV_TRY(register_handler(ctx));
    ZRV_TRY(lower_br(ctx, destination));
    return lower_continue_after_jump(ctx);
}
