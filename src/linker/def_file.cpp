// Module-definition (.def) files as import libraries: a DLL name and its exports.
#include "support/fs.h"
#include "linker/imports.h"
#include "linker/linker_internal.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// Splits the first white-space separated token off text (which is trimmed on the left).
zrv_string_view next_token(zrv_string_view* text) {
    *text = zrv_trim_spaces(*text);
    // The token runs from the trimmed start to the first blank or the end of the text, and the
    // text keeps everything after it. For example, "  Foo=Bar @3" gives the token "Foo=Bar" and
    // leaves " @3", which the next call trims. Empty or all-blank text gives a token of length 0,
    // and callers use that as the end marker.
    uint64_t end = 0;
    while (end < text->length && !is_space(text->data[end]))
        ++end;
    zrv_string_view token = zrv_sv(text->data, end);
    text->data += end;
    text->length -= end;
    return token;
}

// Frees both owned strings and then resets the entry to its zero state, so its fields no longer
// point at freed text.
void export_release(zrv_import_library_export* entry) {
    zrv_owned_string_release(&entry->export_name);
    zrv_owned_string_release(&entry->import_name);
    *entry = zrv_import_library_export{};
}

// An export line: NAME[=IMPORT] [@ordinal] [NONAME] [anything else, ignored].
// An ordinal must be 1 to 65535 and NONAME needs one; both would otherwise make a broken import.
zrv_status parse_export(zrv_string_view line, zrv_buffer* exports) {
    // The first token splits at its first '='. "Foo=_Foo@4" gives export "Foo" and import
    // "_Foo@4", while a plain "Foo" uses "Foo" for both. "=Foo" and "Foo=" leave one side empty
    // and are rejected below.
    zrv_string_view first = next_token(&line);
    zrv_string_view export_name = first, import_name = first;
    for (uint64_t i = 0; i < first.length; ++i) {
        if (first.data[i] == '=') {
            export_name = zrv_sv(first.data, i);
            import_name = zrv_sv(first.data + i + 1, first.length - i - 1);
            break;
        }
    }
    if (export_name.length == 0 || import_name.length == 0)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_import_library_export entry{};
    // Until the entry is pushed, the guard frees any string already assigned if a later step
    // fails. dismiss() runs only after the buffer holds the entry, so ownership passes without a
    // double release.
    auto cleanup = zrv_scope_guard([&] { export_release(&entry); });
    // Scans the remaining tokens up to the empty token at the line's end. A later "@n" replaces an
    // earlier one, and any other word, such as DATA or PRIVATE, is skipped.
    for (zrv_string_view token = next_token(&line); token.length != 0; token = next_token(&line)) {
        if (token.data[0] == '@') {
            uint16_t ordinal = 0;
            zrv_string_view digits = zrv_sv(token.data + 1, token.length - 1);
            // A bare "@" or an "@#..." form is refused before it reaches the decimal parser.
            if (digits.length == 0 || digits.data[0] == '#')
                return ZRV_STATUS_PARSE_ERROR;
            ZRV_TRY(zrv_parse_decimal_ordinal(digits, &ordinal));
            if (ordinal == 0)
                return ZRV_STATUS_LIMIT_EXCEEDED;
            entry.ordinal = ordinal;
        } else if (zrv_string_view_iequals(token, zrv_sv("NONAME"))) {
            entry.by_ordinal = 1;
        }
    }
    if (entry.by_ordinal && entry.ordinal == 0)
        return ZRV_STATUS_PARSE_ERROR;
    // The strings are copied only after every check has passed, so a rejected line allocates
    // nothing that outlives the call.
    ZRV_TRY(zrv_owned_string_assign(&entry.export_name, export_name));
    ZRV_TRY(zrv_owned_string_assign(&entry.import_name, import_name));
    ZRV_TRY(zrv_buffer_push(exports, entry));
    cleanup.dismiss();
    return ZRV_STATUS_OK;
}

}  // namespace

void zrv_import_library_release(zrv_import_library* library) {
    // Null is accepted and ignored, so callers can release without checking first.
    if (library == nullptr)
        return;
    zrv_owned_string_release(&library->path);
    zrv_owned_string_release(&library->dll_name);
    // The entries are walked only when the buffer really holds exports, for example not when a
    // zero-initialized buffer was never set up. The buffer itself is released either way.
    if (zrv_buffer_holds<zrv_import_library_export>(&library->exports)) {
        for (size_t i = 0; i < library->exports.count; ++i)
            export_release(zrv_buffer_at<zrv_import_library_export>(&library->exports, i));
    }
    zrv_buffer_release(&library->exports);
    *library = zrv_import_library{};
}

