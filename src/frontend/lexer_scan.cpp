// The dispatcher and the scanners of the frequent token families, over a cursor.
//
// A program of a hundred thousand lines is over a million tokens, so a token costs a few dozen
// instructions here: bytes are classified by one table, runs are taken in tight loops, keywords
// are found by hash, and the kind's flags come from a table.
#include <array>

#include "frontend/lexer_scanners.h"

namespace {

constexpr bool is_case_folded_kind(uint32_t kind) {
    return (kind >= ZRV_TOK_IDENTIFIER && kind <= ZRV_TOK_LABEL_IDENTIFIER) ||
           (kind >= ZRV_TOK_HASH_COMPILE && kind <= ZRV_TOK_HASH_PRAGMA) ||
           (kind >= ZRV_TOK_KW_ALIAS && kind <= ZRV_TOK_KW_XOR);
}

constexpr std::array<uint8_t, 256> make_kind_flags() {
    std::array<uint8_t, 256> flags{};
    for (uint32_t kind = 0; kind < 256; ++kind)
        flags[kind] = is_case_folded_kind(kind) ? static_cast<uint8_t>(ZRV_TOKEN_FLAG_CASE_FOLDED) : 0;
    return flags;
}

// The flags every token of a kind carries.
constexpr std::array<uint8_t, 256> kKindFlags = make_kind_flags();

inline bool has_class(const zrv_lexer_cursor* cursor, uint32_t offset, uint8_t bits) {
    return offset < cursor->length && (ZRV_LEXER_CHAR_CLASSES[cursor->text[offset]] & bits) != 0;
}

inline int at(const zrv_lexer_cursor* cursor, uint32_t offset) { return zrv_lexer_char_at(cursor, offset); }

// The end of digits of the base and '_' separators from an offset.
inline uint32_t radix_digits_end(const zrv_lexer_cursor* cursor, uint32_t offset, uint32_t base) {
    if (base == 10) {
        while (offset < cursor->length &&
               ((ZRV_LEXER_CHAR_CLASSES[cursor->text[offset]] & ZRV_LEXER_CLASS_DIGIT) != 0 ||
                cursor->text[offset] == '_'))
            ++offset;
        return offset;
    }
    for (int c = at(cursor, offset); zrv_lexer_is_digit_for_base(c, base) || c == '_'; c = at(cursor, offset))
        ++offset;
    return offset;
}

inline bool repeats(const zrv_lexer_cursor* cursor, uint32_t offset, int c, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (at(cursor, offset + i) != c)
            return false;
    }
    return true;
}

// Length of an identifier's type suffix at an offset where a suffix byte stands: "???"; "&&",
// two at signs, "??"; else the one byte (! # $ % & ? @).
uint32_t identifier_suffix_length(const zrv_lexer_cursor* cursor, uint32_t offset) {
    if (repeats(cursor, offset, '?', 3))
        return 3;
    if (repeats(cursor, offset, '&', 2) || repeats(cursor, offset, '@', 2) || repeats(cursor, offset, '?', 2))
        return 2;
    return 1;  // the caller has seen a suffix byte
}

