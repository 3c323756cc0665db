// The AST module: node creation, owned lists, lookup, interning and release.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontend/ast.h"

namespace {

// Creates and initialises a module on construction and releases it on destruction, so each test's
// module is freed even when an ASSERT returns early.
struct module_guard {
    zrv_ast_module module{};
    module_guard() { zrv_ast_module_init(&module); }
    ~module_guard() { zrv_ast_module_release(&module); }
};

// Builds a one-line span whose start_column is the given column; later checks read start_column
// back, so span_at(3) yields start_column 3.
zrv_source_span span_at(uint32_t column) { return zrv_source_span{1, 1, column, column - 1, 1, column + 1, column}; }

}  // namespace

// After init, both buffers are set up for their element types and are empty, root is
// ZRV_NODE_NONE, and a null module is refused.
TEST(AstModel, InitCreatesEmptyModuleWithoutRoot) {
    module_guard g;
    EXPECT_TRUE(zrv_buffer_holds<zrv_ast_node>(&g.module.nodes));
    EXPECT_EQ(g.module.nodes.count, 0u);
    EXPECT_TRUE(zrv_buffer_holds<char*>(&g.module.strings));
    EXPECT_EQ(g.module.root, ZRV_NODE_NONE);
    EXPECT_EQ(zrv_ast_module_init(nullptr), ZRV_STATUS_INVALID_ARGUMENT);
}

// Ids are handed out in creation order from 0: the first node gets 0 and the second gets 1. The
// node record also stores its own id.
TEST(AstModel, NodesGetTheirIndexKindSpanAndTheirKindsLists) {
    module_guard g;
    zrv_ast_node* node = nullptr;
    zrv_node_id id = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_ast_make_node(&g.module.nodes, ZRV_AST_MODULE, zrv_source_span{}, &node, &id), ZRV_STATUS_OK);
    EXPECT_EQ(id, 0u);
    ASSERT_EQ(zrv_ast_make_node(&g.module.nodes, ZRV_AST_PROC_DECL, span_at(3), &node, &id), ZRV_STATUS_OK);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(node->id, 1u);
    EXPECT_EQ(node->kind, static_cast<uint32_t>(ZRV_AST_PROC_DECL));
    EXPECT_EQ(node->span.start_column, 3u);
    EXPECT_EQ(node->type_id, ZRV_AST_TYPE_ID_NONE);
    // proc_decl is reached through a pointer (->), so its payload is a separate record.
    // select_stmt and others are reached with '.', so they hold their payload inside the node.
    EXPECT_TRUE(zrv_buffer_holds<zrv_ast_parameter>(&node->as.proc_decl->params));
    EXPECT_TRUE(zrv_buffer_holds<zrv_node_id>(&node->as.proc_decl->body));
    EXPECT_TRUE(zrv_buffer_holds<zrv_ast_attribute>(&node->as.proc_decl->attributes));
    EXPECT_EQ(node->as.proc_decl->body.count, 0u);

    // One list per kind that owns lists; the built-in statements included.
    const struct {
        uint32_t kind;
        const zrv_buffer* (*list)(const zrv_ast_node*);
        size_t element_size;
    } cases[] = {
        {ZRV_AST_SELECT_STMT, [](const zrv_ast_node* n) { return &n->as.select_stmt.arms; }, sizeof(zrv_ast_case_arm)},
        {ZRV_AST_DIRECTIVE_DECL, [](const zrv_ast_node* n) -> const zrv_buffer* { return &n->as.directive_decl->tokens; }, sizeof(zrv_token)},
        {ZRV_AST_ASM_STMT, [](const zrv_ast_node* n) -> const zrv_buffer* { return &n->as.asm_stmt->lines; }, sizeof(zrv_string_view)},
        {ZRV_AST_DATA_STMT, [](const zrv_ast_node* n) { return &n->as.data_stmt.items; }, sizeof(zrv_token)},
        {ZRV_AST_PRINT_STMT, [](const zrv_ast_node* n) -> const zrv_buffer* { return &n->as.print_stmt->separators; }, sizeof(uint32_t)},
        {ZRV_AST_ON_STMT, [](const zrv_ast_node* n) -> const zrv_buffer* { return &n->as.on_stmt->labels; }, sizeof(zrv_string_view)},
        {ZRV_AST_NET_STMT, [](const zrv_ast_node* n) -> const zrv_buffer* { return &n->as.call_stmt->args; }, sizeof(zrv_node_id)},
        {ZRV_AST_LAMBDA_EXPR, [](const zrv_ast_node* n) { return &n->as.lambda_expr.params; }, sizeof(zrv_ast_parameter)},
        {ZRV_AST_AGGREGATE_DECL, [](const zrv_ast_node* n) -> const zrv_buffer* { return &n->as.aggregate_decl->fields; }, sizeof(zrv_ast_field)},
    };
    // Each case makes a fresh node and checks that the list already exists with the right element
    // size and no items. The id output is passed as null.
    for (const auto& c : cases) {
        ASSERT_EQ(zrv_ast_make_node(&g.module.nodes, c.kind, span_at(1), &node, nullptr), ZRV_STATUS_OK);
        EXPECT_EQ(c.list(node)->element_size, c.element_size) << c.kind;
        EXPECT_EQ(c.list(node)->count, 0u) << c.kind;
    }
    // Outputs are optional.
    EXPECT_EQ(zrv_ast_make_node(&g.module.nodes, ZRV_AST_LABEL_STMT, span_at(1), nullptr, nullptr), ZRV_STATUS_OK);
}

