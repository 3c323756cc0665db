// Include directives: INCLUDE [ONCE] "name" or <name>. The file's tokens take the place of the
// directive line. A file included with ONCE is skipped by every later include of it.
#include "support/fs.h"
#include "support/options.h"
#include "frontend/preprocessor.h"

namespace {

// The parsed directive. once is set when ONCE follows the directive word, name is the file name
// without its quotes or angle brackets, and name_token is the string literal or '<' token that
// errors about the name point at.
struct include_request {
    bool once;
    zrv_string_view name;
    const zrv_token* name_token;
};

// Narrows a view's length to the int that the "%.*s" precision in the messages takes.
int length_of(zrv_string_view view) { return static_cast<int>(view.length); }

// Either kind ends the directive line, so scans stop at whichever comes first.
bool is_line_end(uint32_t kind) { return kind == ZRV_TOK_EOL || kind == ZRV_TOK_EOF; }

// The text of the current file between two offsets: the name of the angle form as written,
// spaces included.
zrv_string_view file_text(const zrv_preprocessor* pp, uint32_t begin, uint32_t end) {
    // The offsets are read against the current file because the angle form's tokens come from it.
    // Reversed or out-of-range offsets, or an unknown file, give an empty view, which read_request
    // then reports as an empty name.
    const zrv_source_file* file = zrv_source_manager_get(pp->sources, pp->current_file);
    if (file == nullptr || end < begin || end > file->text.size)
        return zrv_sv("", 0);
    return zrv_sv(reinterpret_cast<const char*>(file->text.data) + begin, end - begin);
}

// Every syntax error of the directive carries the same error code and PARSE_ERROR status; only the
// position and the message differ.
zrv_status bad_form(zrv_preprocessor* pp, const zrv_token& at, const char* what) {
    return zrv_pp_fail(pp, &at.span, ZRV_PP_ERR_INCLUDE_NAME, ZRV_STATUS_PARSE_ERROR, "%s", what);
}

// Reads [ONCE] and the name; *next receives the index after the name.
zrv_status read_request(zrv_preprocessor* pp, const zrv_token* line, size_t count, include_request* request,
                        size_t* next) {
    // Index 0 is the directive token itself, so parsing starts at 1. ONCE is matched without
    // regard to case and only as a plain identifier.
    size_t i = 1;
    request->once = i < count && line[i].kind == ZRV_TOK_IDENTIFIER && zrv_string_view_iequals(line[i].text, zrv_sv("ONCE"));
    if (request->once)
        ++i;
    // The token that errors point at is the one after ONCE, or the last token when the line has
    // run out; count is at least 1 because the caller rejects 0.
    const zrv_token& at = line[i < count ? i : count - 1];
    const char* expected = "expected a file name in quotes or in angle brackets after #INCLUDE";
    if (i >= count || is_line_end(line[i].kind))
        return bad_form(pp, at, expected);
    request->name_token = &line[i];
    // A string literal's value already holds its content without the quotes.
    if (line[i].kind == ZRV_TOK_STRING_LITERAL) {
        request->name = line[i].value.string;
        *next = i + 1;
    } else if (line[i].kind == ZRV_TOK_LT) {
        // Looks for '>' but never past the end of the line, so an unclosed '<' cannot swallow the
        // next line.
        size_t close = i + 1;
        while (close < count && line[close].kind != ZRV_TOK_GT && !is_line_end(line[close].kind))
            ++close;
        if (close >= count || line[close].kind != ZRV_TOK_GT)
            return bad_form(pp, at, "the file name after '<' is not closed with '>'");
        // The name is cut from the source text between the end of '<' and the start of '>' rather
        // than joined from tokens, so <my file.inc> keeps its space, and characters the lexer
        // split into several tokens stay exactly as written.
        request->name = file_text(pp, line[i].span.end_offset, line[close].span.start_offset);
        *next = close + 1;
    } else {
        return bad_form(pp, at, expected);
    }
    // Both "" and <> end here.
    if (request->name.length == 0)
        return bad_form(pp, at, "the file name of #INCLUDE is empty");
    return ZRV_STATUS_OK;
}

// Scanning starts at next, the first token read_request did not consume; only comments may follow
// the name.
zrv_status check_rest_of_line(zrv_preprocessor* pp, const zrv_token* line, size_t count, size_t next) {
    for (size_t i = next; i < count && !is_line_end(line[i].kind); ++i) {
        if (line[i].kind != ZRV_TOK_COMMENT)
            return bad_form(pp, line[i], "unexpected text after the file name of #INCLUDE");
    }
    return ZRV_STATUS_OK;
}

// Each place is added as ", 'path'", so the finished list reads like "the current directory,
// 'src', 'inc'".
zrv_status append_quoted(zrv_string_builder* text, zrv_string_view path) {
    ZRV_TRY(zrv_string_builder_append_cstr(text, ", '"));
    ZRV_TRY(zrv_string_builder_append(text, path));
    return zrv_string_builder_append_cstr(text, "'");
}

// The places the source manager looked, in its order: the current directory, the including
// file's directory and the -I directories.
zrv_status describe_search(const zrv_preprocessor* pp, zrv_string_builder* text) {
    ZRV_TRY(zrv_string_builder_append_cstr(text, "the current directory"));
    // The including file's directory is named only when the current file is known and its path has
    // a directory part.
    if (const zrv_source_file* including = zrv_source_manager_get(pp->sources, pp->current_file)) {
        zrv_string_view directory = zrv_path_directory(zrv_sv(including->normalized_path));
        if (directory.length != 0)
            ZRV_TRY(append_quoted(text, directory));
    }
    const zrv_buffer* dirs = &pp->sources->include_dirs;
    // The -I list is walked only when its buffer holds owned strings, so an uninitialised list
    // adds nothing.
    if (zrv_buffer_holds<zrv_owned_string>(dirs)) {
        for (size_t i = 0; i < dirs->count; ++i)
            ZRV_TRY(append_quoted(text, zrv_sv(*zrv_buffer_at<zrv_owned_string>(dirs, i))));
    }
    return ZRV_STATUS_OK;
}

zrv_status fail_not_found(zrv_preprocessor* pp, const include_request& request) {
    // The guard releases the builder on every return, including when describe_search fails
    // partway.
    zrv_string_builder searched{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&searched); });
    ZRV_TRY(describe_search(pp, &searched));
    return zrv_pp_fail(pp, &request.name_token->span, ZRV_PP_ERR_INCLUDE_NOT_FOUND, ZRV_STATUS_NOT_FOUND,
                       "include file '%.*s' not found; searched %.*s", length_of(request.name), request.name.data,
                       length_of(zrv_sv(searched)), searched.data);
}