// Length of a number's type suffix at an offset (0 when none); `real` tells whether it makes the
// number real (! # and one or two at signs).
uint32_t numeric_suffix_length(const zrv_lexer_cursor* cursor, uint32_t offset, bool* real) {
    *real = false;
    if (!cursor->suffixes || !has_class(cursor, offset, ZRV_LEXER_CLASS_SUFFIX))
        return 0;
    if (repeats(cursor, offset, '?', 3))
        return 3;
    if (repeats(cursor, offset, '&', 2) || repeats(cursor, offset, '?', 2))
        return 2;
    if (repeats(cursor, offset, '@', 2)) {
        *real = true;
        return 2;
    }
    int c = at(cursor, offset);
    if (c == '$')
        return 0;
    *real = c == '!' || c == '#' || c == '@';
    return 1;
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

bool is_rem(const zrv_lexer_cursor* cursor, uint32_t start, uint32_t end) {
    const unsigned char* word = cursor->text + start;
    return end - start == 3 && (word[0] & 0xDF) == 'R' && (word[1] & 0xDF) == 'E' && (word[2] & 0xDF) == 'M';
}

bool can_start_rem_comment(const zrv_lexer_cursor* cursor) {
    uint32_t last = cursor->last_kind;
    return cursor->at_line_start || last == ZRV_TOK_EOL || last == ZRV_TOK_COLON || last == ZRV_TOK_KW_ELSE ||
           last == ZRV_TOK_KW_THEN;
}

bool can_emit_label(const zrv_lexer_cursor* cursor) {
    return cursor->at_line_start || cursor->last_kind == ZRV_TOK_COLON || cursor->last_kind == ZRV_TOK_EOL;
}

// ---- scanners ------------------------------------------------------------------------------

uint32_t scan_comment(zrv_lexer_cursor* cursor, zrv_lexer_scanned* out) {
    cursor->position = zrv_lexer_line_end_from(cursor, cursor->position);
    out->flags = ZRV_TOKEN_FLAG_TRIVIA;
    return ZRV_TOK_COMMENT;
}

inline uint32_t scan_identifier(zrv_lexer_cursor* cursor, zrv_lexer_scanned* out) {
    uint32_t start = out->start;
    uint32_t end = zrv_lexer_identifier_end(cursor, start + 1);
    cursor->position = end;
    if (is_rem(cursor, start, end) && can_start_rem_comment(cursor))
        return scan_comment(cursor, out);
    if (cursor->suffixes && has_class(cursor, end, ZRV_LEXER_CLASS_SUFFIX)) {
        // A suffix makes a variable name even of a keyword (INPUT$ is not INPUT).
        cursor->position = end + identifier_suffix_length(cursor, end);
        out->flags = ZRV_TOKEN_FLAG_SUFFIXED;
        return ZRV_TOK_TYPED_IDENTIFIER;
    }
    zrv_string_view word = zrv_sv(reinterpret_cast<const char*>(cursor->text) + start, end - start);
    if (uint32_t keyword = zrv_lexer_lookup_keyword(word)) {
        if (at(cursor, end) == '=') {
            uint32_t compound = compound_assign_kind(keyword);
            if (compound != ZRV_TOK_UNKNOWN) {
                cursor->position = end + 1;
                return compound;
            }
        }
        return keyword;
    }
    if (at(cursor, end) == ':' && can_emit_label(cursor)) {
        cursor->position = end + 1;  // the colon belongs to the span, not to the text
        out->text_length = end - start;
        return ZRV_TOK_LABEL_IDENTIFIER;
    }
    return ZRV_TOK_IDENTIFIER;
}

inline uint32_t scan_number(zrv_lexer_cursor* cursor, zrv_lexer_scanned* out) {
    uint32_t p = out->start;
    bool fraction = false;
    if (cursor->text[p] == '.') {
        fraction = true;
        p = radix_digits_end(cursor, p + 1, 10);
    } else {
        p = radix_digits_end(cursor, p, 10);
        if (at(cursor, p) == '.' && at(cursor, p + 1) != '.') {
            fraction = true;  // 1..10 is a range, 1.e5 a real
            p = radix_digits_end(cursor, p + 1, 10);
        }
    }
    bool exponent = false;
    int marker = at(cursor, p);
    if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
        uint32_t length = 1;
        int sign = at(cursor, p + 1);
        if (sign == '+' || sign == '-')
            ++length;
        if (has_class(cursor, p + length, ZRV_LEXER_CLASS_DIGIT)) {
            exponent = true;
            p = radix_digits_end(cursor, p + length, 10);
        }
    }
    bool real_suffix = false;
    uint32_t suffix = numeric_suffix_length(cursor, p, &real_suffix);
    cursor->position = p + suffix;
    out->flags = suffix != 0 ? ZRV_TOKEN_FLAG_SUFFIXED : 0;
    return fraction || exponent || real_suffix ? ZRV_TOK_REAL_LITERAL : ZRV_TOK_INTEGER_LITERAL;
}

// Base and prefix length of a prefixed integer at the '&' (base 0 when none starts there).
uint32_t prefixed_integer_base(const zrv_lexer_cursor* cursor, uint32_t amp, uint32_t* prefix_length) {
    int next = at(cursor, amp + 1);
    *prefix_length = 2;
    switch (zrv_lexer_ascii_upper(next)) {
    case 'B':
        return 2;
    case 'H':
        return 16;
    case 'O':
    case 'Q':
        return 8;
    default:
        *prefix_length = 1;
        return zrv_lexer_is_digit(next) ? 8 : 0;  // &17 is octal
    }
}

