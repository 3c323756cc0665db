// The statement dispatcher and the simple statements: assignments (with compound operators),
// IF, PRINT, INPUT, declarations inside bodies, REDIM, labels and inline assembly.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Directive token kind of the breakpoint directive ("int 3").
constexpr uint32_t kBreakpointDirective = 57;

// The binary operator a compound assignment applies.
uint32_t compound_operator(uint32_t op) {
    switch (op) {
    case ZRV_TOK_PLUS_ASSIGN: return ZRV_TOK_PLUS;
    case ZRV_TOK_MINUS_ASSIGN: return ZRV_TOK_MINUS;
    case ZRV_TOK_STAR_ASSIGN: return ZRV_TOK_STAR;
    case ZRV_TOK_SLASH_ASSIGN: return ZRV_TOK_SLASH;
    case ZRV_TOK_BACKSLASH_ASSIGN: return ZRV_TOK_BACKSLASH;
    case ZRV_TOK_AND_ASSIGN: return ZRV_TOK_KW_AND;
    case ZRV_TOK_OR_ASSIGN: return ZRV_TOK_KW_OR;
    case ZRV_TOK_XOR_ASSIGN: return ZRV_TOK_KW_XOR;
    case ZRV_TOK_MOD_ASSIGN: return ZRV_TOK_KW_MOD;
    default: return 0;
    }
}

// The target node names the procedure's result; var is what the name found among the variables
// (a variable of that name hides the result).
bool targets_result(const zrv_lowering* ctx, const zrv_ast_node* node, const lower_var* var) {
    const lower_proc* proc = ctx->state->proc;
    if (node == nullptr || node->kind != ZRV_AST_IDENTIFIER_EXPR || proc == nullptr || !proc->has_result ||
        var != nullptr)
        return false;
    zrv_string_view name = node->as.identifier_expr.name;
    return lower_names_equal(name, zrv_sv("FUNCTION")) || lower_names_equal(name, proc->name);
}

zrv_status store_result(zrv_lowering* ctx, zrv_node_id value_node) {
    lower_value value{};
    uint32_t type = ctx->state->proc->result_type;
    ZRV_TRY(ctx->state->proc->returns_string ? lower_string(ctx, value_node, &value.id)
                                             : lower_number_as(ctx, value_node, type, &value.id));
    if (ctx->state->result_slot == 0) {
        // The result's only assignment is the procedure's last statement: it is returned at once.
        return lower_return(ctx, value.id);
    }
    if (ctx->state->proc->returns_string) {
        lower_place result{};
        result.address = ctx->state->result_slot;
        result.type.is_string = 1;
        return lower_store_string(ctx, &result, value.id);
    }
    return lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false,
                      {{value.id, type}, {ctx->state->result_slot, ZRV_IR_TYPE_PTR}}, nullptr);
}

// The built-in a call-form target names (MID$ or BITS), when it is no array.
zrv_string_view assigned_builtin(const zrv_lowering* ctx, zrv_node_id target) {
    const zrv_ast_node* node = lower_node(ctx, target);
    if (node == nullptr || node->kind != ZRV_AST_CALL_EXPR)
        return {};
    const zrv_ast_node* callee = lower_node(ctx, node->as.call_expr.callee);
    if (callee == nullptr || callee->kind != ZRV_AST_IDENTIFIER_EXPR)
        return {};
    zrv_string_view name = callee->as.identifier_expr.name;
    const lower_var* var = lower_find_var(ctx, name);
    if (var != nullptr && var->type.is_array)
        return {};
    zrv_string_view plain = lower_name_without_suffix(name);
    if (lower_names_equal(plain, zrv_sv("MID")) || lower_names_equal(plain, zrv_sv("BITS")))
        return plain;
    return {};
}