// A linear scan comparing resolved paths exactly and case-sensitively, so a file counts as already
// included only when resolution produced the same spelling.
bool once_included(const zrv_preprocessor* pp, zrv_string_view path) {
    for (size_t i = 0; i < pp->once_paths.count; ++i) {
        if (zrv_string_view_equals(zrv_sv(*zrv_buffer_at<zrv_owned_string>(&pp->once_paths, i)), path))
            return true;
    }
    return false;
}

// include_stack holds the ids of the files being processed; a match means the file includes
// itself, directly or through other files.
bool being_processed(const zrv_preprocessor* pp, uint32_t file_id) {
    for (size_t i = 0; i < pp->include_stack.count; ++i) {
        if (*zrv_buffer_at<uint32_t>(&pp->include_stack, i) == file_id)
            return true;
    }
    return false;
}

// A max_include_depth of 0, or no options at all, selects ZRV_PP_DEFAULT_INCLUDE_DEPTH, and any
// value above ZRV_PP_MAX_FILE_DEPTH is lowered to it.
uint32_t depth_limit(const zrv_preprocessor* pp) {
    uint32_t limit = pp->options != nullptr && pp->options->max_include_depth != 0 ? pp->options->max_include_depth
                                                                                   : ZRV_PP_DEFAULT_INCLUDE_DEPTH;
    return limit < ZRV_PP_MAX_FILE_DEPTH ? limit : ZRV_PP_MAX_FILE_DEPTH;
}

