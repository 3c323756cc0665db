// Every program of the shared corpus parses whole, and no statement records an error that a
// tolerant argument list would otherwise hide.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

}  // namespace