// zrv_ast_make_node checks that the buffer holds nodes. A buffer of uint32_t gives
// ZRV_STATUS_INVALID_STATE and gets no element appended; a null buffer gives
// ZRV_STATUS_INVALID_ARGUMENT.
TEST(AstModel, MakeNodeNeedsANodeBuffer) {
    zrv_buffer other{};
    zrv_buffer_init_for<uint32_t>(&other, 0);
    EXPECT_EQ(zrv_ast_make_node(&other, ZRV_AST_BLOCK_STMT, zrv_source_span{}, nullptr, nullptr),
              ZRV_STATUS_INVALID_STATE);
    EXPECT_EQ(other.count, 0u);
    zrv_buffer_release(&other);
    EXPECT_EQ(zrv_ast_make_node(nullptr, ZRV_AST_BLOCK_STMT, zrv_source_span{}, nullptr, nullptr),
              ZRV_STATUS_INVALID_ARGUMENT);
}

// Node pointers may move when the nodes buffer grows, but ids keep naming the same node. So the
// name written before the growth must still be read back afterwards.
TEST(AstModel, LookupByIdSurvivesGrowth) {
    module_guard g;
    zrv_node_id first = ZRV_NODE_NONE;
    zrv_ast_make_node(&g.module.nodes, ZRV_AST_IDENTIFIER_EXPR, span_at(1), nullptr, &first);
    zrv_ast_node_at(&g.module, first)->as.identifier_expr.name = zrv_sv("x");
    for (int i = 0; i < 500; ++i)  // well past the initial capacity: the array moves
        zrv_ast_make_node(&g.module.nodes, ZRV_AST_BLOCK_STMT, span_at(1), nullptr, nullptr);
    const zrv_ast_node* again = zrv_ast_node_at(static_cast<const zrv_ast_module*>(&g.module), first);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(again->as.identifier_expr.name.data, 1), "x");
    // One identifier plus 500 blocks makes 501 nodes with ids 0 to 500, so 501 is one past the end
    // and gives null.
    EXPECT_EQ(zrv_ast_node_at(&g.module, 501), nullptr);
    EXPECT_EQ(zrv_ast_node_at(&g.module, ZRV_NODE_NONE), nullptr);
    // The null-module and NONE cases return null rather than failing.
    EXPECT_EQ(zrv_ast_node_at(static_cast<zrv_ast_module*>(nullptr), 0), nullptr);
    zrv_buffer other{};
    zrv_buffer_init_for<uint32_t>(&other, 0);
    // zrv_ast_node_const_ptr also refuses a buffer whose element type is not a node.
    EXPECT_EQ(zrv_ast_node_const_ptr(&other, 0), nullptr);
    zrv_buffer_release(&other);
}

