// Words (identifiers, typed identifiers, labels, keywords, REM comments), directives and dates.
#include <cstring>

#include "frontend/lexer_internal.h"

namespace {

struct directive {
    const char* text;
    uint32_t kind;
};

constexpr directive ZRV_DIRECTIVES[] = {
    {"COMPILE", ZRV_TOK_HASH_COMPILE}, {"INCLUDE", ZRV_TOK_HASH_INCLUDE}, {"RESOURCE", ZRV_TOK_HASH_RESOURCE},
    {"DIM", ZRV_TOK_HASH_DIM},         {"REGISTER", ZRV_TOK_HASH_REGISTER}, {"IF", ZRV_TOK_HASH_IF},
    {"ELSE", ZRV_TOK_HASH_ELSE},       {"ENDIF", ZRV_TOK_HASH_ENDIF},       {"DEFINE", ZRV_TOK_HASH_DEFINE},
    {"UNDEF", ZRV_TOK_HASH_UNDEF},     {"OPTION", ZRV_TOK_HASH_OPTION},     {"PRAGMA", ZRV_TOK_HASH_PRAGMA},
};

uint32_t lookup_directive(zrv_string_view word) {
    for (const directive& entry : ZRV_DIRECTIVES) {
        if (zrv_lexer_text_ieq(word, entry.text))
            return entry.kind;
    }
    return ZRV_TOK_UNKNOWN;
}

// Length of the identifier run starting at an offset.
uint32_t identifier_run(const zrv_lexer* lexer, uint32_t offset) {
    uint32_t end = offset;
    if (!zrv_lexer_is_identifier_start(zrv_lexer_char_at(lexer, end)))
        return 0;
    while (zrv_lexer_is_identifier_continue(zrv_lexer_char_at(lexer, end)))
        ++end;
    return end - offset;
}

zrv_string_view view_at(const zrv_lexer* lexer, uint32_t offset, uint32_t length) {
    return zrv_sv(zrv_lexer_source_text(lexer) + offset, length);
}

bool is_one_of(int c, const char* set) { return c > 0 && std::strchr(set, c) != nullptr; }

bool repeats(const zrv_lexer* lexer, uint32_t offset, int c, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (zrv_lexer_char_at(lexer, static_cast<uint64_t>(offset) + i) != c)
            return false;
    }
    return true;
}

uint32_t compound_assign_kind(uint32_t keyword) {
    switch (keyword) {
    case ZRV_TOK_KW_AND:
        return ZRV_TOK_AND_ASSIGN;
    case ZRV_TOK_KW_OR:
        return ZRV_TOK_OR_ASSIGN;
    case ZRV_TOK_KW_XOR:
        return ZRV_TOK_XOR_ASSIGN;
    case ZRV_TOK_KW_MOD:
        return ZRV_TOK_MOD_ASSIGN;
    default:
        return ZRV_TOK_UNKNOWN;
    }
}

}  // namespace

// ---- suffixes ----------------------------------------------------------------------------

uint32_t zrv_lexer_identifier_suffix_length(const zrv_lexer* lexer, uint32_t offset) {
    if (repeats(lexer, offset, '?', 3))
        return 3;
    if (repeats(lexer, offset, '&', 2) || repeats(lexer, offset, '@', 2) || repeats(lexer, offset, '?', 2))
        return 2;
    return is_one_of(zrv_lexer_char_at(lexer, offset), "!#$%&?@") ? 1 : 0;
}

uint32_t zrv_lexer_numeric_suffix_length(const zrv_lexer* lexer, uint32_t offset, bool* real) {
    *real = false;
    if (repeats(lexer, offset, '?', 3))
        return 3;
    if (repeats(lexer, offset, '&', 2) || repeats(lexer, offset, '?', 2))
        return 2;
    if (repeats(lexer, offset, '@', 2)) {
        *real = true;
        return 2;
    }
    int c = zrv_lexer_char_at(lexer, offset);
    if (!is_one_of(c, "!#%&?@"))
        return 0;
    *real = is_one_of(c, "!#@");
    return 1;
}

// ---- words --------------------------------------------------------------------------------

bool zrv_lexer_can_start_rem_comment(const zrv_lexer* lexer, const zrv_lexer_checkpoint& mark) {
    uint32_t last = lexer->last_kind;
    return mark.at_line_start || last == ZRV_TOK_EOL || last == ZRV_TOK_COLON || last == ZRV_TOK_KW_ELSE ||
           last == ZRV_TOK_KW_THEN;
}

bool zrv_lexer_can_emit_label(const zrv_lexer* lexer, const zrv_lexer_checkpoint& mark) {
    return mark.at_line_start || lexer->last_kind == ZRV_TOK_COLON || lexer->last_kind == ZRV_TOK_EOL;
}

