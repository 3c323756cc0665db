// Jumps of one procedure: every GOTO, GOSUB, ON ... GOTO/GOSUB, ON ERROR GOTO and RESUME names
// a label of the same procedure (labels compare without regard to case), RESTORE a label of the
// module, and every EXIT or ITERATE stands inside a loop of its kind. EXIT SUB, EXIT FUNCTION
// and EXIT PROPERTY leave the procedure and are always allowed.
//
// The body is walked twice: first to collect the labels (a jump may go forwards), then to check
// the jumps with the loops that enclose each of them.
#include "frontend/ast_walk.h"
#include "semantic/analyzer_internal.h"

namespace {

constexpr int kMaxDepth = 1024;  // the parser bounds nesting well below this

int length_of(zrv_string_view name) { return static_cast<int>(name.length); }

struct loop_depths {
    uint32_t for_loops;
    uint32_t do_loops;
    uint32_t while_loops;
};

struct jump_walk {
    zrv_analyzer* analyzer;
    zrv_string_view procedure;
    zrv_buffer labels;  // zrv_string_view, in source order
    // u32: 1 + the index of a label, by the hash of its name (open addressing, 0 is free), so
    // that a procedure of thousands of labels and jumps is checked in linear time.
    zrv_buffer slots;
};

// The slot of the label of that name, or the free slot where it would go.
uint32_t* label_slot(const jump_walk& walk, zrv_string_view name) {
    size_t mask = walk.slots.count - 1;
    uint32_t* slots = zrv_buffer_items<uint32_t>(&walk.slots);
    for (size_t at = zrv_string_view_ihash(name) & mask;; at = (at + 1) & mask) {
        if (slots[at] == 0 ||
            zrv_symbol_name_matches(*zrv_buffer_at<zrv_string_view>(&walk.labels, slots[at] - 1), name, true))
            return &slots[at];
    }
}

bool has_label(const jump_walk& walk, zrv_string_view name) {
    return walk.slots.count != 0 && *label_slot(walk, name) != 0;
}

// Adds the name to the labels; the slots keep at least half of their entries free.
zrv_status add_label(jump_walk* walk, zrv_string_view name) {
    ZRV_TRY(zrv_buffer_push(&walk->labels, name));
    size_t needed = walk->labels.count * 2;
    if (walk->slots.count < needed) {
        size_t count = walk->slots.count == 0 ? 16 : walk->slots.count;
        while (count < needed)
            count *= 2;
        walk->slots.count = 0;
        ZRV_TRY(zrv_buffer_resize(&walk->slots, count));
        for (size_t i = 0; i + 1 < walk->labels.count; ++i)
            *label_slot(*walk, *zrv_buffer_at<zrv_string_view>(&walk->labels, i)) = static_cast<uint32_t>(i + 1);
    }
    *label_slot(*walk, name) = static_cast<uint32_t>(walk->labels.count);
    return ZRV_STATUS_OK;
}

// Calls step on the statement and on every statement nested in it (branches, loop bodies, case
// arms, TRY parts), with the loops around each.
template <typename Step>
zrv_status visit(jump_walk* walk, zrv_node_id id, loop_depths loops, int depth, Step& step) {
    const zrv_ast_node* node = zrv_analyzer_node(walk->analyzer, id);
    if (node == nullptr || depth > kMaxDepth)
        return ZRV_STATUS_OK;
    ZRV_TRY(step(node, loops));
    if (node->kind == ZRV_AST_FOR_STMT)
        ++loops.for_loops;
    else if (node->kind == ZRV_AST_DO_STMT)
        ++loops.do_loops;
    else if (node->kind == ZRV_AST_WHILE_STMT)
        ++loops.while_loops;
    return zrv_ast_for_each_statement_child(zrv_analyzer_pool_of(walk->analyzer, id), id, [&](zrv_node_id child) {
        return visit(walk, child, loops, depth + 1, step);
    });
}

zrv_status collect_label(jump_walk* walk, const zrv_ast_node* node) {
    zrv_string_view name = node->as.label_stmt.name;
    if (has_label(*walk, name))
        return zrv_analyzer_error(walk->analyzer, node->id, ZRV_SEM_ERR_DUPLICATE_LABEL,
                                  "duplicate label '%.*s' in '%.*s'", length_of(name), name.data,
                                  length_of(walk->procedure), walk->procedure.data);
    return add_label(walk, name);
}

zrv_status require_label(jump_walk* walk, zrv_node_id at, zrv_string_view name) {
    if (has_label(*walk, name))
        return ZRV_STATUS_OK;
    return zrv_analyzer_error(walk->analyzer, at, ZRV_SEM_ERR_UNKNOWN_LABEL, "label '%.*s' is not defined in '%.*s'",
                              length_of(name), name.data, length_of(walk->procedure), walk->procedure.data);
}

// DATA belongs to the module, so RESTORE may name a label of any procedure.
zrv_status require_module_label(jump_walk* walk, zrv_node_id at, zrv_string_view name) {
    const zrv_buffer* nodes = walk->analyzer->nodes;
    for (size_t i = 0; i < nodes->count; ++i) {
        const zrv_ast_node* node = zrv_buffer_at<zrv_ast_node>(nodes, i);
        if (node->kind == ZRV_AST_LABEL_STMT && zrv_symbol_name_matches(node->as.label_stmt.name, name, true))
            return ZRV_STATUS_OK;
    }
    return zrv_analyzer_error(walk->analyzer, at, ZRV_SEM_ERR_UNKNOWN_LABEL, "label '%.*s' is not defined",
                              length_of(name), name.data);
}

struct loop_rule {
    uint32_t jump_kind;
    const char* words;  // the statement as written
    const char* loop;   // "" for any loop
};

constexpr loop_rule kLoopRules[] = {
    {ZRV_AST_JUMP_EXIT, "EXIT", ""},
    {ZRV_AST_JUMP_EXIT_FOR, "EXIT FOR", "FOR"},
    {ZRV_AST_JUMP_EXIT_DO, "EXIT DO", "DO"},
    {ZRV_AST_JUMP_EXIT_WHILE, "EXIT WHILE", "WHILE"},
    {ZRV_AST_JUMP_ITERATE, "ITERATE", ""},
    {ZRV_AST_JUMP_ITERATE_FOR, "ITERATE FOR", "FOR"},
    {ZRV_AST_JUMP_ITERATE_DO, "ITERATE DO", "DO"},
    {ZRV_AST_JUMP_ITERATE_WHILE, "ITERATE WHILE", "WHILE"},
};

uint32_t loops_of_kind(const loop_depths& loops, const char* loop) {
    switch (loop[0]) {
    case 'F': return loops.for_loops;
    case 'D': return loops.do_loops;
    case 'W': return loops.while_loops;
    default: return loops.for_loops + loops.do_loops + loops.while_loops;
    }
}

zrv_status check_jump(jump_walk* walk, const zrv_ast_node* node, const loop_depths& loops) {
    const zrv_ast_jump_stmt& jump = node->as.jump_stmt;
    if (jump.jump_kind == ZRV_AST_JUMP_GOTO || jump.jump_kind == ZRV_AST_JUMP_GOSUB) {
        const char* word = jump.jump_kind == ZRV_AST_JUMP_GOTO ? "GOTO" : "GOSUB";
        // A line number is not a label: the parser leaves the label empty.
        if (jump.label.length == 0)
            return zrv_analyzer_error(walk->analyzer, node->id, ZRV_SEM_ERR_UNKNOWN_LABEL,
                                      "%s needs the name of a label", word);
        return require_label(walk, node->id, jump.label);
    }
    for (const loop_rule& rule : kLoopRules) {
        if (rule.jump_kind != jump.jump_kind || loops_of_kind(loops, rule.loop) != 0)
            continue;
        if (rule.loop[0] == '\0')
            return zrv_analyzer_error(walk->analyzer, node->id, ZRV_SEM_ERR_JUMP_OUTSIDE_LOOP, "%s outside a loop",
                                      rule.words);
        return zrv_analyzer_error(walk->analyzer, node->id, ZRV_SEM_ERR_JUMP_OUTSIDE_LOOP, "%s outside a %s loop",
                                  rule.words, rule.loop);
    }
    return ZRV_STATUS_OK;
}

// ON ERROR GOTO label and RESUME label are calls of ON and RESUME whose one argument names the
// label; ON ERROR GOTO 0 and RESUME NEXT name none.
zrv_status check_call_label(jump_walk* walk, const zrv_ast_node* node) {
    const zrv_ast_node* callee = zrv_analyzer_node(walk->analyzer, node->as.call_stmt->callee);
    auto args = zrv_list_of<zrv_node_id>(node->as.call_stmt->args);
    if (callee == nullptr || callee->kind != ZRV_AST_IDENTIFIER_EXPR || args.count == 0)
        return ZRV_STATUS_OK;
    zrv_string_view word = callee->as.identifier_expr.name;
    bool on_error = zrv_symbol_name_matches(word, zrv_sv("ON"), true);
    if (!on_error && !zrv_symbol_name_matches(word, zrv_sv("RESUME"), true))
        return ZRV_STATUS_OK;
    const zrv_ast_node* target = zrv_analyzer_node(walk->analyzer, args.items[0]);
    if (target == nullptr || target->kind != ZRV_AST_IDENTIFIER_EXPR)
        return ZRV_STATUS_OK;
    zrv_string_view label = target->as.identifier_expr.name;
    if (zrv_symbol_name_matches(label, zrv_sv(on_error ? "0" : "NEXT"), true))
        return ZRV_STATUS_OK;
    return require_label(walk, target->id, label);
}

zrv_status check_statement(jump_walk* walk, const zrv_ast_node* node, const loop_depths& loops) {
    switch (node->kind) {
    case ZRV_AST_JUMP_STMT:
        return check_jump(walk, node, loops);
    case ZRV_AST_ON_STMT:
        for (zrv_string_view label : zrv_list_of<zrv_string_view>(node->as.on_stmt->labels))
            ZRV_TRY(require_label(walk, node->id, label));
        return ZRV_STATUS_OK;
    case ZRV_AST_CALL_STMT:
        return check_call_label(walk, node);
    case ZRV_AST_RESTORE_STMT:
        if (node->as.restore_stmt.label.length == 0)
            return ZRV_STATUS_OK;
        return require_module_label(walk, node->id, node->as.restore_stmt.label);
    default:
        return ZRV_STATUS_OK;
    }
}

}  // namespace

