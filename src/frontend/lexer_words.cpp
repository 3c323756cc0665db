// Words (identifiers, typed identifiers, labels, keywords, REM comments), directives and dates.
#include "frontend/lexer_scanners.h"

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
uint32_t identifier_run(const zrv_lexer_cursor* cursor, uint32_t offset) {
    if (!zrv_lexer_is_identifier_start(zrv_lexer_char_at(cursor, offset)))
        return 0;
    uint32_t end = zrv_lexer_identifier_end(cursor, offset + 1);
    return end - offset;
}

zrv_string_view view_at(const zrv_lexer_cursor* cursor, uint32_t offset, uint32_t length) {
    return zrv_sv(reinterpret_cast<const char*>(cursor->text) + offset, length);
}

}  // namespace

// ---- '#' -------------------------------------------------------------------------------------

// Offset of the '#' that closes a date literal on the same line, or 0 when there is none. Quotes
// are not looked at: a '#' inside a later string literal closes the date too.
uint32_t zrv_lexer_find_closing_hash(const zrv_lexer_cursor* cursor, uint32_t open) {
    for (uint32_t i = open + 1; i < cursor->length; ++i) {
        unsigned char c = cursor->text[i];
        if (c == '#')
            return i;
        if (c == '\r' || c == '\n')
            break;
    }
    return 0;
}

// The directive kind and the length of its text when a directive starts at the '#' at an offset.
uint32_t zrv_lexer_probe_directive(const zrv_lexer_cursor* cursor, uint32_t hash, uint32_t* length) {
    uint32_t word_length = identifier_run(cursor, hash + 1);
    if (word_length == 0)
        return ZRV_TOK_UNKNOWN;
    zrv_string_view word = view_at(cursor, hash + 1, word_length);
    if (zrv_lexer_text_ieq(word, "END")) {
        uint32_t after = hash + 1 + word_length;
        uint32_t if_start = after;
        while (zrv_lexer_is_hspace(zrv_lexer_char_at(cursor, if_start)))
            ++if_start;
        uint32_t if_length = identifier_run(cursor, if_start);
        if (if_start > after && zrv_lexer_text_ieq(view_at(cursor, if_start, if_length), "IF")) {
            *length = if_start + if_length - hash;
            return ZRV_TOK_HASH_ENDIF;
        }
    }
    *length = 1 + word_length;
    return lookup_directive(word);
}

uint32_t zrv_lexer_scan_directive_or_date(zrv_lexer_cursor* cursor, uint32_t start) {
    if (cursor->at_line_start) {
        uint32_t length = 0;
        if (uint32_t kind = zrv_lexer_probe_directive(cursor, start, &length)) {
            cursor->position = start + length;
            return kind;
        }
    }
    if (uint32_t close = zrv_lexer_find_closing_hash(cursor, start)) {
        cursor->position = close + 1;
        return ZRV_TOK_DATE_LITERAL;
    }
    cursor->position = start + 1;
    return ZRV_TOK_UNKNOWN;
}
