// Printed diagnostics: each record's line followed by the place in the source it points at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/diag_excerpt.h"
#include "common/test_support.h"

namespace {

// Writes `contents` to prog.bas and registers it with a source manager. The excerpt cases refer to
// it as file 1 and use 0 and 9 as ids that name no file.
struct sources_with_file {
    zrv_test::temp_dir dir;
    zrv_source_manager sources{};
    uint32_t id = 0;
    std::string path;
    explicit sources_with_file(const std::string& contents) {
        path = dir.file("prog.bas");
        zrv_test::write_file(path, contents);
        zrv_source_manager_init(&sources, nullptr);
        zrv_source_manager_add_file(&sources, zrv_sv(path.c_str()), 1, 0, &id);
    }
    ~sources_with_file() { zrv_source_manager_release(&sources); }

    std::string excerpt(uint32_t line, uint32_t column, uint32_t file = 1) {
        // A span one column wide, starting at (line, column) in `file`.
        zrv_source_span span{file, line, column, 0, line, column + 1, 0};
        zrv_string_builder out{};
        zrv_string_builder_init(&out, 16);
        zrv_status status = zrv_diag_build_excerpt(&sources, &span, &out);
        // A failed build becomes "<failed>", which matches no expected text, so a failure shows up
        // in the diff.
        std::string text = status == ZRV_STATUS_OK ? zrv_test::text(zrv_sv(out)) : "<failed>";
        zrv_string_builder_release(&out);
        return text;
    }
};

}  // namespace

TEST(DiagExcerpt, PointsAtTheColumn) {
    sources_with_file f("FUNCTION f()\r\n\tx =\x01 1\nlast");
    const std::string at = "  --> " + f.path + ":";
    const struct {
        uint32_t line, column, file;
        std::string text;
    } cases[] = {
        {1, 10, 1, at + "1:10\n    FUNCTION f()\n             ^\n"},
        // the tab is copied so the caret stays under x; a control byte shows as '?'
        {2, 2, 1, at + "2:2\n    \tx =? 1\n    \t^\n"},
        {3, 5, 1, at + "3:5\n    last\n        ^\n"},
        // past the end of the line (the end-of-file token): just after it
        {3, 90, 1, at + "3:90\n    last\n        ^\n"},
        {4, 1, 1, ""},
        {0, 1, 1, ""},
        {1, 1, 0, ""},
        {1, 1, 9, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.excerpt(c.line, c.column, c.file), c.text) << c.line << ":" << c.column;
}

// A record with a span prints its location suffix, a "-->" line and an excerpt. The span-less note
// prints only its line, with no file position and no excerpt.
TEST(DiagExcerpt, PrintsEveryRecordThenItsExcerpt) {
    sources_with_file f("x = 1\n");
    zrv_diag_engine engine{};
    zrv_diag_engine_init(&engine);
    zrv_diag_request located{};
    located.severity = ZRV_DIAG_ERROR;
    located.category = ZRV_DIAG_PARSER;
    located.code = 1006;
    located.span = zrv_source_span{1, 1, 1, 0, 1, 2, 1};
    located.message = zrv_sv("unexpected top-level declaration");
    zrv_diag_request nowhere = located;
    nowhere.span = zrv_source_span{};
    nowhere.severity = ZRV_DIAG_NOTE;
    nowhere.message = zrv_sv("no place");
    zrv_diag_report(&engine, &located);
    zrv_diag_report(&engine, &nowhere);

    std::string text = zrv_test::stream_text([&](std::FILE* stream) {
        EXPECT_EQ(zrv_diag_print_with_excerpts(&engine, &f.sources, stream), ZRV_STATUS_OK);
    });
    EXPECT_EQ(text,
              "error[parser] unexpected top-level declaration (code 1006, file 1:1:1)\n"
              "  --> " + f.path + ":1:1\n    x = 1\n    ^\n"
              "note[parser] no place (code 1006)\n");
    zrv_diag_engine_release(&engine);

    // A zero-initialised engine with no records prints nothing and succeeds, while a null engine
    // is an invalid argument.
    zrv_diag_engine empty{};
    EXPECT_EQ(zrv_diag_print_with_excerpts(&empty, &f.sources, stderr), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_diag_print_with_excerpts(nullptr, &f.sources, stderr), ZRV_STATUS_INVALID_ARGUMENT);
}