zrv_status zrv_parse_def_text(zrv_string_view text, zrv_string_view def_path, zrv_import_library* out) {
    // A null data pointer is allowed only with length 0, which counts as empty text.
    if (out == nullptr || (text.data == nullptr && text.length != 0) ||
        (def_path.data == nullptr && def_path.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The result is built in a local, so out keeps its old contents whenever parsing fails.
    zrv_import_library library{};
    auto cleanup = zrv_scope_guard([&] { zrv_import_library_release(&library); });
    library.kind = ZRV_LINK_INPUT_DEF_FILE;
    ZRV_TRY(zrv_buffer_init_for<zrv_import_library_export>(&library.exports, 0));
    ZRV_TRY(zrv_owned_string_assign(&library.path, def_path));

    bool in_exports = false, named = false;
    uint64_t pos = 0;
    // Each pass takes one line. Any run of '\r' and '\n' counts as a single break, so "\r\n"
    // endings and blank lines both fall away here.
    while (pos < text.length) {
        uint64_t end = pos;
        while (end < text.length && !is_line_end(text.data[end]))
            ++end;
        zrv_string_view line = zrv_sv(text.data + pos, end - pos);
        pos = end;
        while (pos < text.length && is_line_end(text.data[pos]))
            ++pos;
        // Everything from the first ';' on is a comment.
        for (uint64_t i = 0; i < line.length; ++i) {
            if (line.data[i] == ';') {
                line.length = i;
                break;
            }
        }
        line = zrv_trim_spaces(line);
        if (line.length == 0)
            continue;
        // Keywords count only as a whole first token, so an export named "LIBRARYX" stays one.
        zrv_string_view rest = line;
        zrv_string_view keyword = next_token(&rest);
        // The whole rest of the line, not only its next token, becomes the DLL name. A later
        // LIBRARY line overrides an earlier one, and a LIBRARY with nothing after it leaves the
        // library unnamed.
        if (zrv_string_view_iequals(keyword, zrv_sv("LIBRARY"))) {
            rest = zrv_trim_spaces(rest);
            if (rest.length != 0) {
                ZRV_TRY(zrv_make_canonical_dll_name(rest, &library.dll_name));
                named = true;
            }
        } else if (zrv_string_view_iequals(keyword, zrv_sv("EXPORTS"))) {
            in_exports = true;
        } else if (in_exports) {
            ZRV_TRY(parse_export(line, &library.exports));
        }
    }
    // With no LIBRARY name, the DLL name comes from the stem of def_path.
    if (!named)
        ZRV_TRY(zrv_make_canonical_dll_name(zrv_path_stem(def_path), &library.dll_name));
    // out's old contents are freed only now that parsing has succeeded. The struct is then moved
    // into out, and the guard is dismissed so the strings are not freed twice.
    zrv_import_library_release(out);
    *out = library;
    cleanup.dismiss();
    return ZRV_STATUS_OK;
}

zrv_status zrv_parse_def_file(zrv_linker* linker, zrv_string_view path) {
    // The libraries buffer must already be set up for import libraries, because the parsed one is
    // pushed into it.
    if (linker == nullptr || !zrv_buffer_holds<zrv_import_library>(&linker->libraries))
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_file_data file{};
    zrv_import_library library{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_file_data_release(&file);
        zrv_import_library_release(&library);
    });
    ZRV_TRY(zrv_file_read_all(path, &file));
    // The file bytes are used directly as text, so no terminating NUL is needed.
    zrv_string_view text = zrv_sv(reinterpret_cast<const char*>(file.bytes.data), file.bytes.size);
    ZRV_TRY(zrv_parse_def_text(text, path, &library));
    // After the push, linker->libraries owns the strings, so the local is reset and the cleanup
    // will not free them. If the push fails, the cleanup frees them instead, and the file data is
    // freed in every case.
    ZRV_TRY(zrv_buffer_push(&linker->libraries, library));
    library = zrv_import_library{};
    return ZRV_STATUS_OK;
}
