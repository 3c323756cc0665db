// The AST dump on hand-built modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ast.h"

namespace {

// Builds nodes in order and wires lists by id.
struct builder {
    // Owns the nodes of one module, initialised by the constructor and released by the destructor.
    zrv_ast_module module{};
    builder() { zrv_ast_module_init(&module); }
    ~builder() { zrv_ast_module_release(&module); }

    // Appends a node of the given kind with an empty span. Ids come in creation order from 0, as
    // the expected ids in the tests show.
    zrv_node_id make(uint32_t kind) {
        zrv_node_id id = ZRV_NODE_NONE;
        EXPECT_EQ(zrv_ast_make_node(&module.nodes, kind, zrv_source_span{}, nullptr, &id), ZRV_STATUS_OK);
        return id;
    }
    // A pointer from at may not outlive the next make, since the node array can move (see
    // items_of).
    zrv_ast_node* at(zrv_node_id id) { return zrv_ast_node_at(&module, id); }
    // Pushes the id as given, without checking that it names a node; MissingNodesFailTheWholeDump
    // relies on this.
    void add(zrv_buffer* list, zrv_node_id child) { zrv_buffer_push(list, child); }

    // Gives the dump text on success and "status NAME" otherwise, so both outcomes compare as
    // strings; out is released either way.
    std::string dump() {
        zrv_owned_string out{};
        zrv_status status = zrv_compiler_dump_ast(&module, &out);
        std::string text = status == ZRV_STATUS_OK ? std::string(out.data, out.length)
                                                   : std::string("status ") + zrv_status_name(status);
        zrv_owned_string_release(&out);
        return text;
    }
};

}  // namespace

TEST(AstDump, TheProcedureExampleIsExactlyFourLines) {
    // FUNCTION ZRMAIN() AS LONG / x = 1 / END FUNCTION, node for node as the parser makes them.
    builder b;
    // In creation order the ids are module 0, proc 1, type 2, block 3, x 4, one 5 and assign 6,
    // hence the check that assign is 6 and the "#6" in the dump.
    zrv_node_id module = b.make(ZRV_AST_MODULE);
    b.at(module)->as.module->name = zrv_sv("module");
    zrv_node_id proc = b.make(ZRV_AST_PROC_DECL);
    b.at(proc)->as.proc_decl->name = zrv_sv("ZRMAIN");
    b.at(proc)->as.proc_decl->proc_kind = ZRV_AST_PROC_ZRMAIN;
    zrv_node_id type = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_ast_make_builtin_type_node(&b.module.nodes, ZRV_AST_BUILTIN_LONG, zrv_source_span{}, &type),
              ZRV_STATUS_OK);
    b.at(proc)->as.proc_decl->return_type = type;
    zrv_node_id block = b.make(ZRV_AST_BLOCK_STMT);
    zrv_node_id x = b.make(ZRV_AST_IDENTIFIER_EXPR);
    b.at(x)->as.identifier_expr.name = zrv_sv("x");
    zrv_node_id one = b.make(ZRV_AST_LITERAL_EXPR);
    b.at(one)->as.literal_expr.token.text = zrv_sv("1");
    zrv_node_id assign = b.make(ZRV_AST_ASSIGN_STMT);
    b.add(&b.at(block)->as.block_stmt.statements, assign);
    // The dump walks the procedure's body, not block 3. The x and 1 nodes are never attached to
    // the assignment, so only its own line shows.
    b.add(&b.at(proc)->as.proc_decl->body, assign);  // the procedure copies the block's list
    b.add(&b.at(module)->as.module->children, proc);
    b.module.root = module;
    EXPECT_EQ(assign, 6u);
    EXPECT_EQ(b.dump(), "ZIVA32 AST dump\n#0 module\n  #1 proc_decl ZRMAIN\n    #6 assign_stmt\n");
}

