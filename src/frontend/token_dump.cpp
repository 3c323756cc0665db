// The token dump written by --emit-tokens.
#include <algorithm>
#include <cstring>

#include "frontend/lexer.h"

namespace {

// Room for the fixed part of a line: index, padded kind name, span and the back quotes.
constexpr uint64_t kLineOverhead = 96;
constexpr size_t kKindColumn = 28;

// A line is assembled by hand rather than with snprintf: the dump of a large program has
// hundreds of thousands of lines, and formatting dominated its time.
struct line_writer {
    char text[512];
    size_t length = 0;

    void put(const char* data, size_t n) {
        std::memcpy(text + length, data, n);
        length += n;
    }
    void put(char c) { text[length++] = c; }
    // Two digits per division.
    void put_decimal(uint64_t value, int min_digits) {
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        char digits[20];
        int n = 20;
        while (value >= 100) {
            uint64_t pair = value % 100;
            value /= 100;
            digits[--n] = kPairs[pair * 2 + 1];
            digits[--n] = kPairs[pair * 2];
        }
        if (value >= 10) {
            digits[--n] = kPairs[value * 2 + 1];
            digits[--n] = kPairs[value * 2];
        } else {
            digits[--n] = static_cast<char>('0' + value);
        }
        for (int width = 20 - n; width < min_digits; ++width)
            put('0');
        put(digits + n, static_cast<size_t>(20 - n));
    }
};

// " %-28s [" for every kind, made once: names are at most 28 bytes, so the field is fixed.
constexpr size_t kKindField = 1 + kKindColumn + 2;
constexpr uint32_t kNamedKinds = ZRV_TOK_LAST_KEYWORD + 1;

const char* padded_kind_name(uint32_t kind) {
    struct table {
        char field[kNamedKinds + 1][kKindField];
        table() {
            for (uint32_t k = 0; k <= kNamedKinds; ++k) {
                std::memset(field[k], ' ', kKindField);
                const char* name = zrv_token_kind_name(k);  // the last row holds "unknown"
                std::memcpy(field[k] + 1, name, std::min(std::strlen(name), kKindColumn));
                field[k][kKindField - 1] = '[';
            }
        }
    };
    static const table names;
    return names.field[kind < kNamedKinds ? kind : kNamedKinds];
}

// "%04zu %-28s [%u:%u-%u:%u] `" followed by the text, a back quote and a line feed.
zrv_status append_token_line(zrv_string_builder* out, size_t index, uint32_t kind, const zrv_source_span& span,
                             zrv_string_view text) {
    line_writer line;
    line.put_decimal(index, 4);
    line.put(padded_kind_name(kind), kKindField);
    line.put_decimal(span.start_line, 1);
    line.put(':');
    line.put_decimal(span.start_column, 1);
    line.put('-');
    line.put_decimal(span.end_line, 1);
    line.put(':');
    line.put_decimal(span.end_column, 1);
    line.put("] `", 3);
    if (text.length <= sizeof line.text - line.length - 2) {
        line.put(text.data, static_cast<size_t>(text.length));
        line.put("`\n", 2);
        return zrv_string_builder_append(out, zrv_sv(line.text, line.length));
    }
    ZRV_TRY(zrv_string_builder_append(out, zrv_sv(line.text, line.length)));
    ZRV_TRY(zrv_string_builder_append(out, text));
    return zrv_string_builder_append(out, zrv_sv("`\n", 2));
}

// Spans of the lexer's entries in file order: the line is followed along instead of being
// searched for each token.
struct span_cursor {
    const zrv_token_list* list;
    const uint32_t* starts;
    size_t line_count;
    size_t line = 0;  // index of the current line's start

    zrv_source_span span_of(const zrv_token_entry* entry) {
        if ((entry->flags & ZRV_TOKEN_FLAG_ASIDE) != 0 || entry->offset < starts[line])
            return zrv_token_list_span(list, entry);
        while (line + 1 < line_count && starts[line + 1] <= entry->offset)
            ++line;
        return zrv_token_list_span_on_line(list, entry, static_cast<uint32_t>(line + 1), starts[line]);
    }
};

}  // namespace

namespace {

// The lines of the entries [first, end) appended to the text.
zrv_status dump_entries(const zrv_token_list* tokens, span_cursor* cursor, size_t first, size_t end,
                        zrv_string_builder* text) {
    const zrv_token_entry* items = zrv_buffer_items<zrv_token_entry>(&tokens->entries);
    for (size_t i = first; i < end; ++i) {
        const zrv_token_entry* entry = &items[i];
        ZRV_TRY(append_token_line(text, i, entry->kind, cursor->span_of(entry), zrv_token_list_text(tokens, entry)));
    }
    return ZRV_STATUS_OK;
}

span_cursor cursor_over(const zrv_token_list* tokens) {
    return span_cursor{tokens, zrv_buffer_items<uint32_t>(&tokens->line_starts), tokens->line_starts.count};
}

}  // namespace

zrv_status zrv_compiler_dump_tokens(const zrv_token_list* tokens, zrv_owned_string* out) {
    if (tokens == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!zrv_token_list_usable(tokens))
        return ZRV_STATUS_INVALID_STATE;
    size_t count = tokens->entries.count;

    // The builder grows exactly to each append, so size it for the whole dump up front.
    // Token texts are disjoint pieces of the file, so its length bounds their sum (tokens kept
    // aside are counted one by one).
    uint64_t estimate = 1024 + count * kLineOverhead + tokens->text_length;
    for (size_t i = 0; i < tokens->aside.count; ++i)
        estimate += zrv_buffer_at<zrv_token>(&tokens->aside, i)->text.length;
    zrv_string_builder text{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&text); });
    ZRV_TRY(zrv_string_builder_init(&text, estimate));
    span_cursor cursor = cursor_over(tokens);
    ZRV_TRY(dump_entries(tokens, &cursor, 0, count, &text));
    // Handed over whole rather than copied: a NUL byte in the source is a token of its own and
    // must not cut the dump short.
    zrv_string_builder_hand_over(&text, out);
    return ZRV_STATUS_OK;
}

zrv_status zrv_compiler_dump_tokens_in_pieces(const zrv_token_list* tokens, size_t piece_size,
                                              zrv_text_sink sink, void* context) {
    if (tokens == nullptr || sink == nullptr || piece_size == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!zrv_token_list_usable(tokens))
        return ZRV_STATUS_INVALID_STATE;
    constexpr size_t kEntriesPerStep = 256;
    size_t count = tokens->entries.count;
    zrv_string_builder piece{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&piece); });
    ZRV_TRY(zrv_string_builder_init(&piece, piece_size + kEntriesPerStep * kLineOverhead));
    span_cursor cursor = cursor_over(tokens);
    for (size_t first = 0; first < count;) {
        size_t end = count - first < kEntriesPerStep ? count : first + kEntriesPerStep;
        ZRV_TRY(dump_entries(tokens, &cursor, first, end, &piece));
        first = end;
        if (piece.length >= piece_size || first == count) {
            ZRV_TRY(sink(context, zrv_sv(piece.data, piece.length)));
            piece.length = 0;
        }
    }
    return ZRV_STATUS_OK;
}
