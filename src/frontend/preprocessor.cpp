// Setup of the preprocessor and the line loop over one file.
#include <initializer_list>

#include "frontend/lexer.h"
#include "frontend/preprocessor.h"

namespace {

bool is_directive(uint32_t kind) { return kind >= ZRV_TOK_HASH_COMPILE && kind <= ZRV_TOK_HASH_PRAGMA; }

bool is_conditional(uint32_t kind) {
    return kind == ZRV_TOK_HASH_IF || kind == ZRV_TOK_HASH_ELSE || kind == ZRV_TOK_HASH_ENDIF;
}

bool uses_macro(const zrv_preprocessor* pp, const zrv_token* tokens, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (tokens[i].kind == ZRV_TOK_IDENTIFIER && zrv_pp_find_macro(pp, tokens[i].text) != nullptr)
            return true;
    }
    return false;
}

// A line without macros is copied as a block.
zrv_status emit_line(zrv_preprocessor* pp, const zrv_token* line, size_t count) {
    if (!uses_macro(pp, line, count))
        return zrv_buffer_append(&pp->output, line, count);
    return zrv_pp_expand_tokens(pp, line, count, &pp->output);
}

zrv_status process_line(zrv_preprocessor* pp, zrv_pp_conditions* conditions, const zrv_token* line, size_t count) {
    uint32_t kind = line[0].kind;
    if (is_conditional(kind))
        return zrv_pp_conditions_apply(pp, conditions, line, count);
    if (!zrv_pp_conditions_active(conditions))
        return ZRV_STATUS_OK;
    if (is_directive(kind))
        return zrv_pp_process_directive(pp, line, count);
    return emit_line(pp, line, count);
}

// The end of a file: the main file's end-of-file token ends the output; an included file whose
// last line has no line end gets one, so that its last line does not run into the next line.
zrv_status finish_file(zrv_preprocessor* pp, const zrv_token* end_of_file) {
    if (pp->depth == 0)
        return zrv_buffer_push(&pp->output, *end_of_file);
    if (pp->output.count == 0 || zrv_buffer_at<zrv_token>(&pp->output, pp->output.count - 1)->kind == ZRV_TOK_EOL)
        return ZRV_STATUS_OK;
    zrv_token line_end = *end_of_file;
    line_end.kind = ZRV_TOK_EOL;
    line_end.flags = ZRV_TOKEN_FLAG_TRIVIA;
    return zrv_buffer_push(&pp->output, line_end);
}

zrv_status process_lines(zrv_preprocessor* pp, const zrv_token* tokens, size_t count) {
    zrv_pp_conditions conditions{};
    auto cleanup = zrv_scope_guard([&] { zrv_pp_conditions_release(&conditions); });
    size_t i = 0;
    while (i < count && tokens[i].kind != ZRV_TOK_EOF) {
        size_t start = i;
        while (i < count && tokens[i].kind != ZRV_TOK_EOL && tokens[i].kind != ZRV_TOK_EOF)
            ++i;
        if (i < count && tokens[i].kind == ZRV_TOK_EOL)
            ++i;
        ZRV_TRY(process_line(pp, &conditions, tokens + start, i - start));
    }
    ZRV_TRY(zrv_pp_conditions_finish(pp, &conditions));
    if (i == count)
        return ZRV_STATUS_INVALID_ARGUMENT;  // the lexer always ends a list with end-of-file
    return finish_file(pp, &tokens[i]);
}

}  // namespace