// MID$(s, start[, length]) = text builds a new string and stores it back into s (the old text,
// perhaps a literal, is never written).
zrv_status lower_mid_assign(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_call_expr& call, zrv_node_id value_node) {
    if (call.args.count < 2 || call.args.count > 3)
        return lower_error(ctx, id, ZRV_SEM_ERR_ARGUMENT_COUNT, "MID$ assignment takes two or three arguments");
    lower_place place{};
    ZRV_TRY(lower_place_of(ctx, *zrv_buffer_at<zrv_node_id>(&call.args, 0), &place));
    if (!place.type.is_string)
        return lower_error(ctx, id, ZRV_SEM_ERR_NOT_ASSIGNABLE, "MID$ assignment needs a string variable");
    uint32_t address = 0, old = 0, start = 0, text = 0, result = 0;
    ZRV_TRY(lower_place_address(ctx, &place, &address));
    place.address = address;
    ZRV_TRY(lower_load_place(ctx, &place, &old));
    ZRV_TRY(lower_number(ctx, *zrv_buffer_at<zrv_node_id>(&call.args, 1), &start));
    if (call.args.count == 3) {
        uint32_t length = 0;
        ZRV_TRY(lower_number(ctx, *zrv_buffer_at<zrv_node_id>(&call.args, 2), &length));
        ZRV_TRY(lower_string(ctx, value_node, &text));
        ZRV_TRY(lower_runtime_call(ctx, "__ziva32_str_mid_assign_len",
                                   {{old, ZRV_IR_TYPE_PTR}, {start, ZRV_IR_TYPE_I32}, {length, ZRV_IR_TYPE_I32},
                                    {text, ZRV_IR_TYPE_PTR}},
                                   &result));
    } else {
        ZRV_TRY(lower_string(ctx, value_node, &text));
        ZRV_TRY(lower_builtin_op(ctx, id, ZRV_IR_OP_STR_MID_ASSIGN, ZRV_IR_TYPE_PTR,
                                 {{old, ZRV_IR_TYPE_PTR}, {start, ZRV_IR_TYPE_I32}, {text, ZRV_IR_TYPE_PTR}}, &result));
    }
    return lower_store_string(ctx, &place, result);
}

// BITS(var, start, count) = value changes the bits of var in place.
zrv_status lower_bits_assign(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_call_expr& call, zrv_node_id value_node) {
    if (call.args.count != 3)
        return lower_error(ctx, id, ZRV_SEM_ERR_ARGUMENT_COUNT, "BITS assignment takes three arguments");
    lower_place place{};
    ZRV_TRY(lower_place_of(ctx, *zrv_buffer_at<zrv_node_id>(&call.args, 0), &place));
    uint32_t address = 0, start = 0, count = 0, value = 0;
    ZRV_TRY(lower_place_address(ctx, &place, &address));
    ZRV_TRY(lower_number(ctx, *zrv_buffer_at<zrv_node_id>(&call.args, 1), &start));
    ZRV_TRY(lower_number(ctx, *zrv_buffer_at<zrv_node_id>(&call.args, 2), &count));
    ZRV_TRY(lower_number(ctx, value_node, &value));
    return lower_builtin_op(ctx, id, ZRV_IR_OP_BITS_ASSIGN, ZRV_IR_TYPE_VOID,
                            {{address, ZRV_IR_TYPE_PTR}, {start, ZRV_IR_TYPE_I32}, {count, ZRV_IR_TYPE_I32},
                             {value, ZRV_IR_TYPE_I32}},
                            nullptr);
}

