// The --emit-ast text: one line per declaration and statement of the module, indented by depth.
#include "frontend/ast.h"
#include "frontend/ast_walk.h"

namespace {

constexpr const char* kKindNames[] = {
    "module", "type_ref", "var_decl", "const_decl", "proc_decl", "aggregate_decl", "enum_decl",
    "namespace_decl", "directive_decl", nullptr, nullptr, nullptr, "block_stmt", "label_stmt",
    "assign_stmt", "call_stmt", "if_stmt", "select_stmt", "for_stmt", "do_stmt", "while_stmt",
    "jump_stmt", "try_stmt", "redim_stmt", "asm_stmt",
    // 25-39: the built-in statements have no dump name
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    "identifier_expr", "literal_expr", "unary_expr", "binary_expr", "call_expr", "index_expr", "member_expr",
    "cast_expr", "type_init_expr", "lambda_expr",
};
static_assert(sizeof kKindNames / sizeof kKindNames[0] == ZRV_AST_LAMBDA_EXPR + 1);

// The name printed after the kind; false when the kind prints none. Only a procedure without a
// name and a variable declaration without declarators print nothing; the other named kinds print
// their separating space even for an empty text.
bool dump_name(const zrv_ast_node* node, zrv_string_view* out) {
    const auto& p = node->as;
    switch (node->kind) {
    case ZRV_AST_VAR_DECL:
        if (!zrv_buffer_holds<zrv_ast_declarator>(&p.var_decl->declarators) || p.var_decl->declarators.count == 0)
            return false;
        *out = zrv_buffer_at<zrv_ast_declarator>(&p.var_decl->declarators, 0)->name;
        return true;
    case ZRV_AST_CONST_DECL:
        *out = p.const_decl->name;
        return true;
    case ZRV_AST_NAMESPACE_DECL:
        *out = p.namespace_decl->name;
        return true;
    case ZRV_AST_IDENTIFIER_EXPR:
        *out = p.identifier_expr.name;
        return true;
    case ZRV_AST_PROC_DECL:
        *out = p.proc_decl->name;
        return p.proc_decl->name.length != 0;
    case ZRV_AST_LITERAL_EXPR:
        *out = p.literal_expr.token.text;
        return true;
    default:
        return false;
    }
}

struct dump_state {
    const zrv_ast_module* module;
    zrv_string_builder* builder;
    uint32_t depth;  // of the children
};

// The dump descends only into the items of a sequence (the module's and a namespace's items, a
// procedure's body, a block's statements): expressions and the insides of IF, loops and other
// statements do not appear.
zrv_status dump_child(void* context, zrv_node_id child, zrv_ast_child_role role) {
    if (role != ZRV_AST_CHILD_ITEM)
        return ZRV_STATUS_OK;
    const auto* state = static_cast<const dump_state*>(context);
    return zrv_ast_dump_node(state->module, child, state->builder, state->depth);
}

}  // namespace

const char* zrv_ast_kind_name(uint32_t kind) {
    if (kind >= sizeof kKindNames / sizeof kKindNames[0] || kKindNames[kind] == nullptr)
        return "unknown";
    return kKindNames[kind];
}

zrv_status zrv_ast_dump_node(const zrv_ast_module* module, zrv_node_id id, zrv_string_builder* builder,
                             uint32_t depth) {
    if (builder == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_node* node = zrv_ast_node_at(module, id);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    for (uint32_t i = 0; i < depth; ++i)
        ZRV_TRY(zrv_string_builder_append_cstr(builder, "  "));
    ZRV_TRY(zrv_string_builder_appendf(builder, "#%u %s", node->id, zrv_ast_kind_name(node->kind)));
    zrv_string_view name{};
    if (dump_name(node, &name)) {
        ZRV_TRY(zrv_string_builder_append_cstr(builder, " "));
        if (name.data != nullptr)
            ZRV_TRY(zrv_string_builder_append(builder, name));
    }
    ZRV_TRY(zrv_string_builder_append_cstr(builder, "\n"));
    dump_state state{module, builder, depth + 1};
    return zrv_ast_visit_children(&module->nodes, id, dump_child, &state);
}

zrv_status zrv_compiler_dump_ast(const zrv_ast_module* module, zrv_owned_string* out) {
    if (module == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_string_builder builder{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&builder); });
    ZRV_TRY(zrv_string_builder_init(&builder, 1024));
    ZRV_TRY(zrv_string_builder_append_cstr(&builder, "ZIVA32 AST dump\n"));
    ZRV_TRY(zrv_ast_dump_node(module, module->root, &builder, 0));
    // Handed over whole rather than copied (a literal's text may hold a NUL byte).
    zrv_string_builder_hand_over(&builder, out);
    return ZRV_STATUS_OK;
}
