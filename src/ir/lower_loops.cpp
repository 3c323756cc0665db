// FOR, WHILE and DO. FOR evaluates its end and step once; the loop runs while the counter is
// <= end for a positive step and >= end for a negative one (known at compile time for a
// constant step, decided at run time otherwise). An existing variable serves as the counter.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

struct loop_scope {
    zrv_lowering* ctx;
    loop_scope(zrv_lowering* c, uint32_t kind, uint32_t exit_block, uint32_t continue_block) : ctx(c) {
        ctx->state->loops.push_back(lower_loop{kind, exit_block, continue_block, 0, ZRV_NODE_NONE});
    }
    ~loop_scope() { ctx->state->loops.pop_back(); }
};

// A literal, or a literal with a sign: its value is known while lowering.
bool constant_value(const zrv_lowering* ctx, zrv_node_id id, int64_t* out) {
    const zrv_ast_node* node = lower_node(ctx, id);
    if (node == nullptr)
        return false;
    if (node->kind == ZRV_AST_UNARY_EXPR && node->as.unary_expr.op == ZRV_TOK_MINUS) {
        if (!constant_value(ctx, node->as.unary_expr.operand, out))
            return false;
        *out = -*out;
        return true;
    }
    if (node->kind != ZRV_AST_LITERAL_EXPR || node->as.literal_expr.token.kind != ZRV_TOK_INTEGER_LITERAL)
        return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(node->as.literal_expr.token.value.integer));
    return true;
}

bool is_literal(const zrv_lowering* ctx, zrv_node_id id) {
    int64_t ignored = 0;
    return constant_value(ctx, id, &ignored);
}

bool is_for_owned(const zrv_lowering* ctx, zrv_string_view name) {
    for (zrv_string_view owned : ctx->state->for_owned)
        if (lower_names_equal(owned, name))
            return true;
    return false;
}

zrv_status counter_place(zrv_lowering* ctx, zrv_node_id id, zrv_string_view name, lower_place* out) {
    const lower_var* var = lower_find_var(ctx, name);
    if (var == nullptr && is_for_owned(ctx, name)) {
        // A counter used nowhere else gets its slot where the loop starts.
        lower_var counter{};
        counter.name = name;
        counter.kind = LOWER_VAR_SLOT;
        ZRV_TRY(lower_resolve_var_type(ctx, ZRV_NODE_NONE, name, 0, &lower_node(ctx, id)->span, &counter.type));
        uint32_t size = lower_var_storage_size(&counter.type);
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, &counter.slot, name, size > 4 ? size : 0));
        ctx->state->locals.push_back(counter);
        var = &ctx->state->locals.back();
    }
    if (var == nullptr || var->kind == LOWER_VAR_CONST || var->type.is_array || var->type.is_record ||
        var->type.is_string)
        return lower_error(ctx, id, ZRV_SEM_ERR_NOT_ASSIGNABLE, "the FOR counter '%.*s' must be a number variable",
                           static_cast<int>(name.length), name.data);
    ZRV_TRY(lower_place_of_var(ctx, var, out));
    if (out->address == 0)
        return ZRV_STATUS_OK;  // a global is named by its symbol
    return ZRV_STATUS_OK;
}

struct for_blocks {
    uint32_t init, cond, body, step, exit;
};

// The loop's blocks, entered at for.init.
zrv_status begin_for_blocks(zrv_lowering* ctx, for_blocks* blocks) {
    ZRV_TRY(lower_new_block(ctx, "for.init", &blocks->init));
    ZRV_TRY(lower_new_block(ctx, "for.cond", &blocks->cond));
    ZRV_TRY(lower_new_block(ctx, "for.body", &blocks->body));
    ZRV_TRY(lower_new_block(ctx, "for.step", &blocks->step));
    ZRV_TRY(lower_new_block(ctx, "for.exit", &blocks->exit));
    ZRV_TRY(lower_br(ctx, blocks->init));
    return lower_activate(ctx, blocks->init);
}

// The body (EXIT FOR leaves to for.exit, ITERATE FOR goes to for.step), then for.step entered.
zrv_status lower_for_body(zrv_lowering* ctx, const zrv_ast_for_stmt& stmt, const for_blocks& blocks) {
    ZRV_TRY(lower_activate(ctx, blocks.body));
    {
        loop_scope scope(ctx, LOWER_LOOP_FOR, blocks.exit, blocks.step);
        ZRV_TRY(lower_stmt(ctx, stmt.body));
    }
    if (lower_block_open(ctx))
        ZRV_TRY(lower_br(ctx, blocks.step));
    return lower_activate(ctx, blocks.step);
}