zrv_status zrv_lexer_scan_identifier(zrv_lexer* lexer, zrv_token* out) {
    zrv_lexer_checkpoint start = zrv_lexer_mark(lexer);
    uint32_t length = identifier_run(lexer, lexer->position);
    zrv_string_view word = view_at(lexer, lexer->position, length);
    zrv_lexer_advance_n(lexer, length);

    if (zrv_lexer_text_ieq(word, "REM") && zrv_lexer_can_start_rem_comment(lexer, start))
        return zrv_lexer_scan_comment(lexer, start, out);

    if (zrv_lexer_type_suffixes_allowed(lexer)) {
        if (uint32_t suffix = zrv_lexer_identifier_suffix_length(lexer, lexer->position)) {
            // A suffix makes a variable name even of a keyword (INPUT$ is not INPUT).
            zrv_lexer_advance_n(lexer, suffix);
            zrv_lexer_set_token(lexer, start, ZRV_TOK_TYPED_IDENTIFIER, ZRV_TOKEN_FLAG_SUFFIXED, out);
            return ZRV_STATUS_OK;
        }
    }

    if (uint32_t keyword = zrv_lexer_lookup_keyword(word)) {
        uint32_t compound = compound_assign_kind(keyword);
        if (compound != ZRV_TOK_UNKNOWN && zrv_lexer_peek_char(lexer, 0) == '=') {
            zrv_lexer_advance_char(lexer);
            keyword = compound;
        }
        zrv_lexer_set_token(lexer, start, keyword, 0, out);
        return ZRV_STATUS_OK;
    }

    if (zrv_lexer_peek_char(lexer, 0) == ':' && zrv_lexer_can_emit_label(lexer, start)) {
        zrv_lexer_advance_char(lexer);  // the colon belongs to the span, not to the text
        zrv_lexer_set_token(lexer, start, ZRV_TOK_LABEL_IDENTIFIER, 0, out);
        out->text = word;
        return ZRV_STATUS_OK;
    }
    zrv_lexer_set_token(lexer, start, ZRV_TOK_IDENTIFIER, 0, out);
    return ZRV_STATUS_OK;
}

// ---- '#' -------------------------------------------------------------------------------------

// Offset of the '#' that closes a date literal on the same line, or 0 when there is none. Quotes
// are not looked at: a '#' inside a later string literal closes the date too.
uint32_t zrv_lexer_find_closing_hash(const zrv_lexer* lexer, uint32_t open) {
    const char* text = zrv_lexer_source_text(lexer);
    uint32_t length = zrv_lexer_source_length(lexer);
    for (uint32_t i = open + 1; i < length; ++i) {
        char c = text[i];
        if (c == '#')
            return i;
        if (c == '\r' || c == '\n')
            break;
    }
    return 0;
}

// The directive kind and the length of its text when a directive starts at the '#'.
uint32_t zrv_lexer_probe_directive(const zrv_lexer* lexer, uint32_t* length) {
    uint32_t hash = lexer->position;
    uint32_t word_length = identifier_run(lexer, hash + 1);
    if (word_length == 0)
        return ZRV_TOK_UNKNOWN;
    zrv_string_view word = view_at(lexer, hash + 1, word_length);
    if (zrv_lexer_text_ieq(word, "END")) {
        uint32_t after = hash + 1 + word_length;
        uint32_t if_start = after;
        while (zrv_lexer_is_hspace(zrv_lexer_char_at(lexer, if_start)))
            ++if_start;
        uint32_t if_length = identifier_run(lexer, if_start);
        if (if_start > after && zrv_lexer_text_ieq(view_at(lexer, if_start, if_length), "IF")) {
            *length = if_start + if_length - hash;
            return ZRV_TOK_HASH_ENDIF;
        }
    }
    *length = 1 + word_length;
    return lookup_directive(word);
}

zrv_status zrv_lexer_scan_date_literal(zrv_lexer* lexer, uint32_t close, zrv_token* out) {
    zrv_lexer_checkpoint start = zrv_lexer_mark(lexer);
    zrv_lexer_advance_n(lexer, close + 1 - lexer->position);
    zrv_lexer_set_token(lexer, start, ZRV_TOK_DATE_LITERAL, 0, out);
    return ZRV_STATUS_OK;
}

zrv_status zrv_lexer_scan_directive_or_date(zrv_lexer* lexer, zrv_token* out) {
    zrv_lexer_checkpoint start = zrv_lexer_mark(lexer);
    if (lexer->at_line_start) {
        uint32_t length = 0;
        if (uint32_t kind = zrv_lexer_probe_directive(lexer, &length)) {
            zrv_lexer_advance_n(lexer, length);
            zrv_lexer_set_token(lexer, start, kind, 0, out);
            return ZRV_STATUS_OK;
        }
    }
    if (uint32_t close = zrv_lexer_find_closing_hash(lexer, lexer->position))
        return zrv_lexer_scan_date_literal(lexer, close, out);
    zrv_lexer_advance_char(lexer);
    zrv_lexer_set_token(lexer, start, ZRV_TOK_UNKNOWN, 0, out);
    return ZRV_STATUS_OK;
}
