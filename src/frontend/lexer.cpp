#include "frontend/lexer.h"

#include <cstring>

#include "support/options.h"
#include "frontend/lexer_internal.h"

// ---- byte helpers ------------------------------------------------------------------

void zrv_lexer_skip_horizontal_space(zrv_lexer* lexer) {
    while (zrv_lexer_is_hspace(zrv_lexer_peek_char(lexer, 0)))
        zrv_lexer_advance_char(lexer);
}

void zrv_lexer_consume_newline(zrv_lexer* lexer) {
    int c = zrv_lexer_peek_char(lexer, 0);
    if (c == '\r' && zrv_lexer_peek_char(lexer, 1) == '\n')
        lexer->position += 2;
    else if (zrv_lexer_is_line_end(c))
        lexer->position += 1;
    else
        return;
    ++lexer->line;
    lexer->column = 1;
}

void zrv_lexer_skip_to_line_end(zrv_lexer* lexer) {
    for (int c = zrv_lexer_peek_char(lexer, 0); c != -1 && !zrv_lexer_is_line_end(c); c = zrv_lexer_peek_char(lexer, 0))
        zrv_lexer_advance_char(lexer);
}

bool zrv_lexer_type_suffixes_allowed(const zrv_lexer* lexer) {
    // Without options the default applies, and suffixes are on by default.
    return lexer->options == nullptr || lexer->options->allow_type_suffixes != 0;
}

// ---- token creation ----------------------------------------------------------------

zrv_lexer_checkpoint zrv_lexer_mark(const zrv_lexer* lexer) {
    return zrv_lexer_checkpoint{lexer->position, lexer->line, lexer->column, lexer->at_line_start};
}

zrv_source_span zrv_lexer_span_from_mark(const zrv_lexer* lexer, const zrv_lexer_checkpoint& mark) {
    return zrv_source_span{lexer->file->id, mark.line,    mark.column,     mark.position,
                           lexer->line,     lexer->column, lexer->position};
}

bool zrv_lexer_is_case_folded_kind(uint32_t kind) {
    return (kind >= ZRV_TOK_IDENTIFIER && kind <= ZRV_TOK_LABEL_IDENTIFIER) ||
           (kind >= ZRV_TOK_HASH_COMPILE && kind <= ZRV_TOK_HASH_PRAGMA) ||
           (kind >= ZRV_TOK_KW_ALIAS && kind <= ZRV_TOK_KW_XOR);
}

void zrv_lexer_set_token(zrv_lexer* lexer, const zrv_lexer_checkpoint& mark, uint32_t kind, uint32_t flags,
                         zrv_token* out) {
    *out = zrv_token{};
    out->index = lexer->next_index++;
    out->kind = kind;
    out->flags = flags;
    if (mark.at_line_start)
        out->flags |= ZRV_TOKEN_FLAG_LINE_START;
    if (zrv_lexer_is_case_folded_kind(kind))
        out->flags |= ZRV_TOKEN_FLAG_CASE_FOLDED;
    out->span = zrv_lexer_span_from_mark(lexer, mark);
    out->text = zrv_sv(zrv_lexer_source_text(lexer) + mark.position, lexer->position - mark.position);
    zrv_lexer_commit_token(lexer, out);
}

void zrv_lexer_commit_token(zrv_lexer* lexer, const zrv_token* token) {
    switch (token->kind) {
    case ZRV_TOK_EOF:
        lexer->at_eof = 1;
        break;
    case ZRV_TOK_EOL:
        lexer->at_line_start = 1;
        lexer->last_kind = ZRV_TOK_EOL;
        break;
    default:
        lexer->at_line_start = 0;
        if (token->kind != ZRV_TOK_COMMENT)
            lexer->last_kind = token->kind;
        break;
    }
}

// ---- small scanners ------------------------------------------------------------------

zrv_status zrv_lexer_scan_string(zrv_lexer* lexer, zrv_token* out) {
    zrv_lexer_checkpoint start = zrv_lexer_mark(lexer);
    uint32_t kind = ZRV_TOK_STRING_LITERAL;
    if (zrv_lexer_peek_char(lexer, 0) != '"') {
        kind = ZRV_TOK_WSTRING_LITERAL;
        zrv_lexer_advance_char(lexer);  // the W
    }
    zrv_lexer_advance_char(lexer);  // the opening quote
    for (;;) {
        int c = zrv_lexer_peek_char(lexer, 0);
        if (c == -1 || zrv_lexer_is_line_end(c)) {
            // Cut off by the line end: the parser reports it.
            zrv_lexer_set_token(lexer, start, ZRV_TOK_UNKNOWN, 0, out);
            return ZRV_STATUS_OK;
        }
        if (c == '"' && zrv_lexer_peek_char(lexer, 1) == '"') {
            zrv_lexer_advance_n(lexer, 2);  // a doubled quote stays in the value undecoded
            continue;
        }
        if (c == '"')
            break;
        zrv_lexer_advance_char(lexer);
    }
    zrv_lexer_advance_char(lexer);  // the closing quote
    zrv_lexer_set_token(lexer, start, kind, 0, out);
    return ZRV_STATUS_OK;
}

zrv_status zrv_lexer_scan_comment(zrv_lexer* lexer, const zrv_lexer_checkpoint& mark, zrv_token* out) {
    zrv_lexer_skip_to_line_end(lexer);
    zrv_lexer_set_token(lexer, mark, ZRV_TOK_COMMENT, ZRV_TOKEN_FLAG_TRIVIA, out);
    return ZRV_STATUS_OK;
}

