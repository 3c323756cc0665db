// Loading files once, line tables for every line-end style, and include resolution order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/options.h"
#include "support/source_manager.h"
#include "common/test_support.h"

namespace {

// Wraps the std::string's bytes without copying, so the view holds only while that string lives
// unchanged.
zrv_string_view view(const std::string& text) { return zrv_sv(text.data(), text.size()); }

// Copies the file's line-start offsets so a test can compare the whole table at once.
std::vector<uint32_t> line_starts(const zrv_source_file* file) {
    const uint32_t* starts = zrv_buffer_items<uint32_t>(&file->line_offsets);
    return std::vector<uint32_t>(starts, starts + file->line_offsets.count);
}

// A manager that is released at the end of the test, optionally with -I directories.
struct manager_fixture {
    zrv_source_manager manager{};
    zrv_build_options options{};
    std::vector<zrv_string_view> dirs;

    // Include directories are pushed as views onto the default options, and the manager is then
    // initialised from those options.
    explicit manager_fixture(const std::vector<std::string>& include_dirs = {}) {
        zrv_build_options_init_defaults(&options);
        for (const std::string& dir : include_dirs)
            zrv_buffer_push(&options.include_dirs, view(dir));
        EXPECT_EQ(zrv_source_manager_init(&manager, &options), ZRV_STATUS_OK);
    }
    // The manager is released before the options it was built from.
    ~manager_fixture() {
        zrv_source_manager_release(&manager);
        zrv_build_options_release(&options);
    }

    // Adds the path with 0 for both flags and returns the id, which stays 0 when the call fails; a
    // status other than the expected one is reported with the path.
    uint32_t add(const std::string& path, zrv_status expected = ZRV_STATUS_OK) {
        uint32_t id = 0;
        EXPECT_EQ(zrv_source_manager_add_file(&manager, view(path), 0, 0, &id), expected) << path;
        return id;
    }

    // Returns the resolved path as a std::string, or an empty one when nothing was found,
    // releasing the owned string each time.
    std::string resolve(uint32_t including, const std::string& name, zrv_status expected = ZRV_STATUS_OK) {
        zrv_owned_string out{};
        EXPECT_EQ(zrv_source_manager_resolve_include(&manager, including, view(name), &out), expected) << name;
        std::string result = zrv_test::text(out);
        zrv_owned_string_release(&out);
        return result;
    }
};

}  // namespace

TEST(SourceManager, AddsEachNormalisedPathOnceAndNumbersFromOne) {
    zrv_test::temp_dir dir;
    zrv_test::write_file(dir.file("src/a.bas"), "first");
    zrv_test::write_file(dir.file("src/b.bas"), "second");
    manager_fixture f;
    uint32_t main_id = 0;
    // The second argument marks the main file, as is_main shows below; numbering starts at 1.
    ASSERT_EQ(zrv_source_manager_add_file(&f.manager, view(dir.file("src/a.bas")), 1, 0, &main_id), ZRV_STATUS_OK);
    EXPECT_EQ(main_id, 1u);
    zrv_test::write_file(dir.file("src/a.bas"), "changed on disk");  // a repeated request must not reread
    // Both spellings reduce to src/a.bas (.. drops x, and backslashes act as separators), so each
    // returns id 1 and adds no entry.
    EXPECT_EQ(f.add(dir.file("src/x/../a.bas")), 1u);
    EXPECT_EQ(f.add(dir.path() + "\\src\\a.bas"), 1u);
    // A missing file fails with NOT_FOUND and leaves the id 0 without using up a number, so b.bas
    // still gets 2.
    EXPECT_EQ(f.add(dir.file("src/missing.bas"), ZRV_STATUS_NOT_FOUND), 0u);
    EXPECT_EQ(f.add(dir.file("src/b.bas")), 2u);
    ASSERT_EQ(f.manager.files.count, 2u);

    const zrv_source_file* main_file = zrv_source_manager_get(&f.manager, 1);
    ASSERT_NE(main_file, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(main_file->text.data), main_file->text.size), "first");
    EXPECT_EQ(main_file->text.data[main_file->text.size], 0);  // NUL after the text
    EXPECT_EQ(main_file->is_main, 1);
    EXPECT_EQ(std::string(main_file->requested_path.data), dir.file("src/a.bas"));
    // Id 0 and any id past the file count give null, as does a null manager.
    EXPECT_EQ(zrv_source_manager_get(&f.manager, 0), nullptr);
    EXPECT_EQ(zrv_source_manager_get(&f.manager, 3), nullptr);
    EXPECT_EQ(zrv_source_manager_get(nullptr, 1), nullptr);
    EXPECT_EQ(zrv_source_manager_add_file(nullptr, view("x"), 0, 0, nullptr), ZRV_STATUS_INVALID_ARGUMENT);

    // The fixture's destructor releases this manager again later, which the double release below
    // shows is harmless.
    zrv_source_manager_release(&f.manager);
    EXPECT_EQ(f.manager.files.data, nullptr);
    EXPECT_EQ(f.manager.next_file_id, 0u);
    zrv_source_manager_release(&f.manager);  // twice is harmless
    EXPECT_EQ(f.add(dir.file("src/b.bas")), 1u);  // a released (zero) manager is an empty one
}

