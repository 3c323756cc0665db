// Scanning helpers shared by the lexer's source files; not used outside the lexer.
//
// The scanners work on a cursor (text, position and the little state a token depends on) rather
// than on the lexer record: a token's line and column follow from its offset, so the hot loop
// that fills the token list keeps no line or column at all, and the token-at-a-time interface
// works them out from the offsets the cursor reports.
#pragma once
#include <array>
#include <cstdint>

#include "frontend/lexer.h"

// ---- character classes (ASCII only; bytes of 128 and above are never letters) -----

inline constexpr uint8_t ZRV_LEXER_CLASS_HSPACE = 1;
inline constexpr uint8_t ZRV_LEXER_CLASS_ALPHA = 2;
inline constexpr uint8_t ZRV_LEXER_CLASS_DIGIT = 4;
inline constexpr uint8_t ZRV_LEXER_CLASS_IDENTIFIER_START = 8;      // letter or '_'
inline constexpr uint8_t ZRV_LEXER_CLASS_IDENTIFIER_CONTINUE = 16;  // letter, digit or '_'
inline constexpr uint8_t ZRV_LEXER_CLASS_LINE_END = 32;             // CR or LF
inline constexpr uint8_t ZRV_LEXER_CLASS_SUFFIX = 64;               // a byte that may start a type suffix

constexpr std::array<uint8_t, 256> zrv_lexer_make_char_classes() {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        uint8_t bits = 0;
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        bool digit = c >= '0' && c <= '9';
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f')
            bits |= ZRV_LEXER_CLASS_HSPACE;
        if (alpha)
            bits |= ZRV_LEXER_CLASS_ALPHA;
        if (digit)
            bits |= ZRV_LEXER_CLASS_DIGIT;
        if (alpha || c == '_')
            bits |= ZRV_LEXER_CLASS_IDENTIFIER_START;
        if (alpha || digit || c == '_')
            bits |= ZRV_LEXER_CLASS_IDENTIFIER_CONTINUE;
        if (c == '\r' || c == '\n')
            bits |= ZRV_LEXER_CLASS_LINE_END;
        if (c == '!' || c == '#' || c == '$' || c == '%' || c == '&' || c == '?' || c == '@')
            bits |= ZRV_LEXER_CLASS_SUFFIX;
        classes[static_cast<size_t>(c)] = bits;
    }
    return classes;
}

inline constexpr std::array<uint8_t, 256> ZRV_LEXER_CHAR_CLASSES = zrv_lexer_make_char_classes();

// The classes of a byte as 0-255, or of -1 (past the end), which has none: -1 maps to 255.
inline uint8_t zrv_lexer_char_class(int c) { return ZRV_LEXER_CHAR_CLASSES[static_cast<uint8_t>(c)]; }

inline bool zrv_lexer_is_hspace(int c) { return (zrv_lexer_char_class(c) & ZRV_LEXER_CLASS_HSPACE) != 0; }
inline bool zrv_lexer_is_alpha(int c) { return (zrv_lexer_char_class(c) & ZRV_LEXER_CLASS_ALPHA) != 0; }
inline bool zrv_lexer_is_digit(int c) { return (zrv_lexer_char_class(c) & ZRV_LEXER_CLASS_DIGIT) != 0; }
inline bool zrv_lexer_is_identifier_start(int c) {
    return (zrv_lexer_char_class(c) & ZRV_LEXER_CLASS_IDENTIFIER_START) != 0;
}
inline bool zrv_lexer_is_identifier_continue(int c) {
    return (zrv_lexer_char_class(c) & ZRV_LEXER_CLASS_IDENTIFIER_CONTINUE) != 0;
}
inline bool zrv_lexer_is_line_end(int c) { return (zrv_lexer_char_class(c) & ZRV_LEXER_CLASS_LINE_END) != 0; }
inline int zrv_lexer_ascii_upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
// Word comparison of the dialect: exact length, ASCII case folding.
inline bool zrv_lexer_text_ieq(zrv_string_view text, const char* word) {
    return zrv_string_view_iequals(text, zrv_sv(word));
}

// ---- the cursor ---------------------------------------------------------------------

// What scanning the next token needs: the text, where the next byte is, and the state that the
// rules for REM comments, labels and directives look back at.
struct zrv_lexer_cursor {
    const unsigned char* text;
    uint32_t length;
    uint32_t position;      // offset of the next byte
    uint32_t last_kind;     // last token other than a comment
    uint8_t at_line_start;  // nothing but horizontal space since the last line end
    uint8_t suffixes;       // type suffixes are allowed
};

// One scanned token: its span runs from start to the cursor's position after the scan.
struct zrv_lexer_scanned {
    uint32_t kind;
    uint32_t flags;        // complete: line start and case folding included
    uint32_t start;        // offset of the first byte
    uint32_t text_length;  // a label's colon belongs to the span, not to the text
};

// The byte at an offset as 0-255, or -1 at or past the end.
inline int zrv_lexer_char_at(const zrv_lexer_cursor* cursor, uint64_t offset) {
    return offset < cursor->length ? cursor->text[offset] : -1;
}

zrv_lexer_cursor zrv_lexer_cursor_of(const zrv_lexer* lexer);
// Scans the next token (after horizontal space) and moves the cursor past it.
void zrv_lexer_scan_next(zrv_lexer_cursor* cursor, zrv_lexer_scanned* out);
// Offset of the next CR or LF at or after an offset (the length when there is none).
uint32_t zrv_lexer_line_end_from(const zrv_lexer_cursor* cursor, uint32_t offset);

uint32_t zrv_lexer_lookup_keyword(zrv_string_view text);

// ---- numbers and values --------------------------------------------------------------

bool zrv_lexer_is_digit_for_base(int c, uint32_t base);
uint32_t zrv_lexer_digit_value(int c);

// Decoded values. Digits may hold '_' separators; values that overflow saturate to all ones.
uint64_t zrv_lexer_parse_integer_value(zrv_string_view digits, uint32_t base);
// Decimal number text as written (without suffix); rounded to nearest extended value.
zrv_status zrv_lexer_parse_real_value(zrv_string_view text, zrv_extended* out);