zrv_status zrv_analyzer_check_jumps(zrv_analyzer* analyzer, zrv_node_id procedure) {
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, procedure);
    if (node == nullptr || node->kind != ZRV_AST_PROC_DECL)
        return ZRV_STATUS_INVALID_ARGUMENT;
    jump_walk walk{analyzer, node->as.proc_decl->name, {}, {}};
    auto release = zrv_scope_guard([&] {
        zrv_buffer_release(&walk.labels);
        zrv_buffer_release(&walk.slots);
    });
    ZRV_TRY(zrv_buffer_init_for<zrv_string_view>(&walk.labels, 8));
    ZRV_TRY(zrv_buffer_init_for<uint32_t>(&walk.slots, 0));
    // The walks create no nodes, so the procedure's record stays in place.
    auto collect = [&](const zrv_ast_node* statement, const loop_depths&) {
        return statement->kind == ZRV_AST_LABEL_STMT ? collect_label(&walk, statement) : ZRV_STATUS_OK;
    };
    ZRV_TRY(visit(&walk, procedure, loop_depths{}, 0, collect));
    auto check = [&](const zrv_ast_node* statement, const loop_depths& loops) {
        return check_statement(&walk, statement, loops);
    };
    return visit(&walk, procedure, loop_depths{}, 0, check);
}