namespace {

struct punctuation {
    const char* text;
    uint32_t kind;
};

// Longest match first within each leading byte.
constexpr punctuation kPunctuation[] = {
    {"&", ZRV_TOK_AMPERSAND},   {"(", ZRV_TOK_LPAREN},           {")", ZRV_TOK_RPAREN},
    {"*=", ZRV_TOK_STAR_ASSIGN}, {"*", ZRV_TOK_STAR},             {"+=", ZRV_TOK_PLUS_ASSIGN},
    {"+", ZRV_TOK_PLUS},         {",", ZRV_TOK_COMMA},            {"-=", ZRV_TOK_MINUS_ASSIGN},
    {"-", ZRV_TOK_MINUS},        {"..", ZRV_TOK_DOT_DOT},         {".", ZRV_TOK_DOT},
    {"/=", ZRV_TOK_SLASH_ASSIGN}, {"/", ZRV_TOK_SLASH},           {":", ZRV_TOK_COLON},
    {";", ZRV_TOK_SEMICOLON},    {"<=", ZRV_TOK_LE},              {"<>", ZRV_TOK_NE},
    {"<", ZRV_TOK_LT},           {"=", ZRV_TOK_ASSIGN},           {">=", ZRV_TOK_GE},
    {">", ZRV_TOK_GT},           {"[", ZRV_TOK_LBRACKET},         {"\\=", ZRV_TOK_BACKSLASH_ASSIGN},
    {"\\", ZRV_TOK_BACKSLASH},   {"]", ZRV_TOK_RBRACKET},         {"^", ZRV_TOK_CARET},
    {"{", ZRV_TOK_LBRACE},       {"}", ZRV_TOK_RBRACE},
};

bool matches_at(const zrv_lexer* lexer, const char* text) {
    for (uint32_t i = 0; text[i] != '\0'; ++i) {
        if (zrv_lexer_peek_char(lexer, i) != static_cast<unsigned char>(text[i]))
            return false;
    }
    return true;
}

}  // namespace

zrv_status zrv_lexer_scan_simple_token(zrv_lexer* lexer, zrv_token* out) {
    zrv_lexer_checkpoint start = zrv_lexer_mark(lexer);
    for (const punctuation& entry : kPunctuation) {
        if (matches_at(lexer, entry.text)) {
            zrv_lexer_advance_n(lexer, static_cast<uint32_t>(std::strlen(entry.text)));
            zrv_lexer_set_token(lexer, start, entry.kind, 0, out);
            return ZRV_STATUS_OK;
        }
    }
    // Any byte the dialect has no use for, including NUL and bytes of 128 and above.
    zrv_lexer_advance_char(lexer);
    zrv_lexer_set_token(lexer, start, ZRV_TOK_UNKNOWN, 0, out);
    return ZRV_STATUS_OK;
}

// ---- dispatcher ------------------------------------------------------------------------

zrv_status zrv_lexer_scan_token(zrv_lexer* lexer, zrv_token* out) {
    if (lexer == nullptr || out == nullptr || lexer->file == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_lexer_skip_horizontal_space(lexer);
    zrv_lexer_checkpoint start = zrv_lexer_mark(lexer);
    int c = zrv_lexer_peek_char(lexer, 0);
    int next = zrv_lexer_peek_char(lexer, 1);
    if (c == -1) {
        zrv_lexer_set_token(lexer, start, ZRV_TOK_EOF, 0, out);
        return ZRV_STATUS_OK;
    }
    if (zrv_lexer_is_line_end(c)) {
        zrv_lexer_consume_newline(lexer);
        zrv_lexer_set_token(lexer, start, ZRV_TOK_EOL, ZRV_TOKEN_FLAG_TRIVIA, out);
        return ZRV_STATUS_OK;
    }
    if (c == '\'')
        return zrv_lexer_scan_comment(lexer, start, out);
    if (((c == 'W' || c == 'w') && next == '"') || c == '"')
        return zrv_lexer_scan_string(lexer, out);
    if (c == '&') {
        int prefix = zrv_lexer_ascii_upper(next);
        if (zrv_lexer_is_digit(next) || prefix == 'B' || prefix == 'H' || prefix == 'O' || prefix == 'Q')
            return zrv_lexer_scan_prefixed_integer(lexer, out);
    }
    if (zrv_lexer_is_digit(c) || (c == '.' && zrv_lexer_is_digit(next)))
        return zrv_lexer_scan_number(lexer, out);
    if (zrv_lexer_is_identifier_start(c))
        return zrv_lexer_scan_identifier(lexer, out);
    if (c == '#')
        return zrv_lexer_scan_directive_or_date(lexer, out);
    return zrv_lexer_scan_simple_token(lexer, out);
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
    zrv_lexer_skip_to_line_end(lexer);
}

zrv_status zrv_lexer_lex_all(zrv_lexer* lexer, zrv_token_list* tokens) {
    if (lexer == nullptr || tokens == nullptr || lexer->file == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(zrv_token_list_init(tokens, lexer->file));
    // Values are not decoded here: the list keeps where each text is, and whoever needs a
    // literal's value decodes it from there.
    zrv_token token{};
    if (lexer->has_peeked) {
        token = lexer->peeked;
        lexer->has_peeked = 0;
    } else {
        ZRV_TRY(zrv_lexer_scan_token(lexer, &token));
    }
    for (;;) {
        uint32_t length = static_cast<uint32_t>(token.text.length);
        ZRV_TRY(zrv_token_list_push(tokens, token.kind, token.flags, token.span.start_offset, length));
        if (token.kind == ZRV_TOK_EOF)
            return ZRV_STATUS_OK;
        ZRV_TRY(zrv_lexer_scan_token(lexer, &token));
    }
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