// counter += step in the counter's type (a step known while lowering is made here, after the
// counter's load), back to the test, and the code after the loop.
zrv_status lower_for_advance(zrv_lowering* ctx, const lower_place& counter, uint32_t step_value, uint32_t type,
                             const int64_t* constant_step, const for_blocks& blocks) {
    uint32_t current = 0, next = 0;
    ZRV_TRY(lower_load_place(ctx, &counter, &current));
    if (constant_step != nullptr)
        ZRV_TRY(lower_const(ctx, *constant_step, &step_value));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ADD, type, true, {{current, type}, {step_value, type}}, &next));
    ZRV_TRY(lower_store_place(ctx, &counter, next));
    ZRV_TRY(lower_br(ctx, blocks.cond));
    return lower_activate(ctx, blocks.exit);
}

// The loop test. With a step whose sign is known only at run time, both sides are first XORed
// with the step's sign mask (0 for a step >= 0, -1 for a negative one): ~a <= ~b holds exactly when
// a >= b, so one comparison serves both directions. The mask and the flipped end were computed
// once before the loop.
zrv_status for_condition(zrv_lowering* ctx, const zrv_ast_for_stmt& stmt, const lower_place& counter,
                         uint32_t end_value, bool step_known, int64_t step_constant, uint32_t sign_mask,
                         uint32_t* out) {
    uint32_t current = 0;
    ZRV_TRY(lower_load_place(ctx, &counter, &current));
    if (end_value == 0)
        ZRV_TRY(lower_number(ctx, stmt.end, &end_value));
    if (step_known)
        return lower_emit(ctx, step_constant >= 0 ? ZRV_IR_OP_ICMP_LE : ZRV_IR_OP_ICMP_GE, ZRV_IR_TYPE_I1, true,
                          {{current, ZRV_IR_TYPE_I32}, {end_value, ZRV_IR_TYPE_I32}}, out);
    uint32_t flipped = 0;
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_XOR, ZRV_IR_TYPE_I32, true, {{current, ZRV_IR_TYPE_I32}, {sign_mask, ZRV_IR_TYPE_I32}},
                       &flipped));
    return lower_emit(ctx, ZRV_IR_OP_ICMP_LE, ZRV_IR_TYPE_I1, true,
                      {{flipped, ZRV_IR_TYPE_I32}, {end_value, ZRV_IR_TYPE_I32}}, out);
}

// The step's sign mask (step >> 31, arithmetic) and the end XORed with it, for for_condition.
zrv_status for_sign_mask(zrv_lowering* ctx, uint32_t step_value, uint32_t* end_value, uint32_t* mask) {
    uint32_t bits = 0, flipped_end = 0;
    ZRV_TRY(lower_const(ctx, 31, &bits));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ASHR, ZRV_IR_TYPE_I32, true, {{step_value, ZRV_IR_TYPE_I32}, {bits, ZRV_IR_TYPE_I32}},
                       mask));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_XOR, ZRV_IR_TYPE_I32, true, {{*end_value, ZRV_IR_TYPE_I32}, {*mask, ZRV_IR_TYPE_I32}},
                       &flipped_end));
    *end_value = flipped_end;
    return ZRV_STATUS_OK;
}

// The IR type of the counter FOR names (an undeclared one by its suffix).
zrv_status counter_type(zrv_lowering* ctx, zrv_node_id id, zrv_string_view name, uint32_t* out) {
    lower_var_type type{};
    if (const lower_var* var = lower_find_var(ctx, name))
        type = var->type;
    else
        ZRV_TRY(lower_resolve_var_type(ctx, ZRV_NODE_NONE, name, 0, &lower_node(ctx, id)->span, &type));
    *out = lower_var_ir_type(ctx, &type);
    return ZRV_STATUS_OK;
}

// The sign of a step written as a number (with or without a minus): 1 or -1; 0 when unknown.
int written_sign(const zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_node* node = lower_node(ctx, id);
    if (node == nullptr)
        return 0;
    if (node->kind == ZRV_AST_UNARY_EXPR && node->as.unary_expr.op == ZRV_TOK_MINUS)
        return -written_sign(ctx, node->as.unary_expr.operand);
    return node->kind == ZRV_AST_LITERAL_EXPR && (node->as.literal_expr.token.kind == ZRV_TOK_INTEGER_LITERAL ||
                                                  node->as.literal_expr.token.kind == ZRV_TOK_REAL_LITERAL)
               ? 1
               : 0;
}