zrv_status lower_assign_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_assign_stmt assign = lower_node(ctx, id)->as.assign_stmt;
    // A plain name is looked up once: what it finds decides both whether the result is meant and
    // where the value goes.
    const zrv_ast_node* target = lower_node(ctx, assign.target);
    const lower_var* var = target != nullptr && target->kind == ZRV_AST_IDENTIFIER_EXPR
                               ? lower_find_var(ctx, target->as.identifier_expr.name)
                               : nullptr;
    if (targets_result(ctx, target, var) && assign.op == ZRV_TOK_ASSIGN)
        return store_result(ctx, assign.value);
    zrv_string_view builtin = assigned_builtin(ctx, assign.target);
    if (builtin.length != 0 && assign.op == ZRV_TOK_ASSIGN) {
        const zrv_ast_call_expr call = lower_node(ctx, assign.target)->as.call_expr;
        return lower_names_equal(builtin, zrv_sv("MID")) ? lower_mid_assign(ctx, id, call, assign.value)
                                                         : lower_bits_assign(ctx, id, call, assign.value);
    }
    lower_place place{};
    ZRV_TRY(var != nullptr && var->kind != LOWER_VAR_CONST ? lower_place_of_var(ctx, var, &place)
                                                            : lower_place_of(ctx, assign.target, &place));
    if (place.type.is_record || place.type.is_array)
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "whole TYPE variables and arrays cannot be assigned yet");
    uint32_t value = 0;
    if (assign.op == ZRV_TOK_ASSIGN) {
        ZRV_TRY(place.type.is_string ? lower_string(ctx, assign.value, &value)
                                     : lower_number_as(ctx, assign.value, lower_var_ir_type(ctx, &place.type), &value));
        return place.type.is_string ? lower_store_string(ctx, &place, value) : lower_store_place(ctx, &place, value);
    }
    // Compound assignment: the old value combined with the right-hand side.
    uint32_t address = 0, old = 0, right = 0;
    ZRV_TRY(lower_place_address(ctx, &place, &address));
    place.address = address;
    ZRV_TRY(lower_load_place(ctx, &place, &old));
    if (place.type.is_string) {
        if (assign.op != ZRV_TOK_PLUS_ASSIGN)
            return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "this operator does not apply to strings");
        ZRV_TRY(lower_string(ctx, assign.value, &right));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STR_CONCAT, ZRV_IR_TYPE_PTR, true,
                           {{old, ZRV_IR_TYPE_PTR}, {right, ZRV_IR_TYPE_PTR}}, &value));
        return lower_store_string(ctx, &place, value);
    }
    uint32_t op = compound_operator(assign.op);
    if (op == 0)
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "this assignment operator is not supported");
    uint32_t right_type = 0;
    ZRV_TRY(lower_numeric(ctx, assign.value, &right, &right_type));
    ZRV_TRY(lower_numeric_binary(ctx, id, op, old, right, &value));
    return lower_store_place(ctx, &place, value);
}

// Lowers one branch of an IF; the statements that followed a single-line IF on its line come
// after the last branch's statement, inside that branch.
zrv_status lower_if_branch(zrv_lowering* ctx, zrv_node_id branch, const std::vector<zrv_node_id>* tail) {
    ZRV_TRY(lower_stmt(ctx, branch));
    if (tail == nullptr)
        return ZRV_STATUS_OK;
    zrv_buffer statements{};
    statements.data = const_cast<zrv_node_id*>(tail->data());
    statements.count = tail->size();
    statements.element_size = sizeof(zrv_node_id);
    return lower_statements(ctx, &statements);
}

zrv_status lower_if_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_if_stmt stmt = lower_node(ctx, id)->as.if_stmt;
    const std::vector<zrv_node_id>* tail = nullptr;
    if (ctx->state->if_tail_owner == id) {
        tail = ctx->state->if_tail;
        ctx->state->if_tail_owner = ZRV_NODE_NONE;
        ctx->state->if_tail = nullptr;
    }
    uint32_t condition = 0;
    ZRV_TRY(lower_condition(ctx, stmt.condition, &condition));
    zrv_string_view then_name{}, else_name{}, merge_name{};
    ZRV_TRY(make_block_name(ctx, "if.then", &then_name));
    ZRV_TRY(make_block_name(ctx, "if.else", &else_name));
    ZRV_TRY(make_block_name(ctx, "if.merge", &merge_name));
    zrv_ir_block* block = zrv_ir_add_block(ctx->builder, then_name);
    if (block == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    uint32_t then_block = block->id, else_block = 0;
    if (stmt.else_branch != ZRV_NODE_NONE) {
        if ((block = zrv_ir_add_block(ctx->builder, else_name)) == nullptr)
            return ZRV_STATUS_OUT_OF_MEMORY;
        else_block = block->id;
    }
    if ((block = zrv_ir_add_block(ctx->builder, merge_name)) == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    uint32_t merge_block = block->id;
    ZRV_TRY(lower_cond_br(ctx, condition, then_block, else_block != 0 ? else_block : merge_block));
    ZRV_TRY(lower_activate(ctx, then_block));
    ZRV_TRY(lower_if_branch(ctx, stmt.then_branch, else_block == 0 ? tail : nullptr));
    if (lower_block_open(ctx))
        ZRV_TRY(lower_br(ctx, merge_block));
    if (else_block != 0) {
        ZRV_TRY(lower_activate(ctx, else_block));
        ZRV_TRY(lower_if_branch(ctx, stmt.else_branch, tail));
        if (lower_block_open(ctx))
            ZRV_TRY(lower_br(ctx, merge_block));
    }
    return lower_activate(ctx, merge_block);
}

zrv_status lower_input_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_input_stmt stmt = lower_node(ctx, id)->as.input_stmt;
    if (stmt.prompt != ZRV_NODE_NONE) {
        uint32_t prompt = 0;
        ZRV_TRY(lower_string(ctx, stmt.prompt, &prompt));
        ZRV_TRY(lower_runtime_call(ctx, "__ziva32_print_str", {{prompt, ZRV_IR_TYPE_PTR}}, nullptr));
    }
    lower_place place{};
    if (stmt.target != ZRV_NODE_NONE) {
        ZRV_TRY(lower_place_of(ctx, stmt.target, &place));
    } else {
        const lower_var* var = lower_find_var(ctx, stmt.variable);
        if (var == nullptr || var->kind == LOWER_VAR_CONST)
            return lower_error(ctx, id, ZRV_SEM_ERR_NOT_ASSIGNABLE, "INPUT needs a variable");
        ZRV_TRY(lower_place_of_var(ctx, var, &place));
    }
    if (place.type.is_record || place.type.is_array)
        return lower_error(ctx, id, ZRV_SEM_ERR_NOT_ASSIGNABLE, "INPUT needs a number or string variable");
    uint32_t address = 0;
    ZRV_TRY(lower_place_address(ctx, &place, &address));
    uint32_t ignored = 0;
    if (lower_ir_type_is_float(lower_var_ir_type(ctx, &place.type))) {
        // The value comes back as an 80-bit number and is stored at the variable's own width:
        // the runtime gets no address to write its 10 bytes to.
        uint32_t value = 0, none = 0;
        ZRV_TRY(lower_const(ctx, 0, &none));
        ZRV_TRY(lower_runtime_call(ctx, "__ziva32_input_real", {{none, ZRV_IR_TYPE_PTR}}, &value));
        place.address = address;
        return lower_store_place(ctx, &place, value);
    }
    // The runtime stores into the variable: a number, or the line as a new string.
    return lower_runtime_call(ctx, place.type.is_string ? "__ziva32_input_str" : "__ziva32_input",
                              {{address, ZRV_IR_TYPE_PTR}}, &ignored);
}


