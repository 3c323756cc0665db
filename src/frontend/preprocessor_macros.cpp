// The macro table: definitions from DEFINE lines, the built-in macros and the -D symbols, removal
// on UNDEF, and the case-insensitive lookups.
#include "frontend/lexer.h"
#include "frontend/preprocessor.h"

namespace {

// Folds a-z to upper case so that the first-character marks agree with the case-insensitive
// lookups; bytes outside a-z keep their value. The name must not be empty.
unsigned first_char_key(zrv_string_view name) {
    unsigned char c = static_cast<unsigned char>(name.data[0]);
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// first_chars is a bit set with one bit per key spread over 32-bit words: 'A' (65) sets bit 1 of
// word 2.
void mark_first_char(zrv_preprocessor* pp, zrv_string_view name) {
    unsigned key = first_char_key(name);
    pp->first_chars[key / 32] |= 1u << (key % 32);
}

// After a removal the marks are rebuilt from the remaining names.
void rebuild_first_chars(zrv_preprocessor* pp) {
    // Clearing and re-marking from the remaining names is needed because another macro may share
    // the removed macro's first character, so its bit cannot simply be cleared.
    for (uint32_t& word : pp->first_chars)
        word = 0;
    for (size_t i = 0; i < pp->macros.count; ++i)
        mark_first_char(pp, zrv_buffer_at<zrv_macro>(&pp->macros, i)->name);
}

bool is_line_end(const zrv_token& token) { return token.kind == ZRV_TOK_EOL || token.kind == ZRV_TOK_EOF; }

// Three dots lex as ".." and "." (or as three "."); the number of tokens they take, or 0.
size_t ellipsis_length(const zrv_token* tokens, size_t count) {
    // Both ways the lexer can split three dots are accepted.
    if (count >= 2 && tokens[0].kind == ZRV_TOK_DOT_DOT && tokens[1].kind == ZRV_TOK_DOT)
        return 2;
    if (count >= 3 && tokens[0].kind == ZRV_TOK_DOT && tokens[1].kind == ZRV_TOK_DOT && tokens[2].kind == ZRV_TOK_DOT)
        return 3;
    return 0;
}

// Tokens after the name of a function-like definition: the parameters up to the closing
// parenthesis; *used receives the number of tokens taken, the parenthesis included.
zrv_status read_params(zrv_preprocessor* pp, zrv_macro* macro, const zrv_token* tokens, size_t count, size_t* used) {
    // tokens start just after '('. Identifiers become parameters, commas are skipped, and an
    // ellipsis makes the macro variadic.
    size_t i = 0;
    while (i < count && !is_line_end(tokens[i])) {
        const zrv_token& token = tokens[i];
        // An empty list "()" returns with used set to 1.
        if (token.kind == ZRV_TOK_RPAREN) {
            *used = i + 1;
            return ZRV_STATUS_OK;
        }
        // Once an ellipsis has been read, only ')' is accepted.
        if (macro->variadic)
            break;  // nothing but the closing parenthesis may follow the ellipsis
        size_t ellipsis = ellipsis_length(tokens + i, count - i);
        if (token.kind == ZRV_TOK_IDENTIFIER) {
            ZRV_TRY(zrv_buffer_push(&macro->params, token.text));
        } else if (ellipsis != 0) {
            // "rest..." makes rest the variadic parameter; a bare "..." adds one named __VA_ARGS__.
            macro->variadic = 1;
            // When an identifier directly precedes the dots it has already been pushed and becomes
            // the variadic parameter: "(a, rest...)" gives a and rest, and "(a, ...)" gives a and
            // __VA_ARGS__.
            if (i == 0 || tokens[i - 1].kind != ZRV_TOK_IDENTIFIER)
                ZRV_TRY(zrv_buffer_push(&macro->params, zrv_sv("__VA_ARGS__")));
            // Skips the remaining tokens of the ellipsis; the ++i below skips its last one.
            i += ellipsis - 1;
        } else if (token.kind != ZRV_TOK_COMMA) {
            break;
        }
        ++i;
    }
    // The error points at the token that stopped the loop, or at the last token when the line ran
    // out without ')'.
    const zrv_token& at = tokens[i < count ? i : count - 1];
    return zrv_pp_fail(pp, &at.span, ZRV_PP_ERR_MACRO_NAME, ZRV_STATUS_PARSE_ERROR,
                       "bad parameter list of macro '%.*s': expected names separated by commas, an optional "
                       "'...' last, and ')'",
                       static_cast<int>(macro->name.length), macro->name.data);
}

// Comments are not part of a replacement: they would land in the middle of the line that uses it.
zrv_status read_body(zrv_macro* macro, const zrv_token* tokens, size_t count) {
    // The body ends at the line end; tokens are copied by value, so their text still points into
    // the source.
    for (size_t i = 0; i < count && !is_line_end(tokens[i]); ++i) {
        if (tokens[i].kind != ZRV_TOK_COMMENT)
            ZRV_TRY(zrv_buffer_push(&macro->body, tokens[i]));
    }
    return ZRV_STATUS_OK;
}

// Compares kind and exact text only; spans are ignored, so the same definition written in two
// places still matches.
bool same_tokens(const zrv_buffer* a, const zrv_buffer* b) {
    if (a->count != b->count)
        return false;
    for (size_t i = 0; i < a->count; ++i) {
        const zrv_token* x = zrv_buffer_at<zrv_token>(a, i);
        const zrv_token* y = zrv_buffer_at<zrv_token>(b, i);
        if (x->kind != y->kind || !zrv_string_view_equals(x->text, y->text))
            return false;
    }
    return true;
}

// Parameter names are compared without regard to case, while body tokens compare their text
// exactly.
bool same_definition(const zrv_macro* a, const zrv_macro* b) {
    if (a->macro_kind != b->macro_kind || a->variadic != b->variadic || a->params.count != b->params.count)
        return false;
    for (size_t i = 0; i < a->params.count; ++i) {
        if (!zrv_string_view_iequals(*zrv_buffer_at<zrv_string_view>(&a->params, i),
                                     *zrv_buffer_at<zrv_string_view>(&b->params, i)))
            return false;
    }
    return same_tokens(&a->body, &b->body);
}

// Takes the macro into the table (or drops it when the same definition exists already).
zrv_status add_macro(zrv_preprocessor* pp, zrv_macro* macro) {
    // An identical redefinition is accepted and the new copy dropped; the caller's guard then
    // frees its buffers.
    if (const zrv_macro* existing = zrv_pp_find_macro(pp, macro->name)) {
        if (same_definition(existing, macro))
            return ZRV_STATUS_OK;
        return zrv_pp_fail(pp, &macro->span, ZRV_PP_ERR_MACRO_REDEFINED, ZRV_STATUS_PARSE_ERROR,
                           "macro '%.*s' is already defined differently (remove it with UNDEF first)",
                           static_cast<int>(macro->name.length), macro->name.data);
    }
    // The push stores the struct by value; clearing the local afterwards keeps the caller's
    // release guard from freeing buffers that the table entry now uses.
    ZRV_TRY(zrv_buffer_push(&pp->macros, *macro));
    *macro = zrv_macro{};  // the table owns its buffers now
    mark_first_char(pp, zrv_buffer_at<zrv_macro>(&pp->macros, pp->macros.count - 1)->name);
    return ZRV_STATUS_OK;
}

// The name and span come from the token, and the name is a view into the token's text, not a copy.
zrv_status new_macro(zrv_macro* macro, const zrv_token& name, uint32_t kind) {
    *macro = zrv_macro{};
    macro->macro_kind = kind;
    macro->name = name.text;
    macro->span = name.span;
    ZRV_TRY(zrv_buffer_init_for<zrv_string_view>(&macro->params, 0));
    return zrv_buffer_init_for<zrv_token>(&macro->body, 4);
}

// With no tokens at all, the error carries an empty span.
zrv_status expect_name(zrv_preprocessor* pp, const zrv_token* tokens, size_t count, const char* directive) {
    if (count != 0 && tokens[0].kind == ZRV_TOK_IDENTIFIER)
        return ZRV_STATUS_OK;
    zrv_source_span span = count != 0 ? tokens[0].span : zrv_source_span{};
    return zrv_pp_fail(pp, &span, ZRV_PP_ERR_MACRO_NAME, ZRV_STATUS_PARSE_ERROR,
                       "expected a macro name (a name without type suffix) after %s", directive);
}

// For a string literal, text must include its quotes: the value drops the first and last
// characters, so "\"M/D/Y\"" gives M/D/Y. The text must outlive the token, as the string literals
// passed here do.
zrv_token literal_token(uint32_t kind, const char* text) {
    zrv_token token{};
    token.kind = kind;
    token.text = zrv_sv(text);
    if (kind == ZRV_TOK_STRING_LITERAL)
        token.value.string = zrv_sv(token.text.data + 1, token.text.length - 2);
    return token;
}

// Built-in macros go through add_macro, so they get the same duplicate check as DEFINE lines.
zrv_status define_literal(zrv_preprocessor* pp, const char* name, zrv_token body_token, zrv_source_span span) {
    zrv_macro macro{};
    auto cleanup = zrv_scope_guard([&] { zrv_pp_release_macro(&macro); });
    zrv_token name_token{};
    name_token.text = zrv_sv(name);
    name_token.span = span;
    ZRV_TRY(new_macro(&macro, name_token, ZRV_MACRO_OBJECT));
    ZRV_TRY(zrv_buffer_push(&macro.body, body_token));
    return add_macro(pp, &macro);
}

// The value is filled as well as the text, so stages that read value.integer see 1.
zrv_token one_token() {
    zrv_token one = literal_token(ZRV_TOK_INTEGER_LITERAL, "1");
    one.value.integer = 1;
    return one;
}

// A -D symbol: NAME, or NAME=VALUE with VALUE lexed as a line of source. The symbol text lives in
// the process's arguments, so the tokens' views stay valid for the whole run.
zrv_status define_symbol(zrv_preprocessor* pp, zrv_string_view symbol) {
    // Wraps the symbol text as a source file with no path so that the ordinary lexer can read it.
    zrv_source_file line{};
    line.text.data = reinterpret_cast<uint8_t*>(const_cast<char*>(symbol.data));
    line.text.size = symbol.length;
    zrv_buffer tokens{};
    auto cleanup = zrv_scope_guard([&] { zrv_buffer_release(&tokens); });
    zrv_lexer lexer{};
    zrv_status status = zrv_lexer_init(&lexer, pp->options, &line, nullptr);
    if (status == ZRV_STATUS_OK)
        status = zrv_lexer_lex_tokens(&lexer, &tokens);
    zrv_lexer_release(&lexer);
    ZRV_TRY(status);
    const zrv_token* items = zrv_buffer_items<zrv_token>(&tokens);
    size_t count = tokens.count;
    // Exactly two tokens led by an identifier count as a plain NAME and get the body 1; NAME
    // followed by '=' takes everything after it as the body. A typed name is not an identifier and
    // is rejected.
    bool plain = count == 2 && items[0].kind == ZRV_TOK_IDENTIFIER;
    bool valued = count >= 2 && items[0].kind == ZRV_TOK_IDENTIFIER && items[1].kind == ZRV_TOK_ASSIGN;
    if (!plain && !valued)
        return zrv_pp_fail(pp, nullptr, ZRV_PP_ERR_MACRO_NAME, ZRV_STATUS_INVALID_ARGUMENT,
                           "-D expects NAME or NAME=VALUE with a name without type suffix, not '%.*s'",
                           static_cast<int>(symbol.length), symbol.data);
    zrv_macro macro{};
    auto release_macro = zrv_scope_guard([&] { zrv_pp_release_macro(&macro); });
    ZRV_TRY(new_macro(&macro, items[0], ZRV_MACRO_OBJECT));
    if (plain)
        ZRV_TRY(zrv_buffer_push(&macro.body, one_token()));
    else
        ZRV_TRY(read_body(&macro, items + 2, count - 2));
    return add_macro(pp, &macro);
}

}  // namespace

// Frees only the two buffers; name and span are views and need no release. A null macro is
// ignored.
void zrv_pp_release_macro(zrv_macro* macro) {
    if (macro == nullptr)
        return;
    zrv_buffer_release(&macro->params);
    zrv_buffer_release(&macro->body);
}

// Looks through the table linearly without regard to case. The returned pointer points into the
// table, so a later push or an UNDEF can invalidate it.
zrv_macro* zrv_pp_find_macro(const zrv_preprocessor* pp, zrv_string_view name) {
    if (pp == nullptr || name.length == 0 || name.data == nullptr || !zrv_buffer_holds<zrv_macro>(&pp->macros))
        return nullptr;
    if (!zrv_pp_may_name_macro(pp, name.data[0]))
        return nullptr;
    for (size_t i = 0; i < pp->macros.count; ++i) {
        zrv_macro* macro = zrv_buffer_at<zrv_macro>(&pp->macros, i);
        if (zrv_string_view_iequals(macro->name, name))
            return macro;
    }
    return nullptr;
}

// Returns the first match; out_index may be null when only presence matters.
bool zrv_pp_find_param(const zrv_macro* macro, zrv_string_view name, uint32_t* out_index) {
    if (macro == nullptr || !zrv_buffer_holds<zrv_string_view>(&macro->params))
        return false;
    for (size_t i = 0; i < macro->params.count; ++i) {
        if (zrv_string_view_iequals(*zrv_buffer_at<zrv_string_view>(&macro->params, i), name)) {
            if (out_index != nullptr)
                *out_index = static_cast<uint32_t>(i);
            return true;
        }
    }
    return false;
}

// tokens start at the macro name, the token after DEFINE.
zrv_status zrv_pp_handle_define(zrv_preprocessor* pp, const zrv_token* tokens, size_t count) {
    if (pp == nullptr || (tokens == nullptr && count != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(expect_name(pp, tokens, count, "DEFINE"));
    // A parenthesis written right after the name opens a parameter list; after a space it
    // begins the replacement of an object-like macro, as in a definition of (1 + 2).
    bool function_like = count > 2 && tokens[1].kind == ZRV_TOK_LPAREN &&
                         tokens[1].span.start_offset == tokens[0].span.end_offset;
    zrv_macro macro{};
    auto cleanup = zrv_scope_guard([&] { zrv_pp_release_macro(&macro); });
    ZRV_TRY(new_macro(&macro, tokens[0], function_like ? ZRV_MACRO_FUNCTION : ZRV_MACRO_OBJECT));
    // Object-like bodies start right after the name. For "F(a,b) a+b", read_params gets "a , b )"
    // from index 2 and takes 4 tokens, so the body starts at 2 + 4 = 6.
    size_t body = 1;
    if (function_like) {
        size_t used = 0;
        ZRV_TRY(read_params(pp, &macro, tokens + 2, count - 2, &used));
        body = 2 + used;
    }
    ZRV_TRY(read_body(&macro, tokens + body, count - body));
    return add_macro(pp, &macro);
}

// Undefining a name that is not defined is not an error.
zrv_status zrv_pp_handle_undef(zrv_preprocessor* pp, const zrv_token* tokens, size_t count) {
    if (pp == nullptr || (tokens == nullptr && count != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(expect_name(pp, tokens, count, "UNDEF"));
    zrv_macro* found = zrv_pp_find_macro(pp, tokens[0].text);
    if (found == nullptr)
        return ZRV_STATUS_OK;
    // The entry's buffers are freed first, then the later entries move down one place to keep the
    // table's order, and the vacated last slot is zeroed.
    zrv_pp_release_macro(found);
    zrv_macro* items = zrv_buffer_items<zrv_macro>(&pp->macros);
    size_t index = static_cast<size_t>(found - items);
    for (size_t i = index; i + 1 < pp->macros.count; ++i)
        items[i] = items[i + 1];
    items[--pp->macros.count] = zrv_macro{};
    rebuild_first_chars(pp);
    return ZRV_STATUS_OK;
}

// The bodies of __DATE__ and __TIME__ are the fixed strings shown, and __ZRV32__ is 1. Because
// add_macro rejects a differing definition, a later DEFINE of one of these names with another body
// fails unless UNDEF comes first.
zrv_status zrv_pp_define_builtin_macros(zrv_preprocessor* pp) {
    if (pp == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(define_literal(pp, "__DATE__", literal_token(ZRV_TOK_STRING_LITERAL, "\"M/D/Y\""), {}));
    ZRV_TRY(define_literal(pp, "__TIME__", literal_token(ZRV_TOK_STRING_LITERAL, "\"H:M:S\""), {}));
    return define_literal(pp, "__ZRV32__", one_token(), {});
}

// Symbols are defined in order and the first failure stops the loop; the symbols before it stay
// defined. A missing or non-view buffer defines nothing.
zrv_status zrv_pp_define_symbols(zrv_preprocessor* pp, const zrv_buffer* symbols) {
    if (pp == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (symbols == nullptr || !zrv_buffer_holds<zrv_string_view>(symbols))
        return ZRV_STATUS_OK;
    for (size_t i = 0; i < symbols->count; ++i)
        ZRV_TRY(define_symbol(pp, *zrv_buffer_at<zrv_string_view>(symbols, i)));
    return ZRV_STATUS_OK;
}
