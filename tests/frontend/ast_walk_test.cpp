// The walk over the children reaches every node the parser makes, exactly once from the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "frontend/ast_walk.h"
#include "parser_test_support.h"

namespace {

using zrv_parser_test::fixture;

std::vector<std::string> corpus_programs() {
    std::vector<std::string> paths;
    std::filesystem::path folder = std::filesystem::path(ZIVA32_SOURCE_DIR) / "tests" / "programs";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".bas")
            paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool same_ids(const zrv_buffer& a, const zrv_buffer& b) {
    return a.count == b.count &&
           (a.count == 0 || std::equal(zrv_buffer_items<zrv_node_id>(&a), zrv_buffer_items<zrv_node_id>(&a) + a.count,
                                       zrv_buffer_items<zrv_node_id>(&b)));
}

bool within(const zrv_source_span& inner, const zrv_source_span& outer) {
    return inner.start_offset >= outer.start_offset && inner.end_offset <= outer.end_offset;
}

// What the tree format leaves unreferenced: the block a procedure copied its body from, the
// type written for a later declarator of DIM a AS T, b AS U (the declaration records one type),
// and the call expression of a statement written Name(args), whose callee and arguments the call
// statement took over.
bool unreferenced_by_design(const zrv_ast_module* module, const zrv_ast_node* node) {
    for (size_t i = 0; i < module->nodes.count; ++i) {
        const zrv_ast_node* other = zrv_buffer_at<zrv_ast_node>(&module->nodes, i);
        if (node->kind == ZRV_AST_BLOCK_STMT && other->kind == ZRV_AST_PROC_DECL &&
            same_ids(node->as.block_stmt.statements, other->as.proc_decl->body))
            return true;
        if (node->kind == ZRV_AST_TYPE_REF && other->kind == ZRV_AST_VAR_DECL && within(node->span, other->span))
            return true;
        if (node->kind == ZRV_AST_CALL_EXPR && other->kind == ZRV_AST_CALL_STMT &&
            node->as.call_expr.callee == other->as.call_stmt->callee &&
            same_ids(node->as.call_expr.args, other->as.call_stmt->args))
            return true;
    }
    return false;
}

struct reach {
    unsigned visits = 0;
    zrv_node_id parent = ZRV_NODE_NONE;  // of the first visit
};

// Fields written on one line (x, y AS LONG) share their type node: the only node a parent may
// reach twice.
bool shared_by_design(const zrv_ast_module* module, zrv_node_id child, zrv_node_id parent, const reach& first) {
    return first.parent == parent && zrv_ast_node_at(module, parent)->kind == ZRV_AST_AGGREGATE_DECL &&
           zrv_ast_node_at(module, child)->kind == ZRV_AST_TYPE_REF;
}

zrv_status walk_from(const zrv_ast_module* module, zrv_node_id id, std::vector<reach>* reached) {
    return zrv_ast_for_each_child(&module->nodes, id, [&](zrv_node_id child, zrv_ast_child_role) {
        if (child >= reached->size())
            return ZRV_STATUS_INVALID_ARGUMENT;
        reach& r = (*reached)[child];
        if (r.visits++ != 0) {
            if (!shared_by_design(module, child, id, r))
                ADD_FAILURE() << "node " << child << " reached from " << r.parent << " and from " << id;
            return ZRV_STATUS_OK;  // descending again could loop
        }
        r.parent = id;
        return walk_from(module, child, reached);
    });
}

// Targets, defaults and initialisers that the corpus programs do not write.
constexpr char kUncommonChildren[] =
    "DIM g AS LONG = 2\n"
    "SUB s(OPTIONAL p AS LONG = 5)\n"
    "  READ t(p)\n"
    "  INPUT \"v\"; r.x\n"
    "END SUB\n";

void expect_every_node_reached(const std::string& source) {
    fixture f(source);
    zrv_node_id root = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_parser_parse_module(f.parser(), &root), ZRV_STATUS_OK);
    std::vector<reach> reached(f.node_count());
    ASSERT_EQ(walk_from(f.ast(), root, &reached), ZRV_STATUS_OK);
    EXPECT_EQ(reached[root].visits, 0u);
    for (zrv_node_id id = 0; id < reached.size(); ++id) {
        if (id != root && reached[id].visits == 0 && !unreferenced_by_design(f.ast(), f.node(id)))
            ADD_FAILURE() << "node " << id << " of kind " << f.node(id)->kind << " is not reached";
    }
}

// A child that the table leaves out shows as a node that nothing reaches.
TEST(AstWalk, EveryParsedNodeIsReachedOnceFromTheRoot) {
    std::vector<std::string> programs = corpus_programs();
    ASSERT_GE(programs.size(), 10u);
    for (const std::string& path : programs) {
        SCOPED_TRACE(path);
        expect_every_node_reached(zrv_test::read_file(path));
    }
    SCOPED_TRACE(kUncommonChildren);
    expect_every_node_reached(kUncommonChildren);
}

}  // namespace
