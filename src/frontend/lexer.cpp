#include "frontend/lexer.h"

#include <cstring>

#include "support/options.h"
#include "frontend/lexer_internal.h"

namespace {

bool type_suffixes_allowed(const zrv_lexer* lexer) {
    // Without options the default applies, and suffixes are on by default.
    return lexer->options == nullptr || lexer->options->allow_type_suffixes != 0;
}

// Moves the lexer's line and column to an offset on the same line as its position.
void move_on_line(zrv_lexer* lexer, uint32_t offset) {
    lexer->column += offset - lexer->position;
    lexer->position = offset;
}

// Takes the cursor's state after a token back into the lexer; its line and column follow the
// token, which holds a line end only when it is one.
void take_cursor(zrv_lexer* lexer, const zrv_lexer_cursor& cursor, uint32_t kind) {
    if (kind == ZRV_TOK_EOL) {
        lexer->position = cursor.position;
        ++lexer->line;
        lexer->column = 1;
    } else {
        move_on_line(lexer, cursor.position);
    }
    lexer->at_line_start = cursor.at_line_start;
    lexer->last_kind = cursor.last_kind;
    if (kind == ZRV_TOK_EOF)
        lexer->at_eof = 1;
}

}  // namespace

zrv_lexer_cursor zrv_lexer_cursor_of(const zrv_lexer* lexer) {
    zrv_lexer_cursor cursor{};
    cursor.text = lexer->file->text.data;
    cursor.length = static_cast<uint32_t>(lexer->file->text.size);
    cursor.position = lexer->position;
    cursor.last_kind = lexer->last_kind;
    cursor.at_line_start = lexer->at_line_start;
    cursor.suffixes = type_suffixes_allowed(lexer) ? 1 : 0;
    return cursor;
}

// ---- dispatcher ------------------------------------------------------------------------