// Each intern call makes its own copy, even for identical text. Each copy is NUL-terminated and
// gets one entry in the strings list, so two calls give a count of 2.
TEST(AstModel, InterningCopiesEveryTime) {
    module_guard g;
    char source[] = "Name";
    zrv_string_view a{}, b{}, empty{};
    ASSERT_EQ(zrv_ast_intern_string(&g.module, zrv_sv(source), &a), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_ast_intern_string(&g.module, zrv_sv(source), &b), ZRV_STATUS_OK);
    EXPECT_NE(a.data, b.data);
    EXPECT_NE(a.data, source);
    source[0] = 'X';  // the copies do not follow the original
    EXPECT_EQ(std::string(a.data), "Name");
    EXPECT_EQ(a.data[a.length], '\0');
    EXPECT_EQ(g.module.strings.count, 2u);

    // Interning empty text yields a non-null, zero-length view and adds no entry, so the count
    // stays at 2.
    ASSERT_EQ(zrv_ast_intern_string(&g.module, zrv_sv(""), &empty), ZRV_STATUS_OK);
    EXPECT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.length, 0u);
    EXPECT_EQ(g.module.strings.count, 2u);
    // A null data pointer with a nonzero length is refused.
    EXPECT_EQ(zrv_ast_intern_string(&g.module, zrv_string_view{nullptr, 3}, &a), ZRV_STATUS_INVALID_ARGUMENT);

    zrv_string_builder builder{};
    zrv_string_builder_init(&builder, 8);
    zrv_string_builder_append_cstr(&builder, "a.b");
    // zrv_ast_intern_builder interns the builder's current text, which is "a.b" here.
    ASSERT_EQ(zrv_ast_intern_builder(&g.module, &builder, &a), ZRV_STATUS_OK);
    EXPECT_EQ(std::string(a.data, a.length), "a.b");
    zrv_string_builder_release(&builder);

    // A zeroed module gets its string list on first use.
    zrv_ast_module zeroed{};
    // A zero-initialised module that never went through init still accepts an intern: the strings
    // list is set up on first use.
    ASSERT_EQ(zrv_ast_intern_string(&zeroed, zrv_sv("z"), &a), ZRV_STATUS_OK);
    EXPECT_TRUE(zrv_buffer_holds<char*>(&zeroed.strings));
    EXPECT_EQ(zeroed.strings.count, 1u);
    EXPECT_EQ(std::string(a.data, a.length), "z");
    zrv_ast_module_release(&zeroed);
}

// Each constructor appends a type_ref node, stores its arguments in the payload and stores its
// span both on the node and as type_span.
TEST(AstModel, TypeConstructorsFillThePayload) {
    module_guard g;
    zrv_buffer* nodes = &g.module.nodes;
    zrv_node_id base = 0, ptr = 0, fixed = 0, array = 0;
    ASSERT_EQ(zrv_ast_make_builtin_type_node(nodes, ZRV_AST_BUILTIN_STRING, span_at(2), &base), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_ast_make_pointer_type_node(nodes, base, span_at(3), &ptr), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_ast_make_fixed_string_type_node(nodes, base, 20, span_at(4), &fixed), ZRV_STATUS_OK);
    // Arguments map as target base, lower 7, upper 8 and empty_parens 1, as the checks below
    // confirm.
    ASSERT_EQ(zrv_ast_make_array_type_node(nodes, base, 7, 8, 1, span_at(5), &array), ZRV_STATUS_OK);
    const zrv_ast_type_ref& b = *zrv_ast_node_at(&g.module, base)->as.type_ref;
    EXPECT_EQ(b.type_kind, static_cast<uint32_t>(ZRV_AST_TYPE_BUILTIN));
    EXPECT_EQ(b.builtin_id, 15u);
    EXPECT_EQ(b.type_span.start_column, 2u);
    EXPECT_EQ(b.target, ZRV_NODE_NONE);
    const zrv_ast_type_ref& p = *zrv_ast_node_at(&g.module, ptr)->as.type_ref;
    EXPECT_EQ(p.type_kind, static_cast<uint32_t>(ZRV_AST_TYPE_POINTER));
    EXPECT_EQ(p.target, base);
    const zrv_ast_type_ref& f = *zrv_ast_node_at(&g.module, fixed)->as.type_ref;
    EXPECT_EQ(f.type_kind, static_cast<uint32_t>(ZRV_AST_TYPE_FIXED_STRING));
    EXPECT_EQ(f.fixed_length, 20u);
    const zrv_ast_type_ref& a = *zrv_ast_node_at(&g.module, array)->as.type_ref;
    EXPECT_EQ(a.type_kind, static_cast<uint32_t>(ZRV_AST_TYPE_ARRAY));
    EXPECT_EQ(a.target, base);
    EXPECT_EQ(a.lower, 7u);
    EXPECT_EQ(a.upper, 8u);
    EXPECT_EQ(a.empty_parens, 1u);
    EXPECT_EQ(zrv_ast_node_at(&g.module, array)->span.start_column, 5u);
}

