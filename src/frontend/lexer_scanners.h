// The scanners of the token families, over a cursor; each starts at the token's first byte, which
// the dispatcher has checked, and leaves the cursor just after the token's span.
#pragma once
#include <cstdint>

#include "frontend/lexer_internal.h"

// The end of a run of identifier characters that starts at an offset.
inline uint32_t zrv_lexer_identifier_end(const zrv_lexer_cursor* cursor, uint32_t offset) {
    while (offset < cursor->length &&
           (ZRV_LEXER_CHAR_CLASSES[cursor->text[offset]] & ZRV_LEXER_CLASS_IDENTIFIER_CONTINUE) != 0)
        ++offset;
    return offset;
}

// Directives and dates, after a '#' at start: the kind; the cursor is moved past the token.
uint32_t zrv_lexer_scan_directive_or_date(zrv_lexer_cursor* cursor, uint32_t start);
uint32_t zrv_lexer_find_closing_hash(const zrv_lexer_cursor* cursor, uint32_t open);
uint32_t zrv_lexer_probe_directive(const zrv_lexer_cursor* cursor, uint32_t hash, uint32_t* length);
