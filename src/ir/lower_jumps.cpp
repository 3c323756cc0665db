// Labels, GOTO, GOSUB, RETURN, EXIT, ITERATE and ON ... GOTO/GOSUB. EXIT and ITERATE pick the
// innermost loop of their kind on the loop stack; statements after a jump go into a block that
// nothing reaches.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Returns the block registered for the label name, or 0 when the targets buffer holds no label
// targets or the name is not found; every caller treats 0 as an unknown label.
uint32_t find_label(zrv_lowering* ctx, zrv_string_view name) {
    const zrv_buffer* targets = &ctx->builder->label_targets;
    // A buffer that does not hold label targets means no label has been registered yet, so the
    // index is not consulted.
    if (!zrv_buffer_holds<zrv_ir_label_target>(targets))
        return 0;
    auto name_at = [&](size_t i) { return zrv_buffer_at<zrv_ir_label_target>(targets, i)->name; };
    // Names are compared with lower_names_equal, and SIZE_MAX from the index search means no
    // match.
    size_t at = lower_index_find(&ctx->state->label_index, targets->count, name, name_at, lower_names_equal, false);
    return at == SIZE_MAX ? 0 : zrv_buffer_at<zrv_ir_label_target>(targets, at)->block_id;
}

// Maps a jump to the loop kind it targets; a plain EXIT or ITERATE maps to 0, which lets loop_jump
// accept the innermost loop of any kind.
uint32_t loop_kind_of(uint32_t jump_kind) {
    switch (jump_kind) {
    case ZRV_AST_JUMP_EXIT_FOR:
    case ZRV_AST_JUMP_ITERATE_FOR: return LOWER_LOOP_FOR;
    case ZRV_AST_JUMP_EXIT_DO:
    case ZRV_AST_JUMP_ITERATE_DO: return LOWER_LOOP_DO;
    case ZRV_AST_JUMP_EXIT_WHILE:
    case ZRV_AST_JUMP_ITERATE_WHILE: return LOWER_LOOP_WHILE;
    default: return 0;  // any loop
    }
}

zrv_status loop_jump(zrv_lowering* ctx, zrv_node_id id, uint32_t jump_kind, bool to_exit) {
    uint32_t wanted = loop_kind_of(jump_kind);
    const std::vector<lower_loop>& loops = ctx->state->loops;
    // Walks from the back of the stack, the innermost loop, outward. The i-- > 0 form stops at
    // index 0 without wrapping the unsigned counter; with three entries it visits 2, 1, 0.
    for (size_t i = loops.size(); i-- > 0;) {
        // TRY entries share this stack but are never targets. A loop of another kind is passed
        // over: EXIT DO inside a FOR inside a DO skips the FOR and takes the DO.
        if (loops[i].kind == LOWER_LOOP_TRY || (wanted != 0 && loops[i].kind != wanted))
            continue;
        // Passing i + 1 limits this to the entries above the chosen loop, handled before the
        // branch leaves them.
        ZRV_TRY(lower_leave_tries(ctx, i + 1));
        ZRV_TRY(lower_br(ctx, to_exit ? loops[i].exit_block : loops[i].continue_block));
        return lower_continue_after_jump(ctx);
    }
    // Reached only when no entry of the wanted kind exists, TRY entries aside.
    return lower_error(ctx, id, ZRV_SEM_ERR_JUMP_OUTSIDE_LOOP, "%s outside a loop of its kind",
                       to_exit ? "EXIT" : "ITERATE");
}

// Evaluates the code as a number and emits the ERROR builtin with it. The block is not closed, so
// statements after THROW stay in the current block.
zrv_status lower_throw(zrv_lowering* ctx, zrv_node_id id, zrv_node_id value) {
    uint32_t code = 0, ignored = 0;
    ZRV_TRY(lower_number(ctx, value, &code));
    return lower_builtin_op(ctx, id, ZRV_IR_OP_ERROR, ZRV_IR_TYPE_I32, {{code, ZRV_IR_TYPE_I32}}, &ignored);
}

// Emits GOSUB with the target block and no operands or result. The block stays open, so code
// emitted next runs once the subroutine returns.
zrv_status emit_gosub(zrv_lowering* ctx, uint32_t target) {
    return lower_emit(ctx, ZRV_IR_OP_GOSUB, ZRV_IR_TYPE_I32, false, {}, nullptr, {}, target);
}

}  // namespace