// The path is copied because the caller's view points into a string it releases after the include.
// The guard frees the copy if the push fails; dismiss runs only after a successful push, once the
// list owns the copy.
zrv_status remember_once(zrv_preprocessor* pp, zrv_string_view path) {
    zrv_owned_string copy{};
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&copy); });
    ZRV_TRY(zrv_owned_string_assign(&copy, path));
    ZRV_TRY(zrv_buffer_push(&pp->once_paths, copy));
    cleanup.dismiss();
    return ZRV_STATUS_OK;
}

// The resolved file, checked against ONCE, cycles and the depth limit, then processed.
zrv_status include_path(zrv_preprocessor* pp, const include_request& request, zrv_string_view path) {
    // A file recorded by ONCE is skipped with OK before it is even read.
    if (once_included(pp, path))
        return ZRV_STATUS_OK;
    uint32_t file_id = 0;
    // A failure to add the file is reported with the status's name, and that status is returned.
    zrv_status added = zrv_source_manager_add_file(pp->sources, path, 0, 0, &file_id);
    if (added != ZRV_STATUS_OK)
        return zrv_pp_fail(pp, &request.name_token->span, ZRV_PP_ERR_INCLUDE_NOT_FOUND, added,
                           "cannot read include file '%.*s' (%s)", length_of(path), path.data,
                           zrv_status_name(added));
    // The cycle check comes before the depth check, so a file that includes itself gets the cycle
    // message and not the depth message.
    if (being_processed(pp, file_id))
        return zrv_pp_fail(pp, &request.name_token->span, ZRV_PP_ERR_INCLUDE_CYCLE, ZRV_STATUS_LIMIT_EXCEEDED,
                           "include cycle: '%.*s' is already being included here (write #INCLUDE ONCE to "
                           "include a file only once)",
                           length_of(path), path.data);
    uint32_t limit = depth_limit(pp);
    if (pp->depth >= limit)
        return zrv_pp_fail(pp, &request.name_token->span, ZRV_PP_ERR_INCLUDE_DEPTH, ZRV_STATUS_LIMIT_EXCEEDED,
                           "includes are nested deeper than %u levels", limit);
    // The path is recorded before the file is processed, so an INCLUDE ONCE of the same file
    // inside it is skipped by once_included instead of failing as a cycle.
    if (request.once)
        ZRV_TRY(remember_once(pp, path));
    // current_file and depth are put back whatever the status, so the including file continues
    // with its own state even after an error in the included one.
    uint32_t saved_file = pp->current_file;
    uint32_t saved_depth = pp->depth;
    pp->depth += 1;
    zrv_status status = zrv_pp_process_file(pp, file_id);
    pp->depth = saved_depth;
    pp->current_file = saved_file;
    return status;
}

}  // namespace

// Takes the whole directive line, directive token first. It parses the name, rejects trailing
// text, resolves the name through the source manager, then includes the file. Only NOT_FOUND is
// turned into a message listing the places searched; any other resolution status is returned
// unchanged.
zrv_status zrv_pp_handle_include(zrv_preprocessor* pp, const zrv_token* line, size_t count) {
    if (pp == nullptr || pp->sources == nullptr)
        return ZRV_STATUS_INVALID_STATE;
    if (line == nullptr || count == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    include_request request{};
    size_t next = 0;
    ZRV_TRY(read_request(pp, line, count, &request, &next));
    ZRV_TRY(check_rest_of_line(pp, line, count, next));
    // The guard releases the resolved path when this function returns, which is why remember_once
    // keeps its own copy.
    zrv_owned_string path{};
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&path); });
    zrv_status resolved = zrv_source_manager_resolve_include(pp->sources, pp->current_file, request.name, &path);
    if (resolved == ZRV_STATUS_NOT_FOUND)
        return fail_not_found(pp, request);
    ZRV_TRY(resolved);
    return include_path(pp, request, zrv_sv(path));
}