TEST(SourceManager, LineTableCountsOnlyLineFeeds) {
    zrv_test::temp_dir dir;
    const struct {
        std::string text;
        std::vector<uint32_t> starts;
        std::vector<std::vector<uint32_t>> offset_line_column;
    } cases[] = {
        {"A\r\nB", {0, 3}, {{0, 1, 1}, {2, 1, 3}, {3, 2, 1}, {4, 2, 2}}},
        {"a\rb\rc", {0}, {{4, 1, 5}}},
        {"a\nb\n", {0, 2, 4}, {{1, 1, 2}, {2, 2, 1}, {4, 3, 1}}},
        {"", {0}, {{0, 1, 1}}},
        {"\n\n\n", {0, 1, 2, 3}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {9, 4, 7}}},
    };
    manager_fixture f;
    int n = 0;
    for (const auto& c : cases) {
        std::string path = dir.file("f" + std::to_string(n++) + ".bas");
        zrv_test::write_file(path, c.text);
        uint32_t id = f.add(path);
        EXPECT_EQ(line_starts(zrv_source_manager_get(&f.manager, id)), c.starts) << n;
        for (const auto& olc : c.offset_line_column) {
            zrv_source_location at = zrv_source_manager_line_col(&f.manager, id, olc[0]);
            EXPECT_EQ(at.line, olc[1]) << n << " offset " << olc[0];
            EXPECT_EQ(at.column, olc[2]) << n << " offset " << olc[0];
            EXPECT_EQ(at.offset, olc[0]);
        }
    }
    // An unknown id gives line and column 0 but still returns the offset asked for.
    zrv_source_location unknown = zrv_source_manager_line_col(&f.manager, 99, 5);
    EXPECT_EQ(unknown.line, 0u);
    EXPECT_EQ(unknown.column, 0u);
    EXPECT_EQ(unknown.offset, 5u);
}

TEST(SourceManager, IncludeResolutionOrder) {
    zrv_test::temp_dir dir;
    const std::string base = dir.path();
    zrv_test::write_file(base + "/main/prog.bas", "");
    zrv_test::write_file(base + "/main/both.inc", "");
    zrv_test::write_file(base + "/lib/both.inc", "");
    zrv_test::write_file(base + "/lib/only.inc", "");
    zrv_test::write_file(base + "/lib2/second.inc", "");
    zrv_test::write_file(base + "/cwd/both.inc", "");
    // The trailing slash and the ./ are removed when the manager stores its directories, so entry
    // 1 reads base/lib2.
    manager_fixture f({base + "/lib/", base + "/./lib2"});
    ASSERT_EQ(f.manager.include_dirs.count, 2u);
    EXPECT_EQ(std::string(zrv_buffer_at<zrv_owned_string>(&f.manager.include_dirs, 1)->data), base + "/lib2");
    uint32_t prog = f.add(base + "/main/prog.bas");

    EXPECT_EQ(f.resolve(prog, "both.inc"), base + "/main/both.inc");  // beside the including file first
    // only.inc is not beside prog.bas, so the include directories are tried in order, and lib
    // comes first.
    EXPECT_EQ(f.resolve(prog, "only.inc"), base + "/lib/only.inc");
    EXPECT_EQ(f.resolve(prog, "second.inc"), base + "/lib2/second.inc");
    EXPECT_EQ(f.resolve(0, "both.inc"), base + "/lib/both.inc");  // unknown including file
    // A relative name with .. is taken from the including file's directory, and the result is
    // normalised.
    EXPECT_EQ(f.resolve(prog, "../lib/./only.inc"), base + "/lib/only.inc");
    // A miss returns NOT_FOUND and an empty result.
    EXPECT_EQ(f.resolve(prog, "none.inc", ZRV_STATUS_NOT_FOUND), "");
    EXPECT_EQ(f.resolve(prog, base + "/lib2/second.inc"), base + "/lib2/second.inc");  // absolute as written

    // A name that exists relative to the current directory wins over both.
    char previous[4096];
    // The working directory is saved and restored before the result is checked, so later tests run
    // in the usual directory.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir((base + "/cwd").c_str()), 0);
    std::string from_cwd = f.resolve(prog, "both.inc");
    ASSERT_EQ(chdir(previous), 0);
    // The match in the current directory comes back as written, not joined to any directory.
    EXPECT_EQ(from_cwd, "both.inc");

    zrv_owned_string out{};
    // A null output is an invalid argument, while a null manager only reports that nothing was
    // found.
    EXPECT_EQ(zrv_source_manager_resolve_include(&f.manager, prog, view("x"), nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_source_manager_resolve_include(nullptr, prog, view("none.inc"), &out), ZRV_STATUS_NOT_FOUND);
}