// Resolves a label to its block, reporting an unknown label when there is none. Forward jumps
// resolve only because collect_labels_in_stmt registers every label before the code is lowered.
zrv_status lower_label_block(zrv_lowering* ctx, zrv_node_id node, zrv_string_view label, uint32_t* out) {
    *out = find_label(ctx, label);
    if (*out != 0)
        return ZRV_STATUS_OK;
    return lower_error(ctx, node, ZRV_SEM_ERR_UNKNOWN_LABEL, "label '%.*s' is not defined in this procedure",
                       static_cast<int>(label.length), label.data);
}

// A pre-pass that walks the statement tree and gives each label its own block and target entry.
zrv_status collect_labels_in_stmt(zrv_lowering* ctx, zrv_node_id stmt) {
    const zrv_ast_node* node = lower_node(ctx, stmt);
    if (node == nullptr)
        return ZRV_STATUS_OK;
    if (node->kind == ZRV_AST_LABEL_STMT) {
        zrv_string_view name = node->as.label_stmt.name;
        // A repeated label keeps the block made for its first occurrence, and no second block is
        // created.
        if (find_label(ctx, name) != 0)
            return ZRV_STATUS_OK;
        zrv_ir_block* block = zrv_ir_add_block(ctx->builder, name);
        if (block == nullptr)
            return ZRV_STATUS_OUT_OF_MEMORY;
        return zrv_ir_add_label_target(ctx->builder, name, block->id);
    }
    // Labels anywhere inside structured statements, TRY bodies included, are known in advance.
    return zrv_ast_for_each_statement_child(&ctx->ast->nodes, stmt, [&](zrv_node_id child) { return collect_labels_in_stmt(ctx, child); });
}

zrv_status lower_label_stmt(zrv_lowering* ctx, zrv_node_id id) {
    uint32_t block = 0;
    ZRV_TRY(lower_label_block(ctx, id, lower_node(ctx, id)->as.label_stmt.name, &block));
    // When the preceding code has not ended its block, it falls through into the label's block.
    if (lower_block_open(ctx))
        ZRV_TRY(lower_br(ctx, block));
    return lower_activate(ctx, block);
}

zrv_status lower_return(zrv_lowering* ctx, uint32_t value) {
    const lower_proc* proc = ctx->state->proc;
    ZRV_TRY(lower_leave_on_error(ctx));
    if (!proc->has_result) {
        ZRV_TRY(lower_release_string_locals(ctx));
        return lower_emit(ctx, ZRV_IR_OP_RET, ZRV_IR_TYPE_VOID, false, {}, nullptr);
    }
    // A float result keeps its own IR type, and every other result type is returned as I32.
    uint32_t type = lower_ir_type_is_float(proc->result_type) ? proc->result_type : ZRV_IR_TYPE_I32;
    // A value of 0 means no value was given, so the value assigned to the function's result slot
    // is loaded, as a pointer for a string function.
    if (value == 0 && ctx->state->result_slot != 0)
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_LOAD, proc->returns_string ? ZRV_IR_TYPE_PTR : type, true,
                           {{ctx->state->result_slot, ZRV_IR_TYPE_PTR}}, &value));
    else if (value != 0 && proc->returns_string && !ctx->state->is_entry)
        ZRV_TRY(lower_owned_string(ctx, value, &value));  // the caller owns the string returned
    // With neither a value nor a result slot, the function returns the constant 0.
    if (value == 0)
        ZRV_TRY(lower_const(ctx, 0, &value));
    if (!proc->returns_string)
        ZRV_TRY(lower_convert(ctx, value, type, &value));
    // String locals are released only after the returned value has been loaded or copied.
    ZRV_TRY(lower_release_string_locals(ctx));
    return lower_emit(ctx, ZRV_IR_OP_RET, type, false, {{value, type}}, nullptr);
}