zrv_status zrv_pp_init(zrv_preprocessor* pp, const zrv_build_options* options, zrv_source_manager* sources,
                       zrv_diag_engine* diag) {
    if (pp == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *pp = zrv_preprocessor{};
    pp->options = options;
    pp->sources = sources;
    pp->diag = diag;
    pp->current_file = UINT32_MAX;
    zrv_status status = zrv_buffer_init_for<zrv_macro>(&pp->macros, 16);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_token>(&pp->output, 256);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_owned_string>(&pp->once_paths, 8);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<uint32_t>(&pp->include_stack, 8);
    if (status != ZRV_STATUS_OK)
        zrv_pp_release(pp);
    return status;
}

void zrv_pp_release(zrv_preprocessor* pp) {
    if (pp == nullptr)
        return;
    if (zrv_buffer_holds<zrv_macro>(&pp->macros)) {
        for (size_t i = 0; i < pp->macros.count; ++i)
            zrv_pp_release_macro(zrv_buffer_at<zrv_macro>(&pp->macros, i));
    }
    for (zrv_buffer* texts : {&pp->once_paths, &pp->own_texts}) {
        if (zrv_buffer_holds<zrv_owned_string>(texts)) {
            for (size_t i = 0; i < texts->count; ++i)
                zrv_owned_string_release(zrv_buffer_at<zrv_owned_string>(texts, i));
        }
        zrv_buffer_release(texts);
    }
    zrv_buffer_release(&pp->macros);
    zrv_buffer_release(&pp->output);
    zrv_buffer_release(&pp->include_stack);
    zrv_buffer_release(&pp->scratch);
    *pp = zrv_preprocessor{};
}

zrv_status zrv_pp_process_tokens(zrv_preprocessor* pp, uint32_t file_id, const zrv_token* tokens, size_t count) {
    if (pp == nullptr || tokens == nullptr || count == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!zrv_buffer_holds<zrv_token>(&pp->output) || !zrv_buffer_holds<uint32_t>(&pp->include_stack))
        return ZRV_STATUS_INVALID_STATE;
    pp->current_file = file_id;
    ZRV_TRY(zrv_buffer_push(&pp->include_stack, file_id));
    zrv_status status = process_lines(pp, tokens, count);
    pp->include_stack.count -= 1;
    return status;
}

zrv_status zrv_pp_process_file(zrv_preprocessor* pp, uint32_t file_id) {
    if (pp == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (pp->depth > ZRV_PP_MAX_FILE_DEPTH)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    if (pp->sources == nullptr)
        return ZRV_STATUS_INVALID_STATE;
    const zrv_source_file* file = zrv_source_manager_get(pp->sources, file_id);
    if (file == nullptr)
        return ZRV_STATUS_NOT_FOUND;
    zrv_buffer tokens{};
    auto cleanup = zrv_scope_guard([&] { zrv_buffer_release(&tokens); });
    zrv_lexer lexer{};
    zrv_status status = zrv_lexer_init(&lexer, pp->options, file, pp->diag);
    if (status == ZRV_STATUS_OK)
        status = zrv_lexer_lex_tokens(&lexer, &tokens);
    zrv_lexer_release(&lexer);
    ZRV_TRY(status);
    // The file's text stays in the source manager, so the tokens' views outlive this list.
    return zrv_pp_process_tokens(pp, file_id, zrv_buffer_items<zrv_token>(&tokens), tokens.count);
}

bool zrv_pp_needs_work(const zrv_preprocessor* pp, const zrv_token* tokens, size_t count) {
    if (tokens == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i) {
        uint32_t kind = tokens[i].kind;
        if (is_directive(kind))
            return true;
        if (kind == ZRV_TOK_IDENTIFIER && zrv_pp_find_macro(pp, tokens[i].text) != nullptr)
            return true;
    }
    return false;
}

// The same test over the entries of a token list: most programs need nothing, and that is found
// without making a single whole token.
static bool list_needs_work(const zrv_preprocessor* pp, const zrv_token_list* tokens) {
    size_t count = zrv_token_list_count(tokens);
    const zrv_token_entry* entries = zrv_buffer_items<zrv_token_entry>(&tokens->entries);
    bool any_macro = pp->macros.count != 0;  // none defined yet: no name needs looking up
    for (size_t i = 0; i < count; ++i) {
        const zrv_token_entry* entry = &entries[i];
        if (is_directive(entry->kind))
            return true;
        if (!any_macro || entry->kind != ZRV_TOK_IDENTIFIER)
            continue;
        zrv_string_view name = zrv_token_list_text(tokens, entry);
        if (name.length != 0 && zrv_pp_may_name_macro(pp, name.data[0]) && zrv_pp_find_macro(pp, name) != nullptr)
            return true;
    }
    return false;
}

namespace {

// Where a line of the list goes: its entries copied as they are, dropped, or processed.
enum class line_route { copy, drop, process };

// What process_line would do with the line, found from the entries alone: a line that is not a
// directive and names no macro comes out exactly as it went in, so its entries stay; a line in
// a branch that is not kept goes; anything else (and a token kept aside) is processed.
line_route route_line(const zrv_preprocessor* pp, const zrv_pp_conditions* conditions, const zrv_token_list* list,
                      const zrv_token_entry* line, size_t count) {
    if (is_conditional(line[0].kind))
        return line_route::process;
    if (!zrv_pp_conditions_active(conditions))
        return line_route::drop;
    if (is_directive(line[0].kind))
        return line_route::process;
    for (size_t i = 0; i < count; ++i) {
        if ((line[i].flags & ZRV_TOKEN_FLAG_ASIDE) != 0)
            return line_route::process;
        if (line[i].kind != ZRV_TOK_IDENTIFIER)
            continue;
        zrv_string_view name = zrv_token_list_text(list, &line[i]);
        if (name.length != 0 && zrv_pp_may_name_macro(pp, name.data[0]) && zrv_pp_find_macro(pp, name) != nullptr)
            return line_route::process;
    }
    return line_route::copy;
}

// The line's entries as whole tokens, each with its index in the list.
zrv_status expand_line(const zrv_token_list* list, const zrv_token_entry* line, size_t count, zrv_buffer* out) {
    ZRV_TRY(zrv_buffer_resize(out, count));
    for (size_t i = 0; i < count; ++i)
        ZRV_TRY(zrv_token_list_expand(list, &line[i], zrv_buffer_at<zrv_token>(out, i)));
    return ZRV_STATUS_OK;
}

// The preprocessor's output so far moves into the new entries.
zrv_status take_output(zrv_preprocessor* pp, const zrv_token_list* list, zrv_buffer* entries, zrv_buffer* aside) {
    zrv_status status =
        zrv_token_list_add_tokens(list, entries, aside, zrv_buffer_items<zrv_token>(&pp->output), pp->output.count);
    pp->output.count = 0;
    return status;
}

// The line loop of process_lines over the list's entries. Only lines that need the preprocessor
// become whole tokens, a line at a time, so a program with a directive or two costs little more
// than one with none (turning every token of a large program into a whole one took twice the
// memory of the tree).
zrv_status process_list_lines(zrv_preprocessor* pp, const zrv_token_list* list, zrv_buffer* entries, zrv_buffer* aside) {
    zrv_pp_conditions conditions{};
    zrv_buffer line{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_pp_conditions_release(&conditions);
        zrv_buffer_release(&line);
    });
    ZRV_TRY(zrv_buffer_init_for<zrv_token>(&line, 64));
    const zrv_token_entry* items = zrv_buffer_items<zrv_token_entry>(&list->entries);
    size_t count = list->entries.count;
    size_t i = 0;
    while (i < count && items[i].kind != ZRV_TOK_EOF) {
        size_t start = i;
        while (i < count && items[i].kind != ZRV_TOK_EOL && items[i].kind != ZRV_TOK_EOF)
            ++i;
        if (i < count && items[i].kind == ZRV_TOK_EOL)
            ++i;
        switch (route_line(pp, &conditions, list, items + start, i - start)) {
        case line_route::copy:
            ZRV_TRY(zrv_buffer_append(entries, items + start, i - start));
            break;
        case line_route::drop:
            break;
        case line_route::process:
            ZRV_TRY(expand_line(list, items + start, i - start, &line));
            ZRV_TRY(process_line(pp, &conditions, zrv_buffer_items<zrv_token>(&line), line.count));
            ZRV_TRY(take_output(pp, list, entries, aside));
            break;
        }
    }
    ZRV_TRY(zrv_pp_conditions_finish(pp, &conditions));
    if (i == count)
        return ZRV_STATUS_INVALID_ARGUMENT;  // the lexer always ends a list with end-of-file
    zrv_token end_of_file{};
    ZRV_TRY(zrv_token_list_expand(list, &items[i], &end_of_file));
    ZRV_TRY(finish_file(pp, &end_of_file));
    return take_output(pp, list, entries, aside);
}

}  // namespace

zrv_status zrv_pp_preprocess_list(zrv_preprocessor* pp, uint32_t file_id, zrv_token_list* tokens) {
    if (pp == nullptr || !zrv_token_list_usable(tokens))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!list_needs_work(pp, tokens))
        return ZRV_STATUS_OK;
    if (!zrv_buffer_holds<zrv_token>(&pp->output) || !zrv_buffer_holds<uint32_t>(&pp->include_stack))
        return ZRV_STATUS_INVALID_STATE;
    zrv_buffer entries{};
    zrv_buffer aside{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_buffer_release(&entries);
        zrv_buffer_release(&aside);
    });
    ZRV_TRY(zrv_buffer_init_for<zrv_token_entry>(&entries, tokens->entries.count));
    ZRV_TRY(zrv_buffer_init_for<zrv_token>(&aside, 0));
    pp->output.count = 0;
    pp->depth = 0;
    pp->current_file = file_id;
    ZRV_TRY(zrv_buffer_push(&pp->include_stack, file_id));
    zrv_status status = process_list_lines(pp, tokens, &entries, &aside);
    pp->include_stack.count -= 1;
    ZRV_TRY(status);
    return zrv_token_list_replace(tokens, &entries, &aside);
}

zrv_status zrv_pp_process_directive(zrv_preprocessor* pp, const zrv_token* line, size_t count) {
    if (pp == nullptr || line == nullptr || count == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    switch (line[0].kind) {
    case ZRV_TOK_HASH_INCLUDE:
        return zrv_pp_handle_include(pp, line, count);
    case ZRV_TOK_HASH_DEFINE:
        return zrv_pp_handle_define(pp, line + 1, count - 1);
    case ZRV_TOK_HASH_UNDEF:
        return zrv_pp_handle_undef(pp, line + 1, count - 1);
    case ZRV_TOK_HASH_IF:
    case ZRV_TOK_HASH_ELSE:
    case ZRV_TOK_HASH_ENDIF:
        return ZRV_STATUS_OK;  // consumed; the line loop selects the lines they govern
    default:
        // Directives for later stages (COMPILE, RESOURCE, DIM, REGISTER, OPTION, PRAGMA) pass on.
        return zrv_buffer_append(&pp->output, line, count);
    }
}
