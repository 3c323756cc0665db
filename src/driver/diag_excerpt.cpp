#include "driver/diag_excerpt.h"

namespace {

// The bytes of a 1-based line without its line end, or false when the line does not exist.
bool source_line(const zrv_source_file* file, uint32_t line, zrv_string_view* out) {
    if (!zrv_buffer_holds<uint32_t>(&file->line_offsets) || line == 0 || line > file->line_offsets.count)
        return false;
    const char* text = reinterpret_cast<const char*>(file->text.data);
    size_t start = *zrv_buffer_at<uint32_t>(&file->line_offsets, line - 1);
    if (start > file->text.size || (text == nullptr && file->text.size != 0))
        return false;
    size_t end = start;
    while (end < file->text.size && text[end] != '\n' && text[end] != '\r')
        ++end;
    *out = zrv_sv(text ? text + start : "", end - start);
    return true;
}

// Control bytes would disturb the terminal; tabs are kept so that the caret line can copy them.
char printable(char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return (byte < 32 && c != '\t') || byte == 127 ? '?' : c;
}

zrv_status put(zrv_blob* text, char c) { return zrv_blob_append(text, &c, 1); }

}  // namespace

zrv_status zrv_diag_build_excerpt(const zrv_source_manager* sources, const zrv_source_span* span,
                                  zrv_string_builder* out) {
    if (span == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (sources == nullptr || span->file_id == 0)
        return ZRV_STATUS_OK;
    const zrv_source_file* file = zrv_source_manager_get(sources, span->file_id);
    zrv_string_view line{};
    if (file == nullptr || !source_line(file, span->start_line, &line))
        return ZRV_STATUS_OK;
    ZRV_TRY(zrv_string_builder_append_cstr(out, "  --> "));
    ZRV_TRY(zrv_string_builder_append(out, zrv_sv(file->requested_path)));
    ZRV_TRY(zrv_string_builder_appendf(out, ":%u:%u\n", span->start_line, span->start_column));
    zrv_blob text{};
    auto cleanup = zrv_scope_guard([&] { zrv_blob_release(&text); });
    ZRV_TRY(zrv_blob_append(&text, "    ", 4));
    for (uint64_t i = 0; i < line.length; ++i)
        ZRV_TRY(put(&text, printable(line.data[i])));
    ZRV_TRY(zrv_blob_append(&text, "\n    ", 5));
    // Columns count bytes; a tab under a tab keeps the caret aligned whatever the tab width. A
    // column past the end of the line (the end of the file) puts the caret just after it.
    uint64_t column = span->start_column == 0 ? 1 : span->start_column;
    if (column > line.length + 1)
        column = line.length + 1;
    for (uint64_t i = 0; i + 1 < column; ++i)
        ZRV_TRY(put(&text, line.data[i] == '\t' ? '\t' : ' '));
    ZRV_TRY(zrv_blob_append(&text, "^\n", 2));
    return zrv_string_builder_append(out, zrv_sv(reinterpret_cast<const char*>(text.data), text.size));
}

zrv_status zrv_diag_print_with_excerpts(const zrv_diag_engine* engine, const zrv_source_manager* sources,
                                        std::FILE* stream) {
    if (engine == nullptr || stream == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!zrv_buffer_holds<zrv_diagnostic>(&engine->records))
        return engine->records.element_size == 0 ? ZRV_STATUS_OK : ZRV_STATUS_INVALID_STATE;
    zrv_owned_string line{};
    zrv_string_builder excerpt{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_owned_string_release(&line);
        zrv_string_builder_release(&excerpt);
    });
    for (size_t i = 0; i < engine->records.count; ++i) {
        const zrv_diagnostic* record = zrv_buffer_at<zrv_diagnostic>(&engine->records, i);
        ZRV_TRY(zrv_diag_format(record, &line));
        excerpt.length = 0;
        ZRV_TRY(zrv_string_builder_append(&excerpt, zrv_sv(line)));
        ZRV_TRY(zrv_string_builder_append_cstr(&excerpt, "\n"));
        ZRV_TRY(zrv_diag_build_excerpt(sources, &record->span, &excerpt));
        if (std::fwrite(excerpt.data, 1, excerpt.length, stream) != excerpt.length)
            return ZRV_STATUS_IO_ERROR;
    }
    return ZRV_STATUS_OK;
}