zrv_status lower_jump_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_jump_stmt jump = lower_node(ctx, id)->as.jump_stmt;
    switch (jump.jump_kind) {
    case ZRV_AST_JUMP_RETURN:
        // The expression is evaluated before the TRY scopes are left, so its evaluation still runs
        // inside them.
        if (jump.value != ZRV_NODE_NONE) {
            lower_value value{};
            ZRV_TRY(lower_expr(ctx, jump.value, &value));
            ZRV_TRY(lower_leave_tries(ctx, 0));
            ZRV_TRY(lower_return(ctx, ctx->state->proc->has_result ? value.id : 0));
        } else {
            // Back to a pending GOSUB; with none, out of the procedure.
            // A GOSUB inside the TRY stays inside it; only leaving the procedure unregisters.
            ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_GOSUB_RETURN, ZRV_IR_TYPE_NONE, false, {}, nullptr));
            ZRV_TRY(lower_leave_tries(ctx, 0));
            ZRV_TRY(lower_return(ctx, 0));
        }
        return lower_continue_after_jump(ctx);
    case ZRV_AST_JUMP_THROW:
        return lower_throw(ctx, id, jump.value);
    case ZRV_AST_JUMP_GOTO:
    case ZRV_AST_JUMP_GOSUB: {
        uint32_t target = 0;
        ZRV_TRY(lower_label_block(ctx, id, jump.label, &target));
        ZRV_TRY(lower_leave_tries_for_label(ctx, id, jump.label, jump.jump_kind == ZRV_AST_JUMP_GOSUB));
        if (jump.jump_kind == ZRV_AST_JUMP_GOSUB)
            return emit_gosub(ctx, target);
        ZRV_TRY(lower_br(ctx, target));
        return lower_continue_after_jump(ctx);
    }
    case ZRV_AST_JUMP_EXIT_PROC:
        // Leaves every TRY scope, then returns the result slot's value, or 0 when there is no
        // slot.
        ZRV_TRY(lower_leave_tries(ctx, 0));
        ZRV_TRY(lower_return(ctx, 0));
        return lower_continue_after_jump(ctx);
    case ZRV_AST_JUMP_EXIT:
    case ZRV_AST_JUMP_EXIT_FOR:
    case ZRV_AST_JUMP_EXIT_DO:
    case ZRV_AST_JUMP_EXIT_WHILE:
        return loop_jump(ctx, id, jump.jump_kind, true);
    default:
        // Every remaining jump kind, the ITERATE forms included, goes to the loop's continue
        // block.
        return loop_jump(ctx, id, jump.jump_kind, false);
    }
}

zrv_status lower_on_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_on_stmt stmt = *lower_node(ctx, id)->as.on_stmt;
    uint32_t selector = 0, merge = 0;
    // The selector is evaluated once, before the chain of tests.
    ZRV_TRY(lower_number(ctx, stmt.selector, &selector));
    ZRV_TRY(lower_new_block(ctx, "on.merge", &merge));
    // Tests one label per link of a chain. With labels A, B and C and a selector of 2, the test
    // against 1 fails and goes to on.next, and the test against 2 jumps to B. A selector of 0, 4
    // or a negative one fails every test and reaches on.merge.
    for (size_t i = 0; i < stmt.labels.count; ++i) {
        uint32_t target = 0, position = 0, same = 0, jump = 0, next = 0;
        ZRV_TRY(lower_label_block(ctx, id, *zrv_buffer_at<zrv_string_view>(&stmt.labels, i), &target));
        // Positions count from 1, matching the first label.
        ZRV_TRY(lower_const(ctx, static_cast<int64_t>(i + 1), &position));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_EQ, ZRV_IR_TYPE_I1, true,
                           {{selector, ZRV_IR_TYPE_I32}, {position, ZRV_IR_TYPE_I32}}, &same));
        ZRV_TRY(lower_new_block(ctx, "on.jump", &jump));
        ZRV_TRY(lower_new_block(ctx, "on.next", &next));
        ZRV_TRY(lower_cond_br(ctx, same, jump, next));
        ZRV_TRY(lower_activate(ctx, jump));
        zrv_string_view label = *zrv_buffer_at<zrv_string_view>(&stmt.labels, i);
        // TRY scopes are left only on the path that takes this label.
        ZRV_TRY(lower_leave_tries_for_label(ctx, id, label, stmt.is_gosub));
        if (stmt.is_gosub) {
            // After the subroutine returns, the program goes on after the statement.
            ZRV_TRY(emit_gosub(ctx, target));
            ZRV_TRY(lower_br(ctx, merge));
        } else {
            ZRV_TRY(lower_br(ctx, target));
        }
        ZRV_TRY(lower_activate(ctx, next));
    }
    // Reached when no position matched; ON GOTO then goes on after the statement.
    ZRV_TRY(lower_br(ctx, merge));
    return lower_activate(ctx, merge);
}
