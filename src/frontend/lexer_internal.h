// Scanning helpers shared by the lexer's source files; not used outside the lexer.
#pragma once
#include <cstdint>

#include "frontend/lexer.h"

// Where a token started: restored into its span and flags when the token is finished.
struct zrv_lexer_checkpoint {
    uint32_t position;
    uint32_t line;
    uint32_t column;
    uint8_t at_line_start;
};

// ---- bytes ----------------------------------------------------------------------

inline const char* zrv_lexer_source_text(const zrv_lexer* lexer) {
    return reinterpret_cast<const char*>(lexer->file->text.data);
}

inline uint32_t zrv_lexer_source_length(const zrv_lexer* lexer) {
    return static_cast<uint32_t>(lexer->file->text.size);
}

// The byte at an offset as 0-255, or -1 at or past the end.
inline int zrv_lexer_char_at(const zrv_lexer* lexer, uint64_t offset) {
    if (offset >= zrv_lexer_source_length(lexer))
        return -1;
    return static_cast<unsigned char>(zrv_lexer_source_text(lexer)[offset]);
}

inline int zrv_lexer_peek_char(const zrv_lexer* lexer, uint32_t n) {
    return zrv_lexer_char_at(lexer, static_cast<uint64_t>(lexer->position) + n);
}

// One byte within a line (never a line end); never moves past the end.
inline void zrv_lexer_advance_char(zrv_lexer* lexer) {
    if (lexer->position < zrv_lexer_source_length(lexer)) {
        ++lexer->position;
        ++lexer->column;
    }
}

inline void zrv_lexer_advance_n(zrv_lexer* lexer, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        zrv_lexer_advance_char(lexer);
}

// ---- character classes (ASCII only; bytes of 128 and above are never letters) -----

inline bool zrv_lexer_is_hspace(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
inline bool zrv_lexer_is_alpha(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool zrv_lexer_is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool zrv_lexer_is_identifier_start(int c) { return zrv_lexer_is_alpha(c) || c == '_'; }
inline bool zrv_lexer_is_identifier_continue(int c) {
    return zrv_lexer_is_alpha(c) || zrv_lexer_is_digit(c) || c == '_';
}
inline bool zrv_lexer_is_line_end(int c) { return c == '\r' || c == '\n'; }
inline int zrv_lexer_ascii_upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
// Word comparison of the dialect: exact length, ASCII case folding.
inline bool zrv_lexer_text_ieq(zrv_string_view text, const char* word) {
    return zrv_string_view_iequals(text, zrv_sv(word));
}

// Skips horizontal space on the current line.
void zrv_lexer_skip_horizontal_space(zrv_lexer* lexer);
// Consumes CR LF, a lone LF or a lone CR; the next byte starts line + 1, column 1.
void zrv_lexer_consume_newline(zrv_lexer* lexer);
// Advances to just before the next CR or LF (or the end).
void zrv_lexer_skip_to_line_end(zrv_lexer* lexer);

// ---- token creation ---------------------------------------------------------------

zrv_lexer_checkpoint zrv_lexer_mark(const zrv_lexer* lexer);
zrv_source_span zrv_lexer_span_from_mark(const zrv_lexer* lexer, const zrv_lexer_checkpoint& mark);
bool zrv_lexer_is_case_folded_kind(uint32_t kind);
// Fills a token from the mark to the current position and commits it.
void zrv_lexer_set_token(zrv_lexer* lexer, const zrv_lexer_checkpoint& mark, uint32_t kind, uint32_t flags,
                         zrv_token* out);
// Updates line-start and last-kind state after a token.
void zrv_lexer_commit_token(zrv_lexer* lexer, const zrv_token* token);

// ---- scanners (each starts at the token's first byte, which the dispatcher has checked) ----

uint32_t zrv_lexer_lookup_keyword(zrv_string_view text);
bool zrv_lexer_can_start_rem_comment(const zrv_lexer* lexer, const zrv_lexer_checkpoint& mark);
bool zrv_lexer_can_emit_label(const zrv_lexer* lexer, const zrv_lexer_checkpoint& mark);
// Length of the type suffix at an offset (0 when none); `real` tells whether it makes a number real.
uint32_t zrv_lexer_identifier_suffix_length(const zrv_lexer* lexer, uint32_t offset);
uint32_t zrv_lexer_numeric_suffix_length(const zrv_lexer* lexer, uint32_t offset, bool* real);
bool zrv_lexer_type_suffixes_allowed(const zrv_lexer* lexer);

// Directive probing and the date-literal search for a '#' at the current position.
uint32_t zrv_lexer_find_closing_hash(const zrv_lexer* lexer, uint32_t open);
uint32_t zrv_lexer_probe_directive(const zrv_lexer* lexer, uint32_t* length);

zrv_status zrv_lexer_scan_string(zrv_lexer* lexer, zrv_token* out);
zrv_status zrv_lexer_scan_comment(zrv_lexer* lexer, const zrv_lexer_checkpoint& mark, zrv_token* out);
zrv_status zrv_lexer_scan_identifier(zrv_lexer* lexer, zrv_token* out);
zrv_status zrv_lexer_scan_directive_or_date(zrv_lexer* lexer, zrv_token* out);
// From the '#' at the current position through the closing '#' at `close`.
zrv_status zrv_lexer_scan_date_literal(zrv_lexer* lexer, uint32_t close, zrv_token* out);
zrv_status zrv_lexer_scan_number(zrv_lexer* lexer, zrv_token* out);
zrv_status zrv_lexer_scan_prefixed_integer(zrv_lexer* lexer, zrv_token* out);
zrv_status zrv_lexer_scan_simple_token(zrv_lexer* lexer, zrv_token* out);

// Numbers.
bool zrv_lexer_is_digit_for_base(int c, uint32_t base);
uint32_t zrv_lexer_digit_value(int c);
// Consumes digits of the base and '_' separators; returns how many bytes were taken.
uint32_t zrv_lexer_consume_radix_digits(zrv_lexer* lexer, uint32_t base);
// Length of an exponent (E/e/D/d, optional sign, at least one digit) at an offset, or 0.
uint32_t zrv_lexer_has_valid_exponent(const zrv_lexer* lexer, uint32_t offset);
// Base and prefix length of a prefixed integer at the '&' (base 0 when none starts there).
uint32_t zrv_lexer_starts_prefixed_integer(const zrv_lexer* lexer, uint32_t* prefix_length);

// Decoded values. Digits may hold '_' separators; values that overflow saturate to all ones.
uint64_t zrv_lexer_parse_integer_value(zrv_string_view digits, uint32_t base);
// Decimal number text as written (without suffix); rounded to nearest extended value.
zrv_status zrv_lexer_parse_real_value(zrv_string_view text, zrv_extended* out);
