// The lexer: bytes of one source file to tokens. It never fails on bad input; a byte it cannot
// use becomes a ZRV_TOK_UNKNOWN token so that the parser can report it.
#pragma once
#include <cstdint>

#include "support/diagnostics.h"
#include "support/memory.h"
#include "support/source_manager.h"
#include "support/strings.h"
#include "frontend/token.h"
#include "frontend/token_list.h"

struct zrv_build_options;

struct zrv_lexer {
    const zrv_build_options* options;  // type suffixes; none means the defaults
    const zrv_source_file* file;
    zrv_diag_engine* diag;  // stored for the stages after; the lexer reports nothing
    uint32_t position;      // offset of the next byte
    uint32_t line;          // of the next byte, from 1
    uint32_t column;        // of the next byte, from 1
    uint8_t at_eof;
    uint8_t has_peeked;
    uint8_t at_line_start;  // nothing but horizontal space since the last line end
    uint32_t last_kind;     // last token other than a comment
    uint32_t next_index;
    zrv_token peeked;
};

zrv_status zrv_lexer_init(zrv_lexer* lexer, const zrv_build_options* options, const zrv_source_file* file,
                          zrv_diag_engine* diag);
void zrv_lexer_release(zrv_lexer* lexer);
// The next token, whole (its literal value decoded).
zrv_status zrv_lexer_next(zrv_lexer* lexer, zrv_token* out);
zrv_status zrv_lexer_peek(zrv_lexer* lexer, zrv_token* out);
// Fills the token list (made afresh over the lexer's file) up to and including the end-of-file
// token.
zrv_status zrv_lexer_lex_all(zrv_lexer* lexer, zrv_token_list* tokens);
// The same tokens whole, into a buffer of zrv_token (emptied first, or created); for the
// preprocessor, which rearranges tokens of several files.
zrv_status zrv_lexer_lex_tokens(zrv_lexer* lexer, zrv_buffer* tokens);
// Drops the look-ahead and skips to just before the next line end.
void zrv_lexer_recover_line(zrv_lexer* lexer);
// Scans one token: kind, flags, span and text; the value is left zero (see zrv_token_decode_value).
zrv_status zrv_lexer_scan_token(zrv_lexer* lexer, zrv_token* out);

// The token dump of --emit-tokens: one line per token with index, kind name, span and text.
zrv_status zrv_compiler_dump_tokens(const zrv_token_list* tokens, zrv_owned_string* out);
// The same text handed to the sink in pieces of about piece_size bytes (one line is never split),
// so that the dump of a large program need not be held whole. A status other than OK from the
// sink stops the dump and is returned.
zrv_status zrv_compiler_dump_tokens_in_pieces(const zrv_token_list* tokens, size_t piece_size,
                                              zrv_text_sink sink, void* context);