TEST(AstDump, NamesAndDescentFollowTheKind) {
    builder b;
    zrv_node_id module = b.make(ZRV_AST_MODULE);
    b.module.root = module;
    zrv_node_id ns = b.make(ZRV_AST_NAMESPACE_DECL);
    b.at(ns)->as.namespace_decl->name = zrv_sv("Outer.Inner");
    b.add(&b.at(module)->as.module->children, ns);

    // Of the two declarators, only the first name, "a", is printed.
    zrv_node_id var = b.make(ZRV_AST_VAR_DECL);
    zrv_ast_declarator first{}, second{};
    first.name = zrv_sv("a");
    second.name = zrv_sv("b");
    zrv_buffer_push(&b.at(var)->as.var_decl->declarators, first);
    zrv_buffer_push(&b.at(var)->as.var_decl->declarators, second);
    // A var_decl with no declarators prints its kind alone.
    zrv_node_id bare_var = b.make(ZRV_AST_VAR_DECL);
    zrv_node_id constant = b.make(ZRV_AST_CONST_DECL);
    b.at(constant)->as.const_decl->name = zrv_sv("MAXN");
    zrv_node_id anonymous = b.make(ZRV_AST_PROC_DECL);  // empty name: nothing printed
    for (zrv_node_id child : {var, bare_var, constant, anonymous})
        b.add(&b.at(ns)->as.namespace_decl->children, child);

    // An IF inside a body shows, its branches do not; a block in a body is descended into.
    zrv_node_id cond = b.make(ZRV_AST_LITERAL_EXPR);
    b.at(cond)->as.literal_expr.token.text = zrv_sv("\"s\"");
    zrv_node_id then_block = b.make(ZRV_AST_BLOCK_STMT);
    zrv_node_id inner = b.make(ZRV_AST_CALL_STMT);
    b.add(&b.at(then_block)->as.block_stmt.statements, inner);
    zrv_node_id if_stmt = b.make(ZRV_AST_IF_STMT);
    b.at(if_stmt)->as.if_stmt.condition = cond;
    b.at(if_stmt)->as.if_stmt.then_branch = then_block;
    zrv_node_id nested = b.make(ZRV_AST_BLOCK_STMT);
    zrv_node_id print = b.make(ZRV_AST_PRINT_STMT);
    b.add(&b.at(nested)->as.block_stmt.statements, print);
    // cond is now reachable twice, as the IF's condition and from nested, but only the nested
    // listing prints it.
    b.add(&b.at(nested)->as.block_stmt.statements, cond);  // an expression prints its text
    for (zrv_node_id statement : {if_stmt, nested})
        b.add(&b.at(anonymous)->as.proc_decl->body, statement);

    // The print_stmt, #11, prints as "unknown": its kind has no name in the lookup.
    EXPECT_EQ(b.dump(),
              "ZIVA32 AST dump\n"
              "#0 module\n"
              "  #1 namespace_decl Outer.Inner\n"
              "    #2 var_decl a\n"
              "    #3 var_decl\n"
              "    #4 const_decl MAXN\n"
              "    #5 proc_decl\n"
              "      #9 if_stmt\n"
              "      #10 block_stmt\n"
              "        #11 unknown\n"
              "        #6 literal_expr \"s\"\n");
}