TEST(AstModel, ReleaseFreesNestedListsAndZeroes) {
    // Run under the leak checker: every nested list below must be freed by the module release.
    zrv_ast_module module{};
    ASSERT_EQ(zrv_ast_module_init(&module), ZRV_STATUS_OK);
    zrv_ast_node* node = nullptr;
    // The arm carries its own values list, so release must free lists nested inside the items of a
    // node's list, not only the node's list.
    zrv_ast_make_node(&module.nodes, ZRV_AST_SELECT_STMT, zrv_source_span{}, &node, nullptr);
    zrv_ast_case_arm arm{};
    zrv_buffer_init_for<zrv_node_id>(&arm.values, 0);
    zrv_buffer_push<zrv_node_id>(&arm.values, 3);
    zrv_buffer_push(&node->as.select_stmt.arms, arm);

    zrv_ast_make_node(&module.nodes, ZRV_AST_VAR_DECL, zrv_source_span{}, &node, nullptr);
    zrv_ast_attribute attribute{};
    zrv_buffer_init_for<zrv_node_id>(&attribute.arguments, 2);
    // An attribute with an initialised but empty arguments list checks that nested lists are freed
    // even when they hold nothing.
    zrv_buffer_push(&node->as.var_decl->attributes, attribute);
    zrv_buffer_push(&node->as.var_decl->declarators, zrv_ast_declarator{});

    // A field record has an attribute's size; it must not be released as one.
    zrv_ast_make_node(&module.nodes, ZRV_AST_AGGREGATE_DECL, zrv_source_span{}, &node, nullptr);
    zrv_ast_field field{};
    // If the aggregate's fields were released as attributes, these 0xAB bytes would be handed to
    // the allocator as buffer pointers, which the leak checker would report.
    std::memset(&field, 0xAB, sizeof field);
    zrv_buffer_push(&node->as.aggregate_decl->fields, field);

    zrv_ast_make_node(&module.nodes, ZRV_AST_PRINT_STMT, zrv_source_span{}, &node, nullptr);
    zrv_buffer_push<zrv_node_id>(&node->as.print_stmt->items, 1);
    zrv_buffer_push<uint32_t>(&node->as.print_stmt->separators, ZRV_AST_PRINT_SEP_SEMICOLON);
    zrv_string_view interned{};
    // The interned copy is owned by the module's strings list and must be freed with it.
    zrv_ast_intern_string(&module, zrv_sv("kept"), &interned);

    zrv_ast_module_release(&module);
    EXPECT_EQ(module.nodes.data, nullptr);
    EXPECT_EQ(module.strings.data, nullptr);
    // After release, root reads 0, not the ZRV_NODE_NONE that init sets.
    EXPECT_EQ(module.root, 0u);
    zrv_ast_module_release(&module);  // twice is harmless

    // kind is set before zrv_ast_node_init_buffers, which sets up the lists belonging to that
    // kind.
    zrv_ast_node lone{};
    lone.kind = ZRV_AST_BLOCK_STMT;
    ASSERT_EQ(zrv_ast_node_init_buffers(&lone), ZRV_STATUS_OK);
    zrv_buffer_push<zrv_node_id>(&lone.as.block_stmt.statements, 4);
    // zrv_ast_node_release_contents frees the lists of a node that lives outside any module. It
    // also clears element_size, so the list no longer counts as set up.
    zrv_ast_node_release_contents(&lone);
    EXPECT_EQ(lone.as.block_stmt.statements.data, nullptr);
    EXPECT_EQ(lone.as.block_stmt.statements.element_size, 0u);
}

