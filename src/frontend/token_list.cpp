/*
 * Keeps one compact entry per token over a file's text, plus a table of line starts and an aside
 * list of whole tokens that an offset and a 16-bit length cannot describe. Initialisation binds
 * the text and seeds the line table with 0, and pushes append entries in file order, each line-end
 * entry adding the next line's start. Text, span and expansion rebuild a whole token from an entry
 * on demand; spans of plain entries are found through locate, which tries the mutable recent_line
 * hint before a binary search. The preprocessor's tokens are turned back into entries by
 * add_tokens, replace and assign, and literal values are decoded from the text.
 */
#include "frontend/token_list.h"

#include <algorithm>

#include "frontend/lexer_internal.h"

zrv_status zrv_token_list_init(zrv_token_list* list, const zrv_source_file* file) {
    // Offsets and lengths are stored as uint32_t, so the text must fit in 32 bits; empty text may
    // have a null pointer.
    if (list == nullptr || file == nullptr || (file->text.size != 0 && file->text.data == nullptr))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (file->text.size > UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // Releasing first lets a list be initialised again without leaking, and the zeroed struct also
    // resets recent_line to 0.
    zrv_token_list_release(list);
    list->text = reinterpret_cast<const char*>(file->text.data);
    list->text_length = static_cast<uint32_t>(file->text.size);
    list->file_id = file->id;
    ZRV_TRY(zrv_buffer_init_for<zrv_token_entry>(&list->entries, 128));
    ZRV_TRY(zrv_buffer_init_for<zrv_token>(&list->aside, 0));
    ZRV_TRY(zrv_buffer_init_for<uint32_t>(&list->line_starts, 64));
    // The line table always starts with offset 0, which zrv_token_list_usable requires and which
    // keeps locate's upper_bound result at index 1 or later for every offset.
    return zrv_buffer_push<uint32_t>(&list->line_starts, 0);
}

void zrv_token_list_release(zrv_token_list* list) {
    if (list == nullptr)
        return;
    zrv_buffer_release(&list->entries);
    zrv_buffer_release(&list->line_starts);
    zrv_buffer_release(&list->aside);
    *list = zrv_token_list{};
}

bool zrv_token_list_usable(const zrv_token_list* list) {
    // Checks element sizes and the seeded line start, not the entry count, so a list that was just
    // initialised is already usable with zero entries.
    return list != nullptr && zrv_buffer_holds<zrv_token_entry>(&list->entries) &&
           zrv_buffer_holds<uint32_t>(&list->line_starts) && list->line_starts.count != 0 &&
           zrv_buffer_holds<zrv_token>(&list->aside);
}

size_t zrv_token_list_count(const zrv_token_list* list) {
    return zrv_token_list_usable(list) ? list->entries.count : 0;
}

namespace {

zrv_status push_entry(zrv_buffer* entries, const zrv_token_entry& entry) {
    // Grows only when full, to a capacity rounded up from count + 1; the entry is written before
    // count is raised, and zrv_buffer_grew is told the new entry's index.
    if (entries->count == entries->capacity)
        ZRV_TRY(zrv_buffer_reserve(entries, zrv_round_up_capacity(entries->capacity, entries->count + 1)));
    *zrv_buffer_at<zrv_token_entry>(entries, entries->count) = entry;
    ++entries->count;
    zrv_buffer_grew(entries, entries->count - 1);
    return ZRV_STATUS_OK;
}

zrv_status push_long_token(zrv_token_list* list, uint32_t kind, uint32_t flags, uint32_t offset, uint32_t length);

}  // namespace

zrv_status zrv_token_list_push(zrv_token_list* list, uint32_t kind, uint32_t flags, uint32_t offset,
                               uint32_t length) {
    // The entry's length field is 16 bits, so a token of, say, 70000 bytes is kept whole in the
    // aside list instead.
    if (length > ZRV_TOKEN_ENTRY_MAX_LENGTH)
        return push_long_token(list, kind, flags, offset, length);
    ZRV_TRY(push_entry(&list->entries, zrv_token_entry{offset, static_cast<uint16_t>(length),
                                                        static_cast<uint8_t>(kind), static_cast<uint8_t>(flags)}));
    // A line end's text ends where the next line begins: a CR LF at offset 10 adds a start of 12.
    // Pushes must come in file order so that the starts stay sorted for the binary search.
    if (kind == ZRV_TOK_EOL)
        return zrv_buffer_push<uint32_t>(&list->line_starts, offset + length);
    return ZRV_STATUS_OK;
}

// ---- what an entry stands for -------------------------------------------------------------

namespace {

const zrv_token* aside_token(const zrv_token_list* list, const zrv_token_entry* entry) {
    // A plain entry or an aside index beyond the list gives null, which callers turn into an empty
    // text, a zero span or an error.
    if ((entry->flags & ZRV_TOKEN_FLAG_ASIDE) == 0 || entry->offset >= list->aside.count)
        return nullptr;
    return zrv_buffer_at<zrv_token>(&list->aside, entry->offset);
}

// Line and column of an offset from the table of line starts: the recent line or the one after
// it when the offset lies there, else a binary search.
void locate(const zrv_token_list* list, uint32_t offset, uint32_t* line, uint32_t* column) {
    const uint32_t* starts = zrv_buffer_items<uint32_t>(&list->line_starts);
    size_t count = list->line_starts.count;
    size_t index = list->recent_line;
    // Line k holds offsets from its start up to the next start; the last line has no upper bound.
    auto holds = [&](size_t k) { return starts[k] <= offset && (k + 1 == count || offset < starts[k + 1]); };
    // The hint may be out of range, so it is bounds-checked before use; the next line is tried
    // before searching because tokens are mostly asked for in order.
    if (index >= count || !holds(index)) {
        if (index + 1 < count && holds(index + 1)) {
            ++index;
        } else {
            const uint32_t* after = std::upper_bound(starts, starts + count, offset);  // the first start is 0
            index = static_cast<size_t>(after - starts) - 1;
        }
        // Only the hint changes, which the mutable field allows on a const list.
        list->recent_line = static_cast<uint32_t>(index);
    }
    *line = static_cast<uint32_t>(index + 1);
    *column = offset - starts[index] + 1;
}

}  // namespace

zrv_string_view zrv_token_list_text(const zrv_token_list* list, const zrv_token_entry* entry) {
    if (list == nullptr || entry == nullptr)
        return zrv_string_view{};
    if ((entry->flags & ZRV_TOKEN_FLAG_ASIDE) != 0) {
        const zrv_token* token = aside_token(list, entry);
        return token != nullptr ? token->text : zrv_string_view{};
    }
    return zrv_sv(list->text + entry->offset, entry->length);
}

zrv_source_span zrv_token_list_span_located(const zrv_token_list* list, const zrv_token_entry* entry) {
    if (list == nullptr || entry == nullptr || !zrv_token_list_usable(list))
        return zrv_source_span{};
    if ((entry->flags & ZRV_TOKEN_FLAG_ASIDE) != 0) {
        const zrv_token* token = aside_token(list, entry);
        return token != nullptr ? token->span : zrv_source_span{};
    }
    uint32_t line = 0;
    uint32_t column = 0;
    locate(list, entry->offset, &line, &column);
    // offset - (column - 1) gives back starts[index], the start of the token's line.
    return zrv_token_list_span_on_line(list, entry, line, entry->offset - (column - 1));
}

namespace {

// The whole token of an entry that stands at the index (the entry may be a copy).
zrv_status expand_at(const zrv_token_list* list, const zrv_token_entry* entry, uint32_t index, zrv_token* out) {
    // A token kept aside already holds its own span and value; only its index is set to its place
    // in the list.
    if ((entry->flags & ZRV_TOKEN_FLAG_ASIDE) != 0) {
        const zrv_token* token = aside_token(list, entry);
        if (token == nullptr)
            return ZRV_STATUS_INVALID_STATE;
        *out = *token;
        out->index = index;
        return ZRV_STATUS_OK;
    }
    *out = zrv_token{};
    out->index = index;
    out->kind = entry->kind;
    out->flags = entry->flags;
    // Plain entries get their span through the inline hint path and their value decoded from the
    // text on every call.
    out->span = zrv_token_list_span(list, entry);
    out->text = zrv_token_list_text(list, entry);
    return zrv_token_decode_value(out->kind, out->text, &out->value);
}

// A token whose text is too long for an entry, kept aside whole. No line end is that long, so
// the line it starts on is already recorded.
zrv_status push_long_token(zrv_token_list* list, uint32_t kind, uint32_t flags, uint32_t offset, uint32_t length) {
    // The aside index must fit in the entry's 32-bit offset, and the text must lie inside the
    // file; the length is compared against text_length - offset so that the sum cannot overflow.
    if (list->aside.count >= UINT32_MAX || offset > list->text_length || length > list->text_length - offset)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    zrv_token token{};
    token.kind = kind;
    token.flags = flags;
    token.text = zrv_sv(list->text + offset, length);
    uint32_t line = 0;
    uint32_t column = 0;
    // The span is computed once, here, and stored, so later span requests for this entry do not
    // search the line table.
    locate(list, offset, &line, &column);
    token.span = zrv_token_list_text_span(list, kind, offset, length, line, offset - (column - 1));
    ZRV_TRY(zrv_token_decode_value(kind, token.text, &token.value));
    uint32_t index = static_cast<uint32_t>(list->aside.count);
    ZRV_TRY(zrv_buffer_push(&list->aside, token));
    // An aside entry has length 0 and holds the aside index in place of a file offset.
    return push_entry(&list->entries, zrv_token_entry{index, 0, static_cast<uint8_t>(kind),
                                                       static_cast<uint8_t>(flags | ZRV_TOKEN_FLAG_ASIDE)});
}

}  // namespace

zrv_status zrv_token_list_expand(const zrv_token_list* list, const zrv_token_entry* entry, zrv_token* out) {
    if (list == nullptr || entry == nullptr || out == nullptr || !zrv_token_list_usable(list))
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* first = zrv_buffer_items<zrv_token_entry>(&list->entries);
    // The entry must point into this list's own array, because its index is taken from the pointer
    // difference.
    if (entry < first || entry >= first + list->entries.count)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return expand_at(list, entry, static_cast<uint32_t>(entry - first), out);
}

// ---- the preprocessor's output -----------------------------------------------------------

namespace {

bool same_value(uint32_t kind, const zrv_token_value& a, const zrv_token_value& b) {
    switch (kind) {
    case ZRV_TOK_INTEGER_LITERAL:
        return a.integer == b.integer;
    case ZRV_TOK_REAL_LITERAL:
        return a.real.mantissa == b.real.mantissa && a.real.sign_exponent == b.real.sign_exponent;
    default:
        // Other kinds compare their string views by pointer and length, not by content; kinds
        // without a value decode to zero on both sides and so compare equal.
        return a.string.data == b.string.data && a.string.length == b.string.length;
    }
}

bool same_span(const zrv_source_span& a, const zrv_source_span& b) {
    return a.file_id == b.file_id && a.start_line == b.start_line && a.start_column == b.start_column &&
           a.start_offset == b.start_offset && a.end_line == b.end_line && a.end_column == b.end_column &&
           a.end_offset == b.end_offset;
}

// Whether the entry made from the token's place in the file gives the token back exactly.
bool rebuilds(const zrv_token_list* list, const zrv_token_entry* entry, const zrv_token& token) {
    zrv_token again{};
    // The index is not compared afterwards, so 0 serves for any entry.
    if (expand_at(list, entry, 0, &again) != ZRV_STATUS_OK)
        return false;
    // Text is compared by pointer, so only a token whose text is the file's own bytes at its
    // span's start can be rebuilt.
    return again.kind == token.kind && again.flags == token.flags && same_span(again.span, token.span) &&
           again.text.data == token.text.data && again.text.length == token.text.length &&
           same_value(token.kind, again.value, token.value);
}

bool lies_in_file(const zrv_token_list* list, const zrv_token& token) {
    // Kind and flags must survive the uint8_t casts and must not already carry the aside bit; the
    // length is checked by subtraction so that start_offset plus length cannot overflow.
    return token.span.file_id == list->file_id && token.kind <= ZRV_TOK_LAST_KEYWORD &&
           token.flags < ZRV_TOKEN_FLAG_ASIDE && token.text.data == list->text + token.span.start_offset &&
           token.span.start_offset <= list->text_length && token.text.length <= list->text_length - token.span.start_offset;
}

}  // namespace

zrv_status zrv_token_list_add_tokens(const zrv_token_list* list, zrv_buffer* entries, zrv_buffer* aside,
                                     const zrv_token* tokens, size_t count) {
    if (list == nullptr || entries == nullptr || aside == nullptr || (tokens == nullptr && count != 0) ||
        !zrv_token_list_usable(list) || !zrv_buffer_holds<zrv_token_entry>(entries) || !zrv_buffer_holds<zrv_token>(aside))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The entry total must stay within 32 bits, matching the 32-bit token index.
    if (count > UINT32_MAX - entries->count)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    for (size_t i = 0; i < count; ++i) {
        const zrv_token& token = tokens[i];
        // The slot is pushed zeroed before the token is classified, then filled either as a plain
        // entry or as an aside entry.
        zrv_token_entry* entry = static_cast<zrv_token_entry*>(zrv_buffer_push_zero(entries));
        if (entry == nullptr)
            return ZRV_STATUS_OUT_OF_MEMORY;
        // A plain entry is tried first and kept only if expanding it gives the token back; a token
        // carrying a different span or flags than the file position would give fails this check
        // and goes aside.
        if (lies_in_file(list, token) && token.text.length <= ZRV_TOKEN_ENTRY_MAX_LENGTH) {
            *entry = zrv_token_entry{token.span.start_offset, static_cast<uint16_t>(token.text.length),
                                     static_cast<uint8_t>(token.kind), static_cast<uint8_t>(token.flags)};
            if (rebuilds(list, entry, token))
                continue;
        }
        if (aside->count >= UINT32_MAX)
            return ZRV_STATUS_LIMIT_EXCEEDED;
        *entry = zrv_token_entry{static_cast<uint32_t>(aside->count), 0, static_cast<uint8_t>(token.kind),
                                 static_cast<uint8_t>(token.flags | ZRV_TOKEN_FLAG_ASIDE)};
        ZRV_TRY(zrv_buffer_push(aside, token));
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_token_list_replace(zrv_token_list* list, zrv_buffer* entries, zrv_buffer* aside) {
    if (list == nullptr || entries == nullptr || aside == nullptr || !zrv_token_list_usable(list) ||
        !zrv_buffer_holds<zrv_token_entry>(entries) || !zrv_buffer_holds<zrv_token>(aside))
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_buffer_release(&list->entries);
    zrv_buffer_release(&list->aside);
    // The buffers are taken over by copying their structs, and the caller's are reset to empty;
    // the line table and text stay as they are, so recent_line remains a valid hint.
    list->entries = *entries;
    list->aside = *aside;
    *entries = zrv_buffer{};
    *aside = zrv_buffer{};
    return ZRV_STATUS_OK;
}

zrv_status zrv_token_list_assign(zrv_token_list* list, const zrv_token* tokens, size_t count) {
    if (list == nullptr || (tokens == nullptr && count != 0) || !zrv_token_list_usable(list))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (count > UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // The line starts describe the file and stay; the entries are made afresh (a token is
    // checked against the file through the list, so the old entries may not be overwritten).
    zrv_buffer fresh{};
    zrv_buffer aside{};
    // After a successful replace both buffers are empty, so this cleanup only matters on an
    // earlier failure.
    auto cleanup = zrv_scope_guard([&] {
        zrv_buffer_release(&fresh);
        zrv_buffer_release(&aside);
    });
    // Sized for count entries up front, since every token gets exactly one entry.
    ZRV_TRY(zrv_buffer_init_for<zrv_token_entry>(&fresh, count));
    ZRV_TRY(zrv_buffer_init_for<zrv_token>(&aside, 0));
    ZRV_TRY(zrv_token_list_add_tokens(list, &fresh, &aside, tokens, count));
    return zrv_token_list_replace(list, &fresh, &aside);
}

// ---- decoded values -----------------------------------------------------------------------

namespace {

bool is_numeric_suffix_byte(char c) {
    return c == '!' || c == '#' || c == '%' || c == '&' || c == '?' || c == '@';
}

// The number as written without its type suffix (no suffix byte can end the number itself).
zrv_string_view without_suffix(zrv_string_view text) {
    // Strips every trailing suffix byte, so "12%" becomes "12".
    while (text.length != 0 && is_numeric_suffix_byte(text.data[text.length - 1]))
        --text.length;
    return text;
}

// The value of a prefixed integer (&H1F, &17, ...): its digits in its base.
uint64_t prefixed_value(zrv_string_view text) {
    // The byte after '&' selects the base; with "&H1F" the prefix is 'H', giving base 16 with
    // digits from index 2.
    int prefix = text.length > 1 ? static_cast<unsigned char>(text.data[1]) : -1;
    uint32_t base = 8;
    uint64_t start = 2;
    switch (zrv_lexer_ascii_upper(prefix)) {
    case 'B':
        base = 2;
        break;
    case 'H':
        base = 16;
        break;
    case 'O':
    case 'Q':
        break;
    default:
        start = 1;  // &17 is octal
        break;
    }
    // Digits and underscores of the base are taken until the first other byte, so "&H1F%" yields
    // "1F"; the suffix is excluded.
    uint64_t end = start;
    while (end < text.length &&
           (zrv_lexer_is_digit_for_base(static_cast<unsigned char>(text.data[end]), base) || text.data[end] == '_'))
        ++end;
    return zrv_lexer_parse_integer_value(zrv_sv(text.data + start, end - start), base);
}

zrv_string_view inner(zrv_string_view text, uint64_t open, uint64_t close) {
    // A text shorter than both delimiters gives an empty view at its end, for example a lone quote
    // with open 1 and close 1.
    if (text.length < open + close)
        return zrv_sv(text.data + text.length, 0);
    return zrv_sv(text.data + open, text.length - open - close);
}

}  // namespace

zrv_status zrv_token_decode_value(uint32_t kind, zrv_string_view text, zrv_token_value* out) {
    if (out == nullptr || (text.data == nullptr && text.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = zrv_token_value{};
    // Only a leading '&' marks a prefixed number, for both integer and real kinds.
    bool prefixed = text.length != 0 && text.data[0] == '&';
    switch (kind) {
    case ZRV_TOK_INTEGER_LITERAL:
        out->integer = prefixed ? prefixed_value(text) : zrv_lexer_parse_integer_value(without_suffix(text), 10);
        return ZRV_STATUS_OK;
    case ZRV_TOK_REAL_LITERAL:
        if (prefixed) {
            // A prefixed real carries integer digits, converted to the extended form.
            out->real = zrv_extended_from_u64(prefixed_value(text));
            return ZRV_STATUS_OK;
        }
        return zrv_lexer_parse_real_value(without_suffix(text), &out->real);
    case ZRV_TOK_STRING_LITERAL:
    case ZRV_TOK_DATE_LITERAL:
        out->string = inner(text, 1, 1);
        return ZRV_STATUS_OK;
    case ZRV_TOK_WSTRING_LITERAL:
        // Two opening bytes, the W and the quote, and one closing quote are dropped.
        out->string = inner(text, 2, 1);
        return ZRV_STATUS_OK;
    case ZRV_TOK_UNKNOWN:
        // A string cut off by its line end: everything after the opening quote.
        if (text.length != 0 && text.data[0] == '"')
            out->string = inner(text, 1, 0);
        else if (text.length >= 2 && text.data[1] == '"' && (text.data[0] == 'W' || text.data[0] == 'w'))
            out->string = inner(text, 2, 0);
        // Any other unknown text has no value and is left zeroed.
        return ZRV_STATUS_OK;
    default:
        return ZRV_STATUS_OK;
    }
}
