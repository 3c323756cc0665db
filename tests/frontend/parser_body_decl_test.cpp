// Declarations inside procedure bodies: the printed tree keeps the directive node with the
// statement's tokens, and the module-level declaration parsers build the declaration again in
// the module's side pool, where later stages read it.
#include <gtest/gtest.h>

#include <string>

#include "parser_tree_render.h"

namespace {

using zrv_parser_test::fixture;
using zrv_parser_test::render_optional;
using zrv_parser_test::render_tree;

// What the var_decl records beyond the printed tree: each declarator's own type and bounds, and
// whether the declaration's type is the default.
std::string render_side_extras(const zrv_ast_module* module, const zrv_ast_node* node) {
    if (node->kind != ZRV_AST_VAR_DECL)
        return "";
    const zrv_ast_var_decl& decl = *node->as.var_decl;
    std::string out = decl.type_defaulted ? " | default" : " |";
    for (size_t i = 0; i < decl.declarators.count; ++i) {
        const zrv_ast_declarator& d = *zrv_buffer_at<zrv_ast_declarator>(&decl.declarators, i);
        out += " " + zrv_parser_test::text(d.name) + ":" + render_optional(module, d.type);
        if (d.is_array)
            out += "[" + render_optional(module, d.lower) + ".." + render_optional(module, d.upper) + "]";
    }
    return out;
}

// Parses the line as the body of a SUB; the side tree of each directive statement, rendered.
std::string side_trees(const std::string& line) {
    fixture f("SUB t\n" + line + "\nEND SUB\n");
    zrv_node_id root = ZRV_NODE_NONE;
    if (zrv_parser_parse_module(f.parser(), &root) != ZRV_STATUS_OK)
        return "parse failed";
    const zrv_ast_node* proc = f.node(*zrv_buffer_at<zrv_node_id>(&f.node(root)->as.module->children, 0));
    std::string out;
    for (size_t i = 0; i < proc->as.proc_decl->body.count; ++i) {
        const zrv_ast_node* statement = f.node(*zrv_buffer_at<zrv_node_id>(&proc->as.proc_decl->body, i));
        if (statement->kind == ZRV_AST_IF_STMT)  // a single-line IF: its THEN statement
            statement = f.node(statement->as.if_stmt.then_branch);
        if (statement->kind != ZRV_AST_DIRECTIVE_DECL)
            continue;
        zrv_node_id side = statement->as.directive_decl->side_root;
        if (!out.empty())
            out += "; ";
        if (side == ZRV_NODE_NONE) {
            out += "none";
            continue;
        }
        const zrv_ast_node* decl = f.node(side);
        out += render_tree(f.ast(), side) + (decl != nullptr ? render_side_extras(f.ast(), decl) : "");
    }
    return out;
}

TEST(ParserBodyDeclarations, SideTreesHoldTheDeclarations) {
    struct row {
        const char* body;
        const char* side;
    };
    const row rows[] = {
        {"DIM x AS LONG", "var1 builtin(3) [x] | x:builtin(3)"},
        // Each declarator keeps its own written type; the declaration's type is the first one.
        {"LOCAL a AS LONG, b AS STRING, c", "var2 builtin(3) [a, b, c] | a:builtin(3) b:builtin(15) c:-"},
        {"STATIC s$, n% = 2", "var3 builtin(15) [s$, n% = 2] | s$:builtin(15) n%:builtin(2)"},
        // Nothing written: the tree's SINGLE is marked as the default.
        {"DIM p, q", "var1 builtin(10) [p, q] | default p:- q:-"},
        {"GLOBAL g AS SINGLE", "var4 builtin(10) [g] | g:builtin(10)"},
        // Every declarator keeps its own bounds; the shared array type has the last ones.
        {"DIM arr(1 TO 10) AS LONG, v(5)",
         "var1 array(builtin(3), 1, 5) [arr(), v()] | arr:builtin(3)[1..10] v:-[-..5]"},
        {"DIM w() AS Point", "var1 array(named(Point), <none>, <none>, ()) [w()] | w:named(Point)[-..-]"},
        {"CONST k AS QUAD = 1 + 2", "const k builtin(4) = (1 + 2)"},
        {"DIM x AS LONG : CONST c = 3", "var1 builtin(3) [x] | x:builtin(3); const c - = 3"},
        // The declaration ends before ELSE, like its token list.
        {"IF a THEN DIM q AS WORD ELSE x = 1", "var1 builtin(8) [q] | q:builtin(8)"},
        // Block declarations and the words without a parser keep only their tokens.
        {"DEFINT a-z", "none"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.body);
        EXPECT_EQ(side_trees(r.body), r.side);
    }
}

// Side ids carry the flag, resolve only in the side pool, and add no node to the printed tree.
TEST(ParserBodyDeclarations, SideIdsNeverNameMainNodes) {
    fixture f("SUB t\nDIM x AS LONG = 1\nEND SUB\n");
    zrv_node_id root = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_parser_parse_module(f.parser(), &root), ZRV_STATUS_OK);
    const zrv_ast_node* proc = f.node(*zrv_buffer_at<zrv_node_id>(&f.node(root)->as.module->children, 0));
    const zrv_ast_node* directive = f.node(*zrv_buffer_at<zrv_node_id>(&proc->as.proc_decl->body, 0));
    // module, proc, its VOID type, the body block, the directive: nothing of the declaration.
    EXPECT_EQ(f.node_count(), 5u);
    zrv_node_id side = directive->as.directive_decl->side_root;
    ASSERT_TRUE(zrv_ast_is_side_id(side));
    const zrv_ast_node* decl = f.node(side);
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl->id, side);
    const zrv_ast_module* ast = f.ast();
    EXPECT_EQ(zrv_ast_node_const_ptr(&ast->nodes, side), nullptr);
    EXPECT_EQ(zrv_ast_node_const_ptr(&ast->side_nodes, side), decl);
    // Every node it refers to is in the side pool too.
    const zrv_ast_declarator& x = *zrv_buffer_at<zrv_ast_declarator>(&decl->as.var_decl->declarators, 0);
    for (zrv_node_id id : {decl->as.var_decl->type, x.type, x.init}) {
        EXPECT_TRUE(zrv_ast_is_side_id(id));
        EXPECT_NE(zrv_ast_node_const_ptr(&ast->side_nodes, id), nullptr);
    }
    // A main id does not name a side node, even where the side pool has that index.
    for (zrv_node_id main = 0; main < ast->side_nodes.count; ++main)
        EXPECT_EQ(zrv_ast_node_const_ptr(&ast->side_nodes, main), nullptr) << main;
}

TEST(ParserBodyDeclarations, MalformedDeclarationsAreParseErrors) {
    const zrv_parser_test::error_case cases[] = {
        {"SUB t\nDIM x AS\nEND SUB", 1004, "expected type name", 2, 9},
        {"SUB t\nLOCAL\nEND SUB", 1002, "expected variable name", 2, 6},
        {"SUB t\nSTATIC a(1\nEND SUB", 1001, "expected ')' after array bounds", 2, 11},
        {"SUB t\nCONST k 5\nEND SUB", 1001, "expected '=' in CONST declaration", 2, 9},
        {"SUB t\nDIM s AS STRING * n\nEND SUB", 1004, "expected fixed string length", 2, 19},
        {"SUB t\nDIM x AS LONG y\nEND SUB", 1001, "expected end of statement", 2, 15},
        // A name that swallows the ELSE of a single-line IF does not end the statement.
        {"SUB t\nIF a THEN DIM x AS ELSE\nEND SUB", 1001, "expected end of statement", 2, 20},
        {"SUB t\nIF a THEN\nDIM x AS LONG,\nEND IF\nEND SUB", 1002, "expected variable name", 3, 15},
    };
    zrv_parser_test::expect_module_errors(cases);
}

}  // namespace