zrv_status lower_redim_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_redim_stmt& stmt = *lower_node(ctx, id)->as.redim_stmt;
    const lower_var* var = lower_find_var(ctx, stmt.name);
    if (var == nullptr || !var->type.is_array)
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "REDIM needs an array declared with DIM");
    if (stmt.bounds.count == 0 || stmt.bounds.count > 2)
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "arrays with more than one dimension are not supported yet");
    // REDIM a(n) has the one bound n; REDIM a(lo TO hi) two.
    zrv_node_id first = *zrv_buffer_at<zrv_node_id>(&stmt.bounds, 0);
    if (stmt.bounds.count == 1)
        return lower_bounds_and_redim(ctx, var, ZRV_NODE_NONE, first, stmt.preserve != 0);
    return lower_bounds_and_redim(ctx, var, first, *zrv_buffer_at<zrv_node_id>(&stmt.bounds, 1), stmt.preserve != 0);
}

// A STATIC array keeps its elements between calls: it gets its bounds on the first call only.
zrv_status lower_static_array(zrv_lowering* ctx, const lower_var* var, const zrv_ast_declarator& declarator) {
    lower_place place{};
    ZRV_TRY(lower_place_of_var(ctx, var, &place));
    uint32_t data = 0, zero = 0, empty = 0, create = 0, done = 0;
    ZRV_TRY(lower_load_place(ctx, &place, &data));
    ZRV_TRY(lower_const(ctx, 0, &zero));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_EQ, ZRV_IR_TYPE_I1, true, {{data, ZRV_IR_TYPE_PTR}, {zero, ZRV_IR_TYPE_I32}},
                       &empty));
    ZRV_TRY(lower_new_block(ctx, "static.dim", &create));
    ZRV_TRY(lower_new_block(ctx, "static.done", &done));
    ZRV_TRY(lower_cond_br(ctx, empty, create, done));
    ZRV_TRY(lower_activate(ctx, create));
    ZRV_TRY(lower_bounds_and_redim(ctx, var, declarator.lower, declarator.upper, false));
    ZRV_TRY(lower_br(ctx, done));
    return lower_activate(ctx, done);
}

