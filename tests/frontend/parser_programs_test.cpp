// Every program of the shared corpus parses whole, and no statement records an error that a
// tolerant argument list would otherwise hide.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "parser_tree_render.h"
#include "common/test_support.h"

namespace {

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

TEST(ParserPrograms, EveryCorpusProgramParses) {
    std::vector<std::string> programs = corpus_programs();
    ASSERT_GE(programs.size(), 10u);
    // The programs written for the built-in statement families are among them.
    for (const char* name : {"builtin_console.bas", "builtin_files.bas", "builtin_gui.bas", "builtin_net_threads.bas",
                             "builtin_data_errors.bas"}) {
        EXPECT_TRUE(std::any_of(programs.begin(), programs.end(), [&](const std::string& path) {
            return std::filesystem::path(path).filename() == name;
        })) << name;
    }
    for (const std::string& path : programs) {
        SCOPED_TRACE(path);
        std::string source = zrv_test::read_file(path);
        ASSERT_FALSE(source.empty());
        auto parsed = zrv_parser_test::parse_module_text(source);
        EXPECT_EQ(parsed.status, ZRV_STATUS_OK)
            << parsed.code << " " << parsed.message << " at " << parsed.line << ":" << parsed.column;
        EXPECT_EQ(parsed.diagnostics, 0u);
        EXPECT_TRUE(parsed.at_end);
        EXPECT_FALSE(parsed.children.empty());
    }
}

// The --emit-ast text and the node count of each program as recorded in tests/frontend/ast_dumps.
// The printed tree is fixed node for node: whatever later stages need is recorded off the tree.
TEST(ParserPrograms, DumpsAndNodeCountsMatchTheRecordedOnes) {
    const std::filesystem::path dumps = std::filesystem::path(ZIVA32_SOURCE_DIR) / "tests" / "frontend" / "ast_dumps";
    std::map<std::string, size_t> counts;
    std::istringstream lines(zrv_test::read_file((dumps / "node_counts.txt").string()));
    std::string name;
    size_t count = 0;
    while (lines >> name >> count)
        counts[name] = count;
    ASSERT_GE(counts.size(), 24u);
    size_t compared = 0;
    for (const std::string& path : corpus_programs()) {
        const std::string stem = std::filesystem::path(path).stem().string();
        if (counts.count(stem) == 0)
            continue;  // recorded when the program joins the corpus
        SCOPED_TRACE(stem);
        zrv_parser_test::fixture f(zrv_test::read_file(path));
        zrv_node_id root = ZRV_NODE_NONE;
        ASSERT_EQ(zrv_parser_parse_module(f.parser(), &root), ZRV_STATUS_OK);
        zrv_owned_string dump{};
        ASSERT_EQ(zrv_compiler_dump_ast(f.ast(), &dump), ZRV_STATUS_OK);
        std::string text(dump.data, dump.length);
        zrv_owned_string_release(&dump);
        EXPECT_EQ(text, zrv_test::read_file((dumps / (stem + ".ast.txt")).string()));
        EXPECT_EQ(f.node_count(), counts[stem]);
        ++compared;
    }
    EXPECT_EQ(compared, counts.size());
}

}  // namespace

namespace {

// Making a node may move the node array: a statement that still reads a node it made earlier
// (NAME old AS new reads its callee) must parse whatever the number of nodes before it, so that
// the array grows at every possible point. The sanitizer build reports a stale read.
TEST(ParserPrograms, StatementsSurviveTheNodeArrayGrowingUnderThem) {
    std::string source = "SUB s\n";
    for (int i = 0; i < 300; ++i)
        source += (i % 3 == 0 ? "x = 1\n" : i % 3 == 1 ? "NAME \"a\" AS \"b\"\n" : "MySub 1, 2\n");
    source += "END SUB\n";
    auto parsed = zrv_parser_test::parse_module_text(source);
    EXPECT_EQ(parsed.status, ZRV_STATUS_OK) << parsed.message;
    EXPECT_EQ(parsed.diagnostics, 0u);
}

}  // namespace
