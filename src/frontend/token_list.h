// The token list the lexer writes and the parser walks: one small record per token.
//
// A program of a hundred thousand lines has over a million tokens, so a record keeps only what
// every token needs: kind, flags and where its text lies in the file. Lines and columns come from
// the list's table of line starts, and a literal's value is decoded from its text when someone
// asks for it (the parser when it makes a literal node, the token dump never). A token whose text
// is not a piece of the file at its own place (the preprocessor's output from other files or
// from macro definitions) is kept whole in the aside list, and its record points there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/memory.h"
#include "support/source_manager.h"
#include "support/strings.h"
#include "frontend/token.h"

// Set in an entry's flags when `offset` is an index into the aside list; never in a zrv_token.
inline constexpr uint8_t ZRV_TOKEN_FLAG_ASIDE = 0x80;

struct zrv_token_entry {
    uint32_t offset;  // of the text in the file; with ZRV_TOKEN_FLAG_ASIDE the aside index
    uint16_t length;  // of the text (a label's span also holds its colon); longer texts are kept aside
    uint8_t kind;     // zrv_token_kind
    uint8_t flags;    // ZRV_TOKEN_FLAG_*
};

// The longest text an entry of the file's text can hold; a longer token is kept aside.
inline constexpr uint32_t ZRV_TOKEN_ENTRY_MAX_LENGTH = UINT16_MAX;

struct zrv_token_list {
    zrv_buffer entries;      // zrv_token_entry, ending with the end-of-file token
    zrv_buffer line_starts;  // u32 offset of each line start as the lexer counts lines (LF, CR LF, CR)
    zrv_buffer aside;        // zrv_token, kept whole
    const char* text;        // the file's text; owned by the source manager
    uint32_t text_length;
    uint32_t file_id;
    // The line (index into line_starts) of the last offset located: tokens are asked for mostly
    // in order, so the next one is nearly always on that line or the next. Only a hint.
    mutable uint32_t recent_line;
};

// An empty list over the file's text (its previous contents released).
zrv_status zrv_token_list_init(zrv_token_list* list, const zrv_source_file* file);
void zrv_token_list_release(zrv_token_list* list);
// Whether the list holds entries (it was initialised and filled).
bool zrv_token_list_usable(const zrv_token_list* list);
size_t zrv_token_list_count(const zrv_token_list* list);
// The parser asks for tokens all the time, so this one is inline. A list that was never filled
// has no entries.
inline const zrv_token_entry* zrv_token_list_at(const zrv_token_list* list, size_t index) {
    if (list == nullptr || index >= list->entries.count || list->entries.element_size != sizeof(zrv_token_entry))
        return nullptr;
    return static_cast<const zrv_token_entry*>(list->entries.data) + index;
}

// Appends an entry of the file's text; a line-end entry also records where the next line starts.
// A text too long for an entry is kept aside whole (the lines before it must be recorded).
zrv_status zrv_token_list_push(zrv_token_list* list, uint32_t kind, uint32_t flags, uint32_t offset, uint32_t length);
// Replaces the entries by whole tokens (the preprocessor's output): each token that the list can
// give back exactly from its text becomes a plain entry, any other is kept aside.
zrv_status zrv_token_list_assign(zrv_token_list* list, const zrv_token* tokens, size_t count);
// The same in pieces, for output made a part at a time: entries for whole tokens are appended to
// a new entry list (zrv_token_entry), the tokens kept whole to a new aside list (zrv_token); the
// list itself is only read. zrv_token_list_replace then puts both in the list's place (taking
// them over and releasing the old ones).
zrv_status zrv_token_list_add_tokens(const zrv_token_list* list, zrv_buffer* entries, zrv_buffer* aside,
                                     const zrv_token* tokens, size_t count);
zrv_status zrv_token_list_replace(zrv_token_list* list, zrv_buffer* entries, zrv_buffer* aside);

// What the entry stands for. A null entry gives an empty text and a zero span.
zrv_string_view zrv_token_list_text(const zrv_token_list* list, const zrv_token_entry* entry);
// The span of a text of the file that starts on the given line (from 1) at line_start.
inline zrv_source_span zrv_token_list_text_span(const zrv_token_list* list, uint32_t kind, uint32_t offset,
                                                uint32_t length, uint32_t line, uint32_t line_start) {
    zrv_source_span span{};
    span.file_id = list->file_id;
    span.start_line = line;
    span.start_column = offset - line_start + 1;
    span.start_offset = offset;
    span.end_offset = offset + length + (kind == ZRV_TOK_LABEL_IDENTIFIER ? 1 : 0);
    if (kind == ZRV_TOK_EOL) {
        span.end_line = line + 1;
        span.end_column = 1;
    } else {
        span.end_line = line;  // no other token holds a line end
        span.end_column = span.start_column + (span.end_offset - span.start_offset);
    }
    return span;
}
// The span of a plain entry on the given line (from 1), which starts at line_start; for callers
// that follow the lines themselves.
inline zrv_source_span zrv_token_list_span_on_line(const zrv_token_list* list, const zrv_token_entry* entry,
                                                   uint32_t line, uint32_t line_start) {
    return zrv_token_list_text_span(list, entry->kind, entry->offset, entry->length, line, line_start);
}
// zrv_token_list_span for any entry: aside entries, and entries away from the recent line.
zrv_source_span zrv_token_list_span_located(const zrv_token_list* list, const zrv_token_entry* entry);
// The parser asks for the span of nearly every token it makes a node of, mostly on the line it
// asked about last: that case is inline.
inline zrv_source_span zrv_token_list_span(const zrv_token_list* list, const zrv_token_entry* entry) {
    if (list != nullptr && entry != nullptr && (entry->flags & ZRV_TOKEN_FLAG_ASIDE) == 0 &&
        list->entries.element_size == sizeof(zrv_token_entry) && list->aside.element_size == sizeof(zrv_token) &&
        list->line_starts.element_size == sizeof(uint32_t)) {
        const uint32_t* starts = static_cast<const uint32_t*>(list->line_starts.data);
        const size_t count = list->line_starts.count;
        const size_t line = list->recent_line;
        if (line < count && starts[line] <= entry->offset && (line + 1 == count || entry->offset < starts[line + 1]))
            return zrv_token_list_span_on_line(list, entry, static_cast<uint32_t>(line + 1), starts[line]);
    }
    return zrv_token_list_span_located(list, entry);
}
// The whole token: index (its place in the list), kind, flags, span, text and decoded value.
zrv_status zrv_token_list_expand(const zrv_token_list* list, const zrv_token_entry* entry, zrv_token* out);

// The decoded value of a token of this kind and text, as the lexer defines it (zero for kinds
// without a value).
zrv_status zrv_token_decode_value(uint32_t kind, zrv_string_view text, zrv_token_value* out);