zrv_status zrv_lexer_scan_token(zrv_lexer* lexer, zrv_token* out) {
    if (lexer == nullptr || out == nullptr || lexer->file == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_lexer_cursor cursor = zrv_lexer_cursor_of(lexer);
    zrv_lexer_scanned scanned{};
    zrv_lexer_scan_next(&cursor, &scanned);
    move_on_line(lexer, scanned.start);  // the horizontal space before the token
    *out = zrv_token{};
    out->index = lexer->next_index++;
    out->kind = scanned.kind;
    out->flags = scanned.flags;
    out->span.file_id = lexer->file->id;
    out->span.start_line = lexer->line;
    out->span.start_column = lexer->column;
    out->span.start_offset = scanned.start;
    take_cursor(lexer, cursor, scanned.kind);
    out->span.end_line = lexer->line;
    out->span.end_column = lexer->column;
    out->span.end_offset = lexer->position;
    out->text = zrv_sv(reinterpret_cast<const char*>(cursor.text) + scanned.start, scanned.text_length);
    return ZRV_STATUS_OK;
}

// ---- lexer record ------------------------------------------------------------------------

zrv_status zrv_lexer_init(zrv_lexer* lexer, const zrv_build_options* options, const zrv_source_file* file,
                          zrv_diag_engine* diag) {
    if (lexer == nullptr || file == nullptr || (file->text.size != 0 && file->text.data == nullptr))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Offsets in tokens are 32-bit; the source manager refuses larger files, others must too.
    if (file->text.size > UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    *lexer = zrv_lexer{};
    lexer->options = options;
    lexer->file = file;
    lexer->diag = diag;
    lexer->line = 1;
    lexer->column = 1;
    lexer->at_line_start = 1;
    return ZRV_STATUS_OK;
}

void zrv_lexer_release(zrv_lexer* lexer) {
    if (lexer != nullptr)
        *lexer = zrv_lexer{};
}

zrv_status zrv_lexer_next(zrv_lexer* lexer, zrv_token* out) {
    if (lexer == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (lexer->has_peeked) {
        *out = lexer->peeked;
        lexer->peeked = zrv_token{};
        lexer->has_peeked = 0;
        return ZRV_STATUS_OK;
    }
    ZRV_TRY(zrv_lexer_scan_token(lexer, out));
    return zrv_token_decode_value(out->kind, out->text, &out->value);
}

zrv_status zrv_lexer_peek(zrv_lexer* lexer, zrv_token* out) {
    if (lexer == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!lexer->has_peeked) {
        ZRV_TRY(zrv_lexer_scan_token(lexer, &lexer->peeked));
        ZRV_TRY(zrv_token_decode_value(lexer->peeked.kind, lexer->peeked.text, &lexer->peeked.value));
        lexer->has_peeked = 1;
    }
    *out = lexer->peeked;
    return ZRV_STATUS_OK;
}

void zrv_lexer_recover_line(zrv_lexer* lexer) {
    if (lexer == nullptr || lexer->file == nullptr)
        return;
    lexer->has_peeked = 0;
    lexer->peeked = zrv_token{};
    zrv_lexer_cursor cursor = zrv_lexer_cursor_of(lexer);
    move_on_line(lexer, zrv_lexer_line_end_from(&cursor, lexer->position));
}

namespace {

// The entries of the list as the filling loop keeps them: the count lives here until the end,
// and the buffer is touched only to grow.
struct entry_writer {
    zrv_token_list* list;
    zrv_token_entry* data;
    size_t count;
    size_t capacity;
    size_t next_prefault;  // the count at which the entries enter a fresh stretch of memory
};

constexpr size_t kEntriesPerStretch = ZRV_BUFFER_PREFAULT_STRETCH / sizeof(zrv_token_entry);

void writer_load(entry_writer* writer) {
    zrv_buffer* entries = &writer->list->entries;
    writer->data = static_cast<zrv_token_entry*>(entries->data);
    writer->count = entries->count;
    writer->capacity = entries->capacity;
    writer->next_prefault = (writer->count / kEntriesPerStretch + 1) * kEntriesPerStretch;
}

void writer_store(entry_writer* writer) { writer->list->entries.count = writer->count; }

zrv_status writer_grow(entry_writer* writer) {
    writer_store(writer);
    zrv_buffer* entries = &writer->list->entries;
    ZRV_TRY(zrv_buffer_reserve(entries, zrv_round_up_capacity(entries->capacity, entries->count + 1)));
    writer_load(writer);
    return ZRV_STATUS_OK;
}

// Maps the stretch the entries have just entered and the next one in one request.
void writer_prefault(entry_writer* writer) {
    zrv_buffer* entries = &writer->list->entries;
    zrv_prefault_ahead(entries->data, writer->capacity * sizeof(zrv_token_entry),
                       (writer->count - 1) * sizeof(zrv_token_entry), writer->count * sizeof(zrv_token_entry));
    writer->next_prefault += kEntriesPerStretch;
}

// One scanned token into the list: a plain entry, or through the list's own push when its text
// is too long for an entry.
inline zrv_status write_entry(entry_writer* writer, const zrv_lexer_scanned& token, uint32_t span_end) {
    if (token.text_length > ZRV_TOKEN_ENTRY_MAX_LENGTH) {
        writer_store(writer);
        ZRV_TRY(zrv_token_list_push(writer->list, token.kind, token.flags, token.start, token.text_length));
        writer_load(writer);
        return ZRV_STATUS_OK;
    }
    if (writer->count == writer->capacity)
        ZRV_TRY(writer_grow(writer));
    writer->data[writer->count++] = zrv_token_entry{token.start, static_cast<uint16_t>(token.text_length),
                                                    static_cast<uint8_t>(token.kind),
                                                    static_cast<uint8_t>(token.flags)};
    if (writer->count == writer->next_prefault)
        writer_prefault(writer);
    if (token.kind == ZRV_TOK_EOL)
        return zrv_buffer_push<uint32_t>(&writer->list->line_starts, span_end);
    return ZRV_STATUS_OK;
}

// Scans from the cursor to the end of the file into the list; the lexer then stands after the
// end-of-file token, on the line and column where the file ends.
zrv_status fill_list(zrv_lexer* lexer, zrv_token_list* tokens) {
    zrv_lexer_cursor cursor = zrv_lexer_cursor_of(lexer);
    uint32_t lines = 0;
    uint32_t line_start = 0;
    entry_writer writer{};
    writer.list = tokens;
    writer_load(&writer);
    size_t before = writer.count;
    zrv_lexer_scanned token{};
    do {
        zrv_lexer_scan_next(&cursor, &token);
        zrv_status status = write_entry(&writer, token, cursor.position);
        if (status != ZRV_STATUS_OK) {
            writer_store(&writer);
            return status;
        }
        if (token.kind == ZRV_TOK_EOL) {
            ++lines;
            line_start = cursor.position;
        }
    } while (token.kind != ZRV_TOK_EOF);
    writer_store(&writer);
    lexer->next_index += static_cast<uint32_t>(writer.count - before);
    if (lines != 0) {
        lexer->line += lines;
        lexer->column = 1;
        lexer->position = line_start;
    }
    take_cursor(lexer, cursor, ZRV_TOK_EOF);
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_lexer_lex_all(zrv_lexer* lexer, zrv_token_list* tokens) {
    if (lexer == nullptr || tokens == nullptr || lexer->file == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(zrv_token_list_init(tokens, lexer->file));
    // Values are not decoded here: the list keeps where each text is, and whoever needs a
    // literal's value decodes it from there.
    if (lexer->has_peeked) {
        const zrv_token& token = lexer->peeked;
        lexer->has_peeked = 0;
        ZRV_TRY(zrv_token_list_push(tokens, token.kind, token.flags, token.span.start_offset,
                                    static_cast<uint32_t>(token.text.length)));
        if (token.kind == ZRV_TOK_EOF)
            return ZRV_STATUS_OK;
    }
    return fill_list(lexer, tokens);
}

zrv_status zrv_lexer_lex_tokens(zrv_lexer* lexer, zrv_buffer* tokens) {
    if (lexer == nullptr || tokens == nullptr || lexer->file == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (tokens->element_size != 0) {
        if (!zrv_buffer_holds<zrv_token>(tokens))
            return ZRV_STATUS_INVALID_ARGUMENT;
        ZRV_TRY(zrv_buffer_resize(tokens, 0));
    } else {
        ZRV_TRY(zrv_buffer_init_for<zrv_token>(tokens, 128));
    }
    for (;;) {
        zrv_token* slot = static_cast<zrv_token*>(zrv_buffer_push_zero(tokens));
        if (slot == nullptr)
            return ZRV_STATUS_OUT_OF_MEMORY;
        ZRV_TRY(zrv_lexer_next(lexer, slot));
        if (slot->kind == ZRV_TOK_EOF)
            return ZRV_STATUS_OK;
    }
}