// The parser's pools make the payload records kept apart in the module's record arena, the
// buffer form on the heap; a module may hold both, and each record is the node's own: created
// zeroed, not shared, kept while the arrays grow, and released with the module (twice is harmless).
TEST(AstModel, RecordsKeptApartBelongToTheirNodeInEveryPool) {
    // Each kind is paired with an accessor to one of its node-id lists. GRAPHIC_STMT, like
    // CALL_STMT, reads that list through the call_stmt payload.
    const struct {
        uint32_t kind;
        zrv_buffer* (*ids)(zrv_ast_node*);
    } cases[] = {
        {ZRV_AST_MODULE, [](zrv_ast_node* n) { return &n->as.module->children; }},
        {ZRV_AST_PROC_DECL, [](zrv_ast_node* n) { return &n->as.proc_decl->body; }},
        {ZRV_AST_TYPE_REF, [](zrv_ast_node* n) { return &n->as.type_ref->items; }},
        {ZRV_AST_PRINT_STMT, [](zrv_ast_node* n) { return &n->as.print_stmt->items; }},
        {ZRV_AST_CALL_STMT, [](zrv_ast_node* n) { return &n->as.call_stmt->args; }},
        {ZRV_AST_GRAPHIC_STMT, [](zrv_ast_node* n) { return &n->as.call_stmt->args; }},
        {ZRV_AST_CLOSE_STMT, [](zrv_ast_node* n) { return &n->as.close_stmt->more; }},
        {ZRV_AST_REDIM_STMT, [](zrv_ast_node* n) { return &n->as.redim_stmt->bounds; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        // Each kind gets a fresh module, so the pools and arena start empty.
        module_guard g;
        std::vector<zrv_node_id> made;
        // Enough records for several arena blocks; every third one through the buffer form.
        for (uint32_t i = 0; i < 900; ++i) {
            // Even i uses the main pool and odd i the side pool, but i % 3 == 0 overrides both
            // with the nodes buffer. So i = 0 goes to the buffer, 1 to the side pool, 2 to the
            // main pool, 3 to the buffer and 4 to the main pool.
            zrv_ast_pool pool = i % 2 == 0 ? zrv_ast_main_pool(&g.module) : zrv_ast_side_pool(&g.module);
            zrv_ast_node* node = nullptr;
            zrv_node_id id = ZRV_NODE_NONE;
            zrv_status status = i % 3 == 0 ? zrv_ast_make_node(&g.module.nodes, c.kind, span_at(1), &node, &id)
                                           : zrv_ast_make_node(pool, c.kind, span_at(1), &node, &id);
            ASSERT_EQ(status, ZRV_STATUS_OK);
            // The separate payload record must exist right after creation, whichever pool made it.
            ASSERT_NE(node->as.aside, nullptr);
            zrv_buffer* ids = c.ids(node);
            ASSERT_TRUE(zrv_buffer_holds<zrv_node_id>(ids));
            ASSERT_EQ(ids->count, 0u);
            // Pushing i gives every record a distinct mark. If two nodes shared a record, or a
            // record moved during growth, the second pass would find a count other than 1 or the
            // wrong value.
            ASSERT_EQ(zrv_buffer_push<zrv_node_id>(ids, i), ZRV_STATUS_OK);
            made.push_back(id);
        }
        // This pass runs only after all 900 creations, so it sees each record after every later
        // growth of the arrays.
        for (uint32_t i = 0; i < made.size(); ++i) {
            zrv_ast_node* node = zrv_ast_node_at(&g.module, made[i]);
            ASSERT_NE(node, nullptr);
            const zrv_buffer* ids = c.ids(node);
            ASSERT_EQ(ids->count, 1u) << i;
            EXPECT_EQ(*zrv_buffer_at<zrv_node_id>(ids, 0), i);
        }
        // zrv_ast_module_release_nodes frees both the nodes and side_nodes arrays. The second call
        // checks that releasing again is harmless.
        zrv_ast_module_release_nodes(&g.module);
        EXPECT_EQ(g.module.nodes.data, nullptr);
        EXPECT_EQ(g.module.side_nodes.data, nullptr);
        zrv_ast_module_release_nodes(&g.module);
    }
}