uint32_t scan_prefixed_integer(zrv_lexer_cursor* cursor, zrv_lexer_scanned* out) {
    uint32_t start = out->start;
    uint32_t prefix = 0;
    uint32_t base = prefixed_integer_base(cursor, start, &prefix);
    if (base == 0 || !zrv_lexer_is_digit_for_base(at(cursor, start + prefix), base)) {
        // No digit of the base: a lone '&', and scanning resumes right after it.
        cursor->position = start + 1;
        return ZRV_TOK_AMPERSAND;
    }
    uint32_t p = radix_digits_end(cursor, start + prefix, base);
    bool real_suffix = false;
    uint32_t suffix = numeric_suffix_length(cursor, p, &real_suffix);
    cursor->position = p + suffix;
    out->flags = suffix != 0 ? ZRV_TOKEN_FLAG_SUFFIXED : 0;
    return real_suffix ? ZRV_TOK_REAL_LITERAL : ZRV_TOK_INTEGER_LITERAL;
}

uint32_t scan_string(zrv_lexer_cursor* cursor, zrv_lexer_scanned* out) {
    uint32_t p = out->start;
    uint32_t kind = ZRV_TOK_STRING_LITERAL;
    if (cursor->text[p] != '"') {
        kind = ZRV_TOK_WSTRING_LITERAL;
        ++p;  // the W
    }
    ++p;  // the opening quote
    for (;;) {
        if (p >= cursor->length || (ZRV_LEXER_CHAR_CLASSES[cursor->text[p]] & ZRV_LEXER_CLASS_LINE_END) != 0) {
            // Cut off by the line end: the parser reports it.
            cursor->position = p;
            return ZRV_TOK_UNKNOWN;
        }
        if (cursor->text[p] == '"') {
            if (at(cursor, p + 1) != '"')
                break;
            p += 2;  // a doubled quote stays in the value undecoded
            continue;
        }
        ++p;
    }
    cursor->position = p + 1;  // the closing quote
    return kind;
}

// Punctuation and operators, longest match first.
uint32_t scan_simple_token(zrv_lexer_cursor* cursor, uint32_t start) {
    int c = cursor->text[start];
    bool assign_follows = at(cursor, start + 1) == '=';
    uint32_t kind = ZRV_TOK_UNKNOWN;  // any byte the dialect has no use for, NUL and 128 and above too
    uint32_t length = 1;
    switch (c) {
    case '&': kind = ZRV_TOK_AMPERSAND; break;
    case '(': kind = ZRV_TOK_LPAREN; break;
    case ')': kind = ZRV_TOK_RPAREN; break;
    case ',': kind = ZRV_TOK_COMMA; break;
    case ':': kind = ZRV_TOK_COLON; break;
    case ';': kind = ZRV_TOK_SEMICOLON; break;
    case '=': kind = ZRV_TOK_ASSIGN; break;
    case '[': kind = ZRV_TOK_LBRACKET; break;
    case ']': kind = ZRV_TOK_RBRACKET; break;
    case '^': kind = ZRV_TOK_CARET; break;
    case '{': kind = ZRV_TOK_LBRACE; break;
    case '}': kind = ZRV_TOK_RBRACE; break;
    case '*': kind = assign_follows ? ZRV_TOK_STAR_ASSIGN : ZRV_TOK_STAR; break;
    case '+': kind = assign_follows ? ZRV_TOK_PLUS_ASSIGN : ZRV_TOK_PLUS; break;
    case '-': kind = assign_follows ? ZRV_TOK_MINUS_ASSIGN : ZRV_TOK_MINUS; break;
    case '/': kind = assign_follows ? ZRV_TOK_SLASH_ASSIGN : ZRV_TOK_SLASH; break;
    case '\\': kind = assign_follows ? ZRV_TOK_BACKSLASH_ASSIGN : ZRV_TOK_BACKSLASH; break;
    case '>': kind = assign_follows ? ZRV_TOK_GE : ZRV_TOK_GT; break;
    case '.':
        kind = at(cursor, start + 1) == '.' ? ZRV_TOK_DOT_DOT : ZRV_TOK_DOT;
        length = kind == ZRV_TOK_DOT_DOT ? 2 : 1;
        break;
    case '<':
        kind = assign_follows ? ZRV_TOK_LE : at(cursor, start + 1) == '>' ? ZRV_TOK_NE : ZRV_TOK_LT;
        break;
    default:
        break;
    }
    if (assign_follows && (c == '*' || c == '+' || c == '-' || c == '/' || c == '\\' || c == '>' || c == '<'))
        length = 2;
    else if (kind == ZRV_TOK_NE)
        length = 2;
    cursor->position = start + length;
    return kind;
}