// A declaration inside a body: its slots exist from the entry on; here arrays get their bounds and
// initialisers their values.
zrv_status lower_local_declaration(zrv_lowering* ctx, zrv_node_id id) {
    zrv_node_id root = lower_node(ctx, id)->as.directive_decl->side_root;
    const zrv_ast_node* decl = lower_node(ctx, root);
    if (decl == nullptr || decl->kind != ZRV_AST_VAR_DECL)
        return ZRV_STATUS_OK;
    const zrv_buffer* declarators = &decl->as.var_decl->declarators;
    for (size_t i = 0; i < declarators->count; ++i) {
        const zrv_ast_declarator declarator = *zrv_buffer_at<zrv_ast_declarator>(declarators, i);
        const lower_var* var = lower_find_var(ctx, declarator.name);
        if (var == nullptr)
            continue;
        if (var->type.is_array && declarator.upper != ZRV_NODE_NONE) {
            const lower_var copy = *var;
            if (decl->as.var_decl->storage_class == ZRV_AST_STORAGE_STATIC)
                ZRV_TRY(lower_static_array(ctx, &copy, declarator));
            else
                ZRV_TRY(lower_bounds_and_redim(ctx, &copy, declarator.lower, declarator.upper, false));
        }
        if (declarator.init != ZRV_NODE_NONE && !var->type.is_array && !var->type.is_record) {
            lower_place place{};
            const lower_var copy = *var;
            ZRV_TRY(lower_place_of_var(ctx, &copy, &place));
            uint32_t value = 0;
            ZRV_TRY(place.type.is_string
                        ? lower_string(ctx, declarator.init, &value)
                        : lower_number_as(ctx, declarator.init, lower_var_ir_type(ctx, &place.type), &value));
            ZRV_TRY(place.type.is_string ? lower_store_string(ctx, &place, value) : lower_store_place(ctx, &place, value));
        }
    }
    return ZRV_STATUS_OK;
}

zrv_status lower_directive(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_directive_decl& directive = *lower_node(ctx, id)->as.directive_decl;
    if (directive.side_root != ZRV_NODE_NONE && directive.directive_kind == ZRV_TOK_KW_GLOBALMEM)
        return lower_call_stmt(ctx, directive.side_root);  // GLOBALMEM ALLOC ... TO handle
    if (directive.side_root != ZRV_NODE_NONE)
        return lower_local_declaration(ctx, id);
    if (directive.directive_kind == kBreakpointDirective) {
        // The breakpoint directive.
        zrv_string_view text{};
        ZRV_TRY(zrv_ir_module_copy_text(ctx->builder->module, zrv_sv("int 3"), &text));
        return lower_emit(ctx, ZRV_IR_OP_INLINEASM, ZRV_IR_TYPE_NONE, false, {}, nullptr, text);
    }
    return ZRV_STATUS_OK;
}

// Records where each line of an ASM block stands; the first line's index + 1 is the immediate
// of the block's inlineasm instruction.
zrv_status record_asm_lines(zrv_ir_module* module, const zrv_buffer& marks, size_t count, int64_t* first) {
    *first = 0;
    if (!zrv_buffer_holds<zrv_ast_asm_line>(&marks) || marks.count != count)
        return ZRV_STATUS_OK;  // a tree made without places: the lines are reported without one
    if (!zrv_buffer_holds<zrv_ir_asm_line>(&module->asm_lines))
        ZRV_TRY(zrv_buffer_init_for<zrv_ir_asm_line>(&module->asm_lines, count));
    *first = static_cast<int64_t>(module->asm_lines.count) + 1;
    for (size_t i = 0; i < count; ++i) {
        const zrv_ast_asm_line* mark = zrv_buffer_at<zrv_ast_asm_line>(&marks, i);
        uint32_t flags = 0;
        if (mark->flags & ZRV_AST_ASM_LINE_LABEL)
            flags |= ZRV_IR_ASM_LINE_LABEL;
        if (mark->flags & ZRV_AST_ASM_LINE_SPLIT)
            flags |= ZRV_IR_ASM_LINE_SPLIT;
        ZRV_TRY(zrv_buffer_push(&module->asm_lines, zrv_ir_asm_line{mark->span, flags}));
    }
    return ZRV_STATUS_OK;
}

