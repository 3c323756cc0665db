// The diagnostics engine: reporting and counting, the one-line format, emitting.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/diagnostics.h"
#include "common/test_support.h"

namespace {

// Pairs init with release so each loop iteration in CountingRules starts from a fresh engine.
struct engine_guard {
    zrv_diag_engine engine{};
    engine_guard() { zrv_diag_engine_init(&engine); }
    ~engine_guard() { zrv_diag_engine_release(&engine); }
};

// Builds a parser-category request. The message view points at a string literal, which lives for
// the whole program.
zrv_diag_request request(uint32_t severity, uint32_t code = 1, const char* message = "m") {
    zrv_diag_request r{};
    r.severity = severity;
    r.category = ZRV_DIAG_PARSER;
    r.code = code;
    r.message = zrv_sv(message);
    return r;
}

// Copies the formatted text into a std::string and releases the owned string. A failed status
// yields "<failed>", so the mismatch shows in the calling EXPECT.
std::string format(const zrv_diagnostic& record) {
    zrv_owned_string out{};
    zrv_status status = zrv_diag_format(&record, &out);
    std::string text = status == ZRV_STATUS_OK ? zrv_test::text(out) : "<failed>";
    zrv_owned_string_release(&out);
    return text;
}

}  // namespace

TEST(Diagnostics, FormatLines) {
    const struct {
        uint32_t severity;
        uint32_t category;
        uint32_t code;
        zrv_source_span span;
        const char* message;  // null: no storage
        const char* help;
        const char* line;
    } cases[] = {
        {ZRV_DIAG_ERROR, ZRV_DIAG_PARSER, 1006, {1, 3, 9, 40, 3, 10, 41}, "unexpected top-level declaration", "",
         "error[parser] unexpected top-level declaration (code 1006, file 1:3:9)"},
        {ZRV_DIAG_ERROR, ZRV_DIAG_PARSER, 1006, {}, "parse error", "", "error[parser] parse error (code 1006)"},
        {ZRV_DIAG_WARNING, ZRV_DIAG_LINKER, 7, {2, 1, 1, 0, 1, 2, 1}, "w", "try this",
         "warning[linker] w (code 7, file 2:1:1)\nhelp: try this"},
        {7, 10, 0, {}, "x", "", "unknown[unknown] x (code 0)"},
        {ZRV_DIAG_NOTE, ZRV_DIAG_DRIVER, 3, {}, nullptr, "", "note[driver]  (code 3)"},
        {ZRV_DIAG_FATAL, ZRV_DIAG_SEMANTIC, 2001, {}, "f", "", "fatal[semantic] f (code 2001)"},
    };
    // In these cases an all-zero span prints no file part, a non-empty help adds a second "help:"
    // line, and out-of-range severity 7 and category 10 print "unknown". A null message leaves two
    // spaces before "(code 3)". The span {1,3,9,...} shows as "file 1:3:9".
    for (const auto& c : cases) {
        zrv_diagnostic record{};
        record.severity = c.severity;
        record.category = c.category;
        record.code = c.code;
        record.span = c.span;
        record.message = c.message ? zrv_sv(c.message) : zrv_string_view{};
        record.help = zrv_sv(c.help);
        EXPECT_EQ(format(record), c.line);
    }
    EXPECT_EQ(zrv_diag_format(nullptr, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
}

TEST(Diagnostics, Names) {
    // Severity 3 is the last named one. Category 9 ("linker") is the last named category, and 10
    // is unknown.
    EXPECT_STREQ(zrv_diag_severity_name(3), "fatal");
    EXPECT_STREQ(zrv_diag_severity_name(4), "unknown");
    EXPECT_STREQ(zrv_diag_category_name(2), "preprocessor");
    EXPECT_STREQ(zrv_diag_category_name(8), "assembler");
    EXPECT_STREQ(zrv_diag_category_name(9), "linker");
    EXPECT_STREQ(zrv_diag_category_name(10), "unknown");
}

TEST(Diagnostics, CountingRules) {
    const struct {
        uint32_t severity;
        uint8_t warnings_as_errors;
        uint32_t errors;
        uint32_t warnings;
    } cases[] = {
        {ZRV_DIAG_NOTE, 0, 0, 0},    {ZRV_DIAG_WARNING, 0, 0, 1}, {ZRV_DIAG_WARNING, 1, 1, 0},
        {ZRV_DIAG_ERROR, 0, 1, 0},   {ZRV_DIAG_FATAL, 0, 1, 0},   {9, 0, 0, 0},
    };
    // A note counts nothing. A warning counts as a warning, or as an error instead when
    // warnings_as_errors is set. Error and fatal count as errors. Unknown severity 9 counts
    // nothing but is still recorded.
    for (const auto& c : cases) {
        engine_guard g;
        g.engine.warnings_as_errors = c.warnings_as_errors;
        zrv_diag_request r = request(c.severity);
        ASSERT_EQ(zrv_diag_report(&g.engine, &r), ZRV_STATUS_OK);
        EXPECT_EQ(g.engine.error_count, c.errors) << c.severity;
        EXPECT_EQ(g.engine.warning_count, c.warnings) << c.severity;
        EXPECT_EQ(zrv_diag_has_errors(&g.engine), c.errors != 0) << c.severity;
        EXPECT_EQ(g.engine.records.count, 1u);
    }
    // A null engine reports no errors rather than failing.
    EXPECT_FALSE(zrv_diag_has_errors(nullptr));
}

TEST(Diagnostics, ReportNumbersRecordsAndCopiesNotes) {
    engine_guard g;
    zrv_diag_note notes[2] = {{{1, 1, 1, 0, 1, 2, 1}, zrv_sv("first")}, {{}, zrv_sv("second")}};
    zrv_diag_request with_notes = request(ZRV_DIAG_ERROR, 5, "a");
    with_notes.help = zrv_sv("h");
    with_notes.notes = notes;
    with_notes.note_count = 2;
    ASSERT_EQ(zrv_diag_report(&g.engine, &with_notes), ZRV_STATUS_OK);
    zrv_diag_request plain = request(ZRV_DIAG_NOTE, 6, "b");
    plain.note_count = 3;  // a count without notes copies nothing
    ASSERT_EQ(zrv_diag_report(&g.engine, &plain), ZRV_STATUS_OK);

    const zrv_diagnostic* first = zrv_buffer_at<zrv_diagnostic>(&g.engine.records, 0);
    const zrv_diagnostic* second = zrv_buffer_at<zrv_diagnostic>(&g.engine.records, 1);
    // Diagnostic ids start at 0, in report order.
    EXPECT_EQ(first->id, 0u);
    EXPECT_EQ(second->id, 1u);
    EXPECT_EQ(first->code, 5u);
    EXPECT_EQ(zrv_test::text(first->help), "h");
    ASSERT_TRUE(zrv_buffer_holds<zrv_diag_note>(&first->notes));
    ASSERT_EQ(first->notes.count, 2u);
    // Changing the caller's array after reporting leaves the record's copy of the note reading
    // "second".
    notes[1].message = zrv_sv("changed");  // copied, not referenced
    EXPECT_EQ(std::string(zrv_buffer_at<zrv_diag_note>(&first->notes, 1)->message.data), "second");
    // The count of 3 came with no notes pointer, so the second record holds no notes.
    EXPECT_EQ(second->notes.count, 0u);

    EXPECT_EQ(zrv_diag_report(nullptr, &plain), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_diag_report(&g.engine, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
}

TEST(Diagnostics, EmitAllWritesEveryRecordOnItsOwnLine) {
    engine_guard g;
    zrv_diag_request first = request(ZRV_DIAG_ERROR, 1003, "expected expression");
    first.span = zrv_source_span{1, 2, 5, 10, 2, 6, 11};
    zrv_diag_request second = request(ZRV_DIAG_WARNING, 9, "careful");
    second.help = zrv_sv("look");
    zrv_diag_report(&g.engine, &first);
    zrv_diag_report(&g.engine, &second);

    // An ASSERT inside the lambda returns only from the lambda, as gtest assertions do in a void
    // function.
    std::string text = zrv_test::stream_text([&](std::FILE* stream) {
        ASSERT_EQ(zrv_diag_emit_all(&g.engine, stream), ZRV_STATUS_OK);
    });
    // Each record ends with a newline. The help line belongs to the same record and is written
    // right after it.
    EXPECT_EQ(text,
              "error[parser] expected expression (code 1003, file 1:2:5)\n"
              "warning[parser] careful (code 9)\nhelp: look\n");

    EXPECT_EQ(zrv_diag_emit_all(nullptr, stderr), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_diag_emit_all(&g.engine, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    // A zeroed engine that was never initialized gives ZRV_STATUS_INVALID_STATE, unlike the null
    // arguments above, which give ZRV_STATUS_INVALID_ARGUMENT.
    zrv_diag_engine zeroed{};
    EXPECT_EQ(zrv_diag_emit_all(&zeroed, stderr), ZRV_STATUS_INVALID_STATE);
}