inline uint32_t dispatch(zrv_lexer_cursor* cursor, zrv_lexer_scanned* out) {
    uint32_t p = out->start;
    if (p >= cursor->length)
        return ZRV_TOK_EOF;
    int c = cursor->text[p];
    uint8_t classes = ZRV_LEXER_CHAR_CLASSES[static_cast<uint8_t>(c)];
    if ((classes & ZRV_LEXER_CLASS_IDENTIFIER_START) != 0) {
        if ((c == 'W' || c == 'w') && at(cursor, p + 1) == '"')
            return scan_string(cursor, out);
        return scan_identifier(cursor, out);
    }
    if ((classes & ZRV_LEXER_CLASS_DIGIT) != 0)
        return scan_number(cursor, out);
    switch (c) {
    case '\r':
        cursor->position = p + (at(cursor, p + 1) == '\n' ? 2 : 1);
        out->flags = ZRV_TOKEN_FLAG_TRIVIA;
        return ZRV_TOK_EOL;
    case '\n':
        cursor->position = p + 1;
        out->flags = ZRV_TOKEN_FLAG_TRIVIA;
        return ZRV_TOK_EOL;
    case '\'':
        return scan_comment(cursor, out);
    case '"':
        return scan_string(cursor, out);
    case '&': {
        int next = at(cursor, p + 1);
        int prefix = zrv_lexer_ascii_upper(next);
        if (zrv_lexer_is_digit(next) || prefix == 'B' || prefix == 'H' || prefix == 'O' || prefix == 'Q')
            return scan_prefixed_integer(cursor, out);
        break;
    }
    case '.':
        if (has_class(cursor, p + 1, ZRV_LEXER_CLASS_DIGIT))
            return scan_number(cursor, out);
        break;
    case '#':
        return zrv_lexer_scan_directive_or_date(cursor, p);
    default:
        break;
    }
    return scan_simple_token(cursor, p);
}

}  // namespace

uint32_t zrv_lexer_line_end_from(const zrv_lexer_cursor* cursor, uint32_t offset) {
    while (offset < cursor->length &&
           (ZRV_LEXER_CHAR_CLASSES[cursor->text[offset]] & ZRV_LEXER_CLASS_LINE_END) == 0)
        ++offset;
    return offset;
}

void zrv_lexer_scan_next(zrv_lexer_cursor* cursor, zrv_lexer_scanned* out) {
    uint32_t p = cursor->position;
    while (p < cursor->length && (ZRV_LEXER_CHAR_CLASSES[cursor->text[p]] & ZRV_LEXER_CLASS_HSPACE) != 0)
        ++p;
    cursor->position = p;
    out->start = p;
    out->flags = 0;
    out->text_length = UINT32_MAX;  // the whole span unless the scanner says otherwise
    uint32_t kind = dispatch(cursor, out);
    out->kind = kind;
    if (out->text_length == UINT32_MAX)
        out->text_length = cursor->position - p;
    out->flags |= kKindFlags[kind & 0xFF];
    if (cursor->at_line_start)
        out->flags |= ZRV_TOKEN_FLAG_LINE_START;
    // What the next token looks back at.
    switch (kind) {
    case ZRV_TOK_EOF:
        break;
    case ZRV_TOK_EOL:
        cursor->at_line_start = 1;
        cursor->last_kind = ZRV_TOK_EOL;
        break;
    case ZRV_TOK_COMMENT:
        cursor->at_line_start = 0;
        break;
    default:
        cursor->at_line_start = 0;
        cursor->last_kind = kind;
        break;
    }
}
