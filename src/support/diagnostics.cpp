/*
 * Keeps every diagnostic of a compilation in the engine's records buffer, and counts errors and
 * warnings as they arrive. Init must run first: report and emit_all refuse a records buffer that
 * is not set up for zrv_diagnostic. Report copies a request into a record that owns its own copy
 * of the notes. Format turns one record into text, and emit_all writes each record's text in the
 * order the records were reported. Release frees each record's notes before the records buffer
 * itself.
 */
#include "support/diagnostics.h"

zrv_status zrv_diag_engine_init(zrv_diag_engine* engine) {
    if (engine == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *engine = zrv_diag_engine{};
    return zrv_buffer_init_for<zrv_diagnostic>(&engine->records, 8);
}

void zrv_diag_engine_release(zrv_diag_engine* engine) {
    if (engine == nullptr)
        return;
    // Each record owns its notes buffer, so those are freed first. When the buffer does not hold
    // zrv_diagnostic, the loop is skipped and only the buffer itself is released.
    if (zrv_buffer_holds<zrv_diagnostic>(&engine->records)) {
        for (size_t i = 0; i < engine->records.count; ++i)
            zrv_buffer_release(&zrv_buffer_at<zrv_diagnostic>(&engine->records, i)->notes);
    }
    zrv_buffer_release(&engine->records);
    *engine = zrv_diag_engine{};
}

namespace {

// Indexed by zrv_diag_severity, so the order must match the enum values 0 to 3.
constexpr const char* kSeverityNames[] = {"note", "warning", "error", "fatal"};
// Indexed by zrv_diag_category, so the order must match the enum values 0 to 9.
constexpr const char* kCategoryNames[] = {"driver",   "source",  "preprocessor", "lexer",     "parser",
                                          "semantic", "ir",      "codegen",      "assembler", "linker"};

template <size_t N>
const char* name_from(const char* const (&names)[N], uint32_t value) {
    // A value past the table, such as severity 7, gives "unknown" instead of reading beyond the
    // array.
    return value < N ? names[value] : "unknown";
}

void count_record(zrv_diag_engine* engine, uint32_t severity) {
    switch (severity) {
    case ZRV_DIAG_WARNING:
        // With warnings_as_errors set, a warning raises only error_count. zrv_diag_has_errors then
        // turns true while warning_count stays unchanged.
        if (engine->warnings_as_errors)
            engine->error_count += 1;
        else
            engine->warning_count += 1;
        break;
    case ZRV_DIAG_ERROR:
    case ZRV_DIAG_FATAL:
        engine->error_count += 1;
        break;
    // Notes and unrecognised severities are stored but counted nowhere.
    default:
        break;
    }
}

}  // namespace

const char* zrv_diag_severity_name(uint32_t severity) { return name_from(kSeverityNames, severity); }

const char* zrv_diag_category_name(uint32_t category) { return name_from(kCategoryNames, category); }

zrv_status zrv_diag_report(zrv_diag_engine* engine, const zrv_diag_request* request) {
    if (engine == nullptr || request == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!zrv_buffer_holds<zrv_diagnostic>(&engine->records))
        return ZRV_STATUS_INVALID_STATE;
    zrv_diagnostic record{};
    record.severity = request->severity;
    record.category = request->category;
    record.code = request->code;
    record.span = request->span;
    record.message = request->message;
    record.help = request->help;
    // The first report gets id 0 and the third gets id 2.
    record.id = static_cast<uint32_t>(engine->records.count);
    // Until it is dismissed, the guard frees the notes copy on any failure below, so a failed
    // report leaves nothing allocated. After the push, the stored record owns the notes.
    auto release_notes = zrv_scope_guard([&] { zrv_buffer_release(&record.notes); });
    ZRV_TRY(zrv_buffer_init_for<zrv_diag_note>(&record.notes, request->note_count));
    // A null notes pointer with a nonzero count is taken as no notes, but the notes buffer is
    // still initialised.
    if (request->note_count != 0 && request->notes != nullptr)
        ZRV_TRY(zrv_buffer_append(&record.notes, request->notes, request->note_count));
    ZRV_TRY(zrv_buffer_push(&engine->records, record));
    release_notes.dismiss();
    // Counting comes after the push succeeds, so a failed report changes no counter.
    count_record(engine, record.severity);
    return ZRV_STATUS_OK;
}

bool zrv_diag_has_errors(const zrv_diag_engine* engine) { return engine != nullptr && engine->error_count != 0; }

zrv_status zrv_diag_format(const zrv_diagnostic* record, zrv_owned_string* out) {
    if (record == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_string_builder builder{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&builder); });
    ZRV_TRY(zrv_string_builder_init(&builder, 128));
    ZRV_TRY(zrv_string_builder_appendf(&builder, "%s[%s] ", zrv_diag_severity_name(record->severity),
                                       zrv_diag_category_name(record->category)));
    // A record without message text still prints its severity, category and code.
    if (record->message.data != nullptr)
        ZRV_TRY(zrv_string_builder_append(&builder, record->message));
    ZRV_TRY(zrv_string_builder_appendf(&builder, " (code %u", record->code));
    const zrv_source_span& span = record->span;
    // A file_id of 0 means no location, so the file part is left out.
    if (span.file_id != 0)
        ZRV_TRY(zrv_string_builder_appendf(&builder, ", file %u:%u:%u", span.file_id, span.start_line,
                                           span.start_column));
    ZRV_TRY(zrv_string_builder_append_cstr(&builder, ")"));
    if (record->help.length != 0 && record->help.data != nullptr) {
        ZRV_TRY(zrv_string_builder_append_cstr(&builder, "\nhelp: "));
        ZRV_TRY(zrv_string_builder_append(&builder, record->help));
    }
    return zrv_owned_string_assign(out, zrv_sv(builder));
}

zrv_status zrv_diag_emit_all(const zrv_diag_engine* engine, std::FILE* stream) {
    if (engine == nullptr || stream == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!zrv_buffer_holds<zrv_diagnostic>(&engine->records))
        return ZRV_STATUS_INVALID_STATE;
    zrv_owned_string text{};
    // One owned string is reused for every record: format reassigns it each time, and the guard
    // frees it on every exit.
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&text); });
    for (size_t i = 0; i < engine->records.count; ++i) {
        ZRV_TRY(zrv_diag_format(zrv_buffer_at<zrv_diagnostic>(&engine->records, i), &text));
        // A short write or a failed newline stops with IO_ERROR, and the records written before it
        // stay in the stream.
        if (std::fwrite(text.data, 1, text.length, stream) != text.length || std::fputc('\n', stream) == EOF)
            return ZRV_STATUS_IO_ERROR;
    }
    return ZRV_STATUS_OK;
}
