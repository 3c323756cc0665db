// TRY ... CATCH ... END TRY. Each TRY statement has a registration record in its procedure's
// frame; entering the TRY hands the record, the catch and the block after the TRY to the
// runtime, which links the record into the thread's chain of handlers. Every way out of the TRY
// body unregisters it: falling through to the end, GOTO, EXIT, ITERATE and RETURN. An error
// continues at the catch with the record already unlinked, so an error inside the catch goes to
// an outer handler.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

const lower_try_scope* find_scope(const zrv_lowering* ctx, zrv_node_id node) {
    for (const lower_try_scope& scope : ctx->state->tries)
        if (scope.node == node)
            return &scope;
    return nullptr;
}

zrv_status add_scope(zrv_lowering* ctx, zrv_node_id node, zrv_node_id parent) {
    uint32_t record = 0;
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, &record, zrv_sv("TRY"),
                       ZRV_RT_TRY_RECORD_SIZE));
    ZRV_TRY(lower_zero_slot(ctx, record, ZRV_RT_TRY_RECORD_SIZE));
    ctx->state->tries.push_back({node, parent, record});
    return ZRV_STATUS_OK;
}

// Walks the statements below stmt; inside the body of a TRY the TRY holds what it finds.
zrv_status scan_tries(zrv_lowering* ctx, zrv_node_id stmt, zrv_node_id holder) {
    const zrv_ast_node* node = lower_node(ctx, stmt);
    if (node == nullptr)
        return ZRV_STATUS_OK;
    if (node->kind == ZRV_AST_LABEL_STMT) {
        ctx->state->try_labels.push_back({node->as.label_stmt.name, holder});
        return ZRV_STATUS_OK;
    }
    if (node->kind == ZRV_AST_TRY_STMT) {
        const zrv_ast_try_stmt try_stmt = node->as.try_stmt;
        ZRV_TRY(add_scope(ctx, stmt, holder));
        ZRV_TRY(scan_tries(ctx, try_stmt.try_block, stmt));
        return scan_tries(ctx, try_stmt.catch_block, holder);
    }
    return zrv_ast_for_each_statement_child(&ctx->ast->nodes, stmt, [&](zrv_node_id child) { return scan_tries(ctx, child, holder); });
}

zrv_node_id parent_of(const zrv_lowering* ctx, zrv_node_id try_node) {
    const lower_try_scope* scope = find_scope(ctx, try_node);
    return scope != nullptr ? scope->parent : ZRV_NODE_NONE;
}

// The TRYs whose bodies hold the label, outermost first.
std::vector<zrv_node_id> tries_around_label(const zrv_lowering* ctx, zrv_string_view label) {
    std::vector<zrv_node_id> chain;
    const lower_try_label* entry = lower_index_find_first(&ctx->state->try_label_index, ctx->state->try_labels, label,
                                                          [](const lower_try_label& known) { return known.name; });
    for (zrv_node_id t = entry != nullptr ? entry->try_node : ZRV_NODE_NONE; t != ZRV_NODE_NONE; t = parent_of(ctx, t))
        chain.insert(chain.begin(), t);
    return chain;
}

zrv_status emit_try_exit(zrv_lowering* ctx, uint32_t record) {
    return lower_emit(ctx, ZRV_IR_OP_TRY_EXIT, ZRV_IR_TYPE_VOID, false, {{record, ZRV_IR_TYPE_PTR}}, nullptr);
}

}  // namespace

zrv_status lower_prepare_tries(zrv_lowering* ctx, const zrv_buffer* body) {
    ctx->state->tries.clear();
    ctx->state->try_labels.clear();
    ctx->state->try_label_index = lower_name_index{};
    for (size_t i = 0; i < body->count; ++i)
        ZRV_TRY(scan_tries(ctx, *zrv_buffer_at<zrv_node_id>(body, i), ZRV_NODE_NONE));
    return ZRV_STATUS_OK;
}

zrv_status lower_leave_tries(zrv_lowering* ctx, size_t keep) {
    const std::vector<lower_loop>& loops = ctx->state->loops;
    for (size_t i = loops.size(); i-- > keep;)
        if (loops[i].kind == LOWER_LOOP_TRY)
            ZRV_TRY(emit_try_exit(ctx, loops[i].try_record));
    return ZRV_STATUS_OK;
}

zrv_status lower_leave_tries_for_label(zrv_lowering* ctx, zrv_node_id node, zrv_string_view label, bool returns) {
    std::vector<zrv_node_id> target = tries_around_label(ctx, label);
    const std::vector<lower_loop>& loops = ctx->state->loops;
    size_t matched = 0, keep = 0;
    for (size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].kind != LOWER_LOOP_TRY)
            continue;
        if (matched == target.size() || loops[i].try_node != target[matched])
            break;
        ++matched;
        keep = i + 1;
    }
    if (matched != target.size())
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED,
                           "a jump to '%.*s' enters a TRY block from outside; enter it at TRY",
                           static_cast<int>(label.length), label.data);
    // A GOSUB comes back to where it started: the TRYs around it stay registered.
    return returns ? ZRV_STATUS_OK : lower_leave_tries(ctx, keep);
}

zrv_status lower_try_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_try_stmt try_stmt = lower_node(ctx, id)->as.try_stmt;
    const lower_try_scope* scope = find_scope(ctx, id);
    if (scope == nullptr)
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "TRY outside a procedure body");
    uint32_t record = scope->record;
    uint32_t body = 0, handler = 0, after = 0;
    ZRV_TRY(lower_new_block(ctx, "try.body", &body));
    ZRV_TRY(lower_new_block(ctx, "try.catch", &handler));
    ZRV_TRY(lower_new_block(ctx, "try.end", &after));
    int64_t targets = static_cast<int64_t>((static_cast<uint64_t>(handler) << 32) | after);
    // The record is the entry's first word; the two code addresses come from the immediate.
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_TRY_ENTER, ZRV_IR_TYPE_VOID, false, {{record, ZRV_IR_TYPE_PTR}}, nullptr, {},
                       targets));
    ZRV_TRY(lower_br(ctx, body));
    ZRV_TRY(lower_activate(ctx, body));

    ctx->state->loops.push_back({LOWER_LOOP_TRY, after, 0, record, id});
    zrv_status status = lower_stmt(ctx, try_stmt.try_block);
    ctx->state->loops.pop_back();
    ZRV_TRY(status);
    if (lower_block_open(ctx)) {
        ZRV_TRY(emit_try_exit(ctx, record));
        ZRV_TRY(lower_br(ctx, after));
    }

    ZRV_TRY(lower_activate(ctx, handler));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_TRY_CATCH, ZRV_IR_TYPE_VOID, false, {}, nullptr, {}, after));
    ZRV_TRY(lower_stmt(ctx, try_stmt.catch_block));
    if (lower_block_open(ctx))
        ZRV_TRY(lower_br(ctx, after));
    return lower_activate(ctx, after);
}