TEST(AstDump, MissingNodesFailTheWholeDump) {
    builder b;
    // A fresh builder has no root node yet.
    EXPECT_EQ(b.dump(), "status ZRV_STATUS_INVALID_ARGUMENT");  // no root yet
    zrv_node_id module = b.make(ZRV_AST_MODULE);
    b.module.root = module;
    // 42 names no node. One bad child fails the whole dump rather than yielding partial text.
    b.add(&b.at(module)->as.module->children, 42);
    EXPECT_EQ(b.dump(), "status ZRV_STATUS_INVALID_ARGUMENT");
    EXPECT_EQ(zrv_compiler_dump_ast(nullptr, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
}

TEST(AstDump, KindNames) {
    const struct {
        uint32_t kind;
        const char* name;
    } cases[] = {
        {0, "module"},          {8, "directive_decl"}, {9, "unknown"},       {11, "unknown"},
        {12, "block_stmt"},     {24, "asm_stmt"},      {25, "unknown"},      {39, "unknown"},
        {40, "identifier_expr"}, {45, "index_expr"},   {49, "lambda_expr"},  {50, "unknown"},
        {0xFFFFFFFFu, "unknown"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(zrv_ast_kind_name(c.kind), c.name) << c.kind;
}

// A line is put together in a small piece of memory and written whole; indents and names longer
// than that piece must still come out complete and in order.
TEST(AstDump, DeepIndentsAndLongNamesComeOutWhole) {
    const struct {
        uint32_t depth;        // blocks nested inside the module
        size_t name_length;    // of the literal at the bottom
    } cases[] = {{0, 0}, {1, 1}, {40, 60}, {63, 127}, {64, 128}, {65, 129}, {130, 300}, {300, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", name " << c.name_length);
        builder b;
        zrv_node_id module = b.make(ZRV_AST_MODULE);
        b.module.root = module;
        std::string expected = "ZIVA32 AST dump\n#0 module\n";
        // Looked up after each new node: a block's list moves with the node array.
        auto items_of = [&](zrv_node_id id) {
            zrv_ast_node* node = b.at(id);
            return node->kind == ZRV_AST_MODULE ? &node->as.module->children : &node->as.block_stmt.statements;
        };
        zrv_node_id parent = module;
        for (uint32_t level = 1; level <= c.depth; ++level) {
            zrv_node_id block = b.make(ZRV_AST_BLOCK_STMT);
            // The parent's list is looked up only after the new block exists, because make may
            // move the nodes.
            b.add(items_of(parent), block);
            parent = block;
            // A block at level L is indented 2L spaces; the blocks take ids 1 to depth.
            expected += std::string(2 * level, ' ') + "#" + std::to_string(block) + " block_stmt\n";
        }
        const std::string name(c.name_length, 'n');
        zrv_node_id literal = b.make(ZRV_AST_LITERAL_EXPR);
        b.at(literal)->as.literal_expr.token.text = zrv_sv(name.c_str());
        b.add(items_of(parent), literal);
        expected += std::string(2 * (c.depth + 1), ' ') + "#" + std::to_string(literal) + " literal_expr " + name + "\n";
        EXPECT_EQ(b.dump(), expected);
    }
}

namespace {

// Joins the pieces of a dump; each must end a line. Fails on piece fail_at.
struct pieces {
    std::string text;
    size_t count = 0;
    bool all_end_lines = true;
    // SIZE_MAX means the sink never fails.
    size_t fail_at = SIZE_MAX;
};

// The sink fails before counting once count reaches fail_at, so fail_at = 2 accepts pieces 0 and
// 1. It also records whether every piece is non-empty and ends with a newline.
zrv_status take_piece(void* context, zrv_string_view piece) {
    auto* p = static_cast<pieces*>(context);
    if (p->count == p->fail_at)
        return ZRV_STATUS_IO_ERROR;
    p->count += 1;
    p->all_end_lines = p->all_end_lines && piece.length != 0 && piece.data[piece.length - 1] == '\n';
    p->text.append(piece.data, piece.length);
    return ZRV_STATUS_OK;
}

}  // namespace

// The dump written in pieces is the whole dump, cut only between lines, whatever the piece size;
// a sink that fails stops it with its status.
TEST(AstDump, PiecesJoinToTheWholeDump) {
    builder b;
    zrv_node_id module = b.make(ZRV_AST_MODULE);
    b.module.root = module;
    std::vector<std::string> names;
    // Reserving up front keeps the strings from being moved, so the c_str pointers stored in the
    // nodes stay valid.
    names.reserve(600);
    for (int i = 0; i < 600; ++i)
        names.push_back(std::string(static_cast<size_t>(i % 97), 'a' + static_cast<char>(i % 26)));
    for (const std::string& name : names) {
        zrv_node_id literal = b.make(ZRV_AST_LITERAL_EXPR);
        b.at(literal)->as.literal_expr.token.text = zrv_sv(name.c_str());
        b.add(&b.at(module)->as.module->children, literal);
    }
    const std::string whole = b.dump();
    // More than 20000 bytes guarantees many pieces at every size but the 1 MiB one.
    ASSERT_GT(whole.size(), 20000u);
    // Every piece must still end a line, even at piece size 1. A piece therefore runs past the
    // size when a line is longer than it.
    for (size_t piece_size : {size_t{1}, size_t{100}, size_t{4096}, size_t{1} << 20}) {
        SCOPED_TRACE(piece_size);
        pieces p;
        ASSERT_EQ(zrv_compiler_dump_ast_in_pieces(&b.module, piece_size, take_piece, &p), ZRV_STATUS_OK);
        EXPECT_EQ(p.text, whole);
        EXPECT_TRUE(p.all_end_lines);
        // Only when the whole dump fits must it arrive as a single piece.
        if (piece_size >= whole.size()) {
            EXPECT_EQ(p.count, 1u);
        }
    }
    pieces failing;
    failing.fail_at = 2;
    // The sink's error comes back as the dump's result after two pieces were accepted.
    EXPECT_EQ(zrv_compiler_dump_ast_in_pieces(&b.module, 64, take_piece, &failing), ZRV_STATUS_IO_ERROR);
    EXPECT_EQ(failing.count, 2u);
    pieces none;
    // A piece size of zero is rejected.
    EXPECT_EQ(zrv_compiler_dump_ast_in_pieces(&b.module, 0, take_piece, &none), ZRV_STATUS_INVALID_ARGUMENT);
    // A root that names no node is rejected here as well.
    b.module.root = 12345;  // no such node
    EXPECT_EQ(zrv_compiler_dump_ast_in_pieces(&b.module, 64, take_piece, &none), ZRV_STATUS_INVALID_ARGUMENT);
}