// FOR with a SINGLE, DOUBLE or EXTENDED counter: start, end and step in the counter's type,
// evaluated once before the loop. A step whose sign is not written is tested at run time:
// the loop goes on while (step >= 0 AND counter <= end) OR (step < 0 AND counter >= end).
zrv_status lower_float_for(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_for_stmt& stmt, uint32_t type) {
    uint32_t start = 0, end_value = 0, step_value = 0, zero = 0, rising = 0, falling = 0;
    ZRV_TRY(lower_number_as(ctx, stmt.start, type, &start));
    ZRV_TRY(lower_number_as(ctx, stmt.end, type, &end_value));
    if (stmt.step != ZRV_NODE_NONE)
        ZRV_TRY(lower_number_as(ctx, stmt.step, type, &step_value));
    else
        ZRV_TRY(lower_const(ctx, 1, &step_value));
    ZRV_TRY(lower_convert(ctx, step_value, type, &step_value));
    int sign = stmt.step == ZRV_NODE_NONE ? 1 : written_sign(ctx, stmt.step);
    if (sign == 0) {
        ZRV_TRY(lower_const(ctx, 0, &zero));
        ZRV_TRY(lower_convert(ctx, zero, type, &zero));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_GE, ZRV_IR_TYPE_I1, true, {{step_value, type}, {zero, type}}, &rising));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_LT, ZRV_IR_TYPE_I1, true, {{step_value, type}, {zero, type}}, &falling));
    }
    for_blocks blocks{};
    ZRV_TRY(begin_for_blocks(ctx, &blocks));
    lower_place counter{};
    ZRV_TRY(counter_place(ctx, id, stmt.variable, &counter));
    ZRV_TRY(lower_store_place(ctx, &counter, start));
    ZRV_TRY(lower_br(ctx, blocks.cond));

    ZRV_TRY(lower_activate(ctx, blocks.cond));
    uint32_t current = 0, test = 0;
    ZRV_TRY(lower_load_place(ctx, &counter, &current));
    if (sign != 0) {
        ZRV_TRY(lower_emit(ctx, sign > 0 ? ZRV_IR_OP_ICMP_LE : ZRV_IR_OP_ICMP_GE, ZRV_IR_TYPE_I1, true,
                           {{current, type}, {end_value, type}}, &test));
    } else {
        uint32_t below = 0, above = 0, up = 0, down = 0;
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_LE, ZRV_IR_TYPE_I1, true, {{current, type}, {end_value, type}}, &below));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_GE, ZRV_IR_TYPE_I1, true, {{current, type}, {end_value, type}}, &above));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_AND, ZRV_IR_TYPE_I32, true, {{below, ZRV_IR_TYPE_I32}, {rising, ZRV_IR_TYPE_I32}},
                           &up));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_AND, ZRV_IR_TYPE_I32, true,
                           {{above, ZRV_IR_TYPE_I32}, {falling, ZRV_IR_TYPE_I32}}, &down));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_OR, ZRV_IR_TYPE_I32, true, {{up, ZRV_IR_TYPE_I32}, {down, ZRV_IR_TYPE_I32}},
                           &test));
    }
    ZRV_TRY(lower_cond_br(ctx, test, blocks.body, blocks.exit));
    ZRV_TRY(lower_for_body(ctx, stmt, blocks));
    return lower_for_advance(ctx, counter, step_value, type, nullptr, blocks);
}

}  // namespace