zrv_status lower_asm_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_asm_stmt& block = *lower_node(ctx, id)->as.asm_stmt;
    const zrv_buffer& lines = block.lines;
    if (lines.count == 0)
        return ZRV_STATUS_OK;
    zrv_string_builder text{};
    zrv_scope_guard release([&] { zrv_string_builder_release(&text); });
    ZRV_TRY(zrv_string_builder_init(&text, 64));
    for (size_t i = 0; i < lines.count; ++i) {
        if (i != 0)
            ZRV_TRY(zrv_string_builder_append_cstr(&text, "\n"));
        ZRV_TRY(zrv_string_builder_append(&text, *zrv_buffer_at<zrv_string_view>(&lines, i)));
    }
    zrv_string_view kept{};
    ZRV_TRY(zrv_ir_module_copy_text(ctx->builder->module, zrv_sv(text), &kept));
    int64_t first_line = 0;
    ZRV_TRY(record_asm_lines(ctx->builder->module, block.line_marks, lines.count, &first_line));
    return lower_emit(ctx, ZRV_IR_OP_INLINEASM, ZRV_IR_TYPE_NONE, false, {}, nullptr, kept, first_line);
}

zrv_status lower_sleep_stmt(zrv_lowering* ctx, zrv_node_id id) {
    uint32_t duration = 0;
    zrv_node_id expr = lower_node(ctx, id)->as.sleep_stmt.duration;
    if (expr != ZRV_NODE_NONE)
        ZRV_TRY(lower_number(ctx, expr, &duration));
    else
        ZRV_TRY(lower_const(ctx, 0, &duration));
    return lower_emit(ctx, ZRV_IR_OP_SLEEP, ZRV_IR_TYPE_VOID, false, {{duration, ZRV_IR_TYPE_I32}}, nullptr);
}

}  // namespace

namespace {

bool is_single_line_if(const zrv_ast_node* node, const zrv_lowering* ctx) {
    if (node == nullptr || node->kind != ZRV_AST_IF_STMT)
        return false;
    const zrv_ast_node* then_part = lower_node(ctx, node->as.if_stmt.then_branch);
    return then_part != nullptr && then_part->kind != ZRV_AST_BLOCK_STMT;
}

// The IF whose last branch takes the statements written after a single-line IF on its line: the
// innermost single-line IF along the chain of last branches (IF a THEN IF b THEN x: y puts y
// under IF b).
zrv_node_id tail_owner_of(const zrv_lowering* ctx, zrv_node_id id) {
    for (;;) {
        const zrv_ast_if_stmt& stmt = lower_node(ctx, id)->as.if_stmt;
        zrv_node_id last = stmt.else_branch != ZRV_NODE_NONE ? stmt.else_branch : stmt.then_branch;
        if (!is_single_line_if(lower_node(ctx, last), ctx))
            return id;
        id = last;
    }
}

}  // namespace

// A single-line IF ends with its line: IF c THEN a: b runs b only when c holds. The parser keeps
// such a statement's colon-separated followers as siblings of the IF, so they are gathered here
// by their line and lowered inside the IF's last branch.
zrv_status lower_statements(zrv_lowering* ctx, const zrv_buffer* statements) {
    for (size_t i = 0; i < statements->count; ++i) {
        zrv_node_id statement = *zrv_buffer_at<zrv_node_id>(statements, i);
        const zrv_ast_node* node = lower_node(ctx, statement);
        std::vector<zrv_node_id> tail;
        if (is_single_line_if(node, ctx)) {
            const zrv_source_span line = node->span;
            for (size_t j = i + 1; j < statements->count; ++j) {
                zrv_node_id next = *zrv_buffer_at<zrv_node_id>(statements, j);
                const zrv_ast_node* follower = lower_node(ctx, next);
                if (follower == nullptr || follower->span.file_id != line.file_id ||
                    follower->span.start_line != line.start_line)
                    break;
                tail.push_back(next);
            }
        }
        uint32_t mark = 0;  // where RESUME finds the statement (procedures with a handler)
        ZRV_TRY(lower_statement_begin(ctx, statement, &mark));
        if (!tail.empty()) {
            ctx->state->if_tail_owner = tail_owner_of(ctx, statement);
            ctx->state->if_tail = &tail;
        }
        // OPEN ... LEN = n reaches lowering as OPEN followed by an assignment to LEN.
        zrv_node_id next = i + 1 < statements->count ? *zrv_buffer_at<zrv_node_id>(statements, i + 1) : ZRV_NODE_NONE;
        zrv_node_id length = tail.empty() ? lower_open_record_length(ctx, statement, next) : ZRV_NODE_NONE;
        if (length != ZRV_NODE_NONE) {
            ZRV_TRY(lower_open_stmt_with_length(ctx, statement, length));
            ++i;
        } else {
            ZRV_TRY(lower_stmt(ctx, statement));
        }
        ZRV_TRY(lower_statement_end(ctx, mark));
        i += tail.size();
    }
    return ZRV_STATUS_OK;
}

