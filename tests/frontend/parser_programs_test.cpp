// Every program of the shared corpus parses without error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "parser_tree_render.h"
#include "support/test_support.h"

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
    for (const std::string& path : programs) {
        SCOPED_TRACE(path);
        auto parsed = zrv_parser_test::parse_module_text(zrv_test::read_file(path));
        EXPECT_EQ(parsed.status, ZRV_STATUS_OK)
            << parsed.code << " " << parsed.message << " at " << parsed.line << ":" << parsed.column;
        EXPECT_FALSE(parsed.children.empty());
    }
}

}  // namespace