zrv_status lower_for_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_for_stmt stmt = lower_node(ctx, id)->as.for_stmt;
    uint32_t type = 0;
    ZRV_TRY(counter_type(ctx, id, stmt.variable, &type));
    if (lower_ir_type_is_float(type))
        return lower_float_for(ctx, id, stmt, type);
    int64_t step_constant = 1;
    bool step_known = stmt.step == ZRV_NODE_NONE || constant_value(ctx, stmt.step, &step_constant);
    // End and step are evaluated once. When they are not literals, start, end and step (in that
    // order) are evaluated before the loop's blocks exist, so that blocks their evaluation needs
    // (array bounds checks) come before the blocks that use the values.
    bool evaluate_first = !is_literal(ctx, stmt.end) || !step_known;
    uint32_t start = 0, end_value = 0, step_value = 0;
    if (evaluate_first) {
        ZRV_TRY(lower_number(ctx, stmt.start, &start));
        ZRV_TRY(lower_number(ctx, stmt.end, &end_value));
        if (!step_known)
            ZRV_TRY(lower_number(ctx, stmt.step, &step_value));
    }
    uint32_t sign_mask = 0, test_end = end_value;
    if (!step_known)
        ZRV_TRY(for_sign_mask(ctx, step_value, &test_end, &sign_mask));
    for_blocks blocks{};
    ZRV_TRY(begin_for_blocks(ctx, &blocks));
    lower_place counter{};
    ZRV_TRY(counter_place(ctx, id, stmt.variable, &counter));
    if (counter.address == 0 && counter.symbol.length == 0)
        return ZRV_STATUS_INTERNAL_ERROR;
    if (!evaluate_first)
        ZRV_TRY(lower_number(ctx, stmt.start, &start));
    ZRV_TRY(lower_store_place(ctx, &counter, start));
    ZRV_TRY(lower_br(ctx, blocks.cond));

    ZRV_TRY(lower_activate(ctx, blocks.cond));
    uint32_t test = 0;
    ZRV_TRY(for_condition(ctx, stmt, counter, test_end, step_known, step_constant, sign_mask, &test));
    ZRV_TRY(lower_cond_br(ctx, test, blocks.body, blocks.exit));
    ZRV_TRY(lower_for_body(ctx, stmt, blocks));
    return lower_for_advance(ctx, counter, step_value, ZRV_IR_TYPE_I32, step_known ? &step_constant : nullptr,
                             blocks);
}

zrv_status lower_while_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_while_stmt stmt = lower_node(ctx, id)->as.while_stmt;
    uint32_t cond = 0, body = 0, exit = 0;
    ZRV_TRY(lower_new_block(ctx, "while.cond", &cond));
    ZRV_TRY(lower_new_block(ctx, "while.body", &body));
    ZRV_TRY(lower_new_block(ctx, "while.exit", &exit));
    ZRV_TRY(lower_br(ctx, cond));
    ZRV_TRY(lower_activate(ctx, cond));
    uint32_t test = 0;
    ZRV_TRY(lower_condition(ctx, stmt.condition, &test));
    ZRV_TRY(lower_cond_br(ctx, test, body, exit));
    ZRV_TRY(lower_activate(ctx, body));
    {
        loop_scope scope(ctx, LOWER_LOOP_WHILE, exit, cond);
        ZRV_TRY(lower_stmt(ctx, stmt.body));
    }
    if (lower_block_open(ctx))
        ZRV_TRY(lower_br(ctx, cond));
    return lower_activate(ctx, exit);
}

zrv_status lower_do_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_do_stmt stmt = lower_node(ctx, id)->as.do_stmt;
    bool tested = stmt.condition != ZRV_NODE_NONE;
    zrv_string_view cond_name{};
    ZRV_TRY(make_block_name(ctx, "do.cond", &cond_name));
    uint32_t cond = 0, body = 0, exit = 0;
    if (tested) {
        zrv_ir_block* block = zrv_ir_add_block(ctx->builder, cond_name);
        if (block == nullptr)
            return ZRV_STATUS_OUT_OF_MEMORY;
        cond = block->id;
    }
    ZRV_TRY(lower_new_block(ctx, "do.body", &body));
    ZRV_TRY(lower_new_block(ctx, "do.exit", &exit));
    ZRV_TRY(lower_br(ctx, tested && stmt.test_first ? cond : body));
    ZRV_TRY(lower_activate(ctx, body));
    {
        // ITERATE runs the test, wherever it is written.
        loop_scope scope(ctx, LOWER_LOOP_DO, exit, tested ? cond : body);
        ZRV_TRY(lower_stmt(ctx, stmt.body));
    }
    if (lower_block_open(ctx))
        ZRV_TRY(lower_br(ctx, tested ? cond : body));
    if (tested) {
        ZRV_TRY(lower_activate(ctx, cond));
        uint32_t test = 0;
        ZRV_TRY(lower_condition(ctx, stmt.condition, &test));
        ZRV_TRY(stmt.is_until ? lower_cond_br(ctx, test, exit, body) : lower_cond_br(ctx, test, body, exit));
    }
    return lower_activate(ctx, exit);
}