namespace {

zrv_status lower_stmt_kind(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_node* node);

// Statements that hold others; their own temporaries may lie on paths that do not meet at the
// end, so what is left of them is dropped there rather than freed.
bool holds_statements(uint32_t kind) {
    return kind == ZRV_AST_BLOCK_STMT || kind == ZRV_AST_IF_STMT || kind == ZRV_AST_SELECT_STMT ||
           kind == ZRV_AST_FOR_STMT || kind == ZRV_AST_DO_STMT || kind == ZRV_AST_WHILE_STMT ||
           kind == ZRV_AST_TRY_STMT;
}

}  // namespace

zrv_status lower_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_node* node = lower_node(ctx, id);
    if (node == nullptr)
        return ZRV_STATUS_OK;
    size_t mark = ctx->state->string_temps.size();
    uint32_t kind = node->kind;
    ZRV_TRY(lower_stmt_kind(ctx, id, node));
    // Fresh strings the statement made and did not use are freed where it ends.
    return lower_release_temps_from(ctx, mark, !holds_statements(kind));
}

namespace {

zrv_status lower_stmt_kind(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_node* node) {
    switch (node->kind) {
    case ZRV_AST_BLOCK_STMT: {
        const zrv_buffer statements = node->as.block_stmt.statements;
        return lower_statements(ctx, &statements);
    }
    case ZRV_AST_DIRECTIVE_DECL:
        return lower_directive(ctx, id);
    case ZRV_AST_LABEL_STMT:
        return lower_label_stmt(ctx, id);
    case ZRV_AST_ASSIGN_STMT:
        return lower_assign_stmt(ctx, id);
    case ZRV_AST_CALL_STMT:
    case ZRV_AST_THREAD_STMT:
    case ZRV_AST_DIALOG_STMT:
    case ZRV_AST_CONTROL_STMT:
    case ZRV_AST_GRAPHIC_STMT:
    case ZRV_AST_NET_STMT:
        return lower_call_stmt(ctx, id);
    case ZRV_AST_IF_STMT:
        return lower_if_stmt(ctx, id);
    case ZRV_AST_SELECT_STMT:
        return lower_select_stmt(ctx, id);
    case ZRV_AST_FOR_STMT:
        return lower_for_stmt(ctx, id);
    case ZRV_AST_DO_STMT:
        return lower_do_stmt(ctx, id);
    case ZRV_AST_WHILE_STMT:
        return lower_while_stmt(ctx, id);
    case ZRV_AST_JUMP_STMT:
        return lower_jump_stmt(ctx, id);
    case ZRV_AST_TRY_STMT:
        return lower_try_stmt(ctx, id);
    case ZRV_AST_REDIM_STMT:
        return lower_redim_stmt(ctx, id);
    case ZRV_AST_ASM_STMT:
        return lower_asm_stmt(ctx, id);
    case ZRV_AST_PRINT_STMT:
        return lower_print_stmt(ctx, id);
    case ZRV_AST_SLEEP_STMT:
        return lower_sleep_stmt(ctx, id);
    case ZRV_AST_INPUT_STMT:
        return lower_input_stmt(ctx, id);
    case ZRV_AST_ON_STMT:
        return lower_on_stmt(ctx, id);
    case ZRV_AST_DATA_STMT:
        return ZRV_STATUS_OK;  // its items are added when the program starts
    case ZRV_AST_READ_STMT:
        return lower_data_read_stmt(ctx, id);
    case ZRV_AST_RESTORE_STMT:
        return lower_restore_stmt(ctx, id);
    case ZRV_AST_MSGBOX_STMT:
        return lower_not_available(ctx, id, zrv_sv("MSGBOX"));
    case ZRV_AST_OPEN_STMT:
        return lower_open_stmt(ctx, id);
    case ZRV_AST_CLOSE_STMT:
        return lower_close_stmt(ctx, id);
    default:
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "this statement is not supported yet");
    }
}

}  // namespace
