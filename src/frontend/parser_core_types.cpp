// Names, qualified names and type references.
#include <cstring>

#include "frontend/parser.h"

namespace {

// Compares the last strlen(suffix) bytes of the name with the suffix. A name shorter than the
// suffix returns false before memcmp runs, so the read never starts before name.data. For example,
// "x&&" with "&&" compares the two bytes starting at data + 1.
bool ends_with(zrv_string_view name, const char* suffix) {
    size_t length = std::strlen(suffix);
    return name.length >= length && std::memcmp(name.data + name.length - length, suffix, length) == 0;
}

// Built-in type id of a name's suffix, or -1. "##" and "@@" are suffixes of their own that name
// no type, so they are ruled out before the single-character rule sees their last character.
int32_t suffix_type(zrv_string_view name) {
    // An empty or null name has no suffix type. This check also keeps the data[length - 1] read
    // below inside the string.
    if (name.length == 0 || name.data == nullptr)
        return -1;
    // This test must come before the switch, because the last character of "&&" is '&', which the
    // switch maps to LONG. Traced: "n&&" gives QUAD and "n&" gives LONG.
    if (ends_with(name, "&&"))
        return ZRV_AST_BUILTIN_QUAD;
    // These return -1 even though their last characters '#' and '@' would otherwise give DOUBLE
    // and EXTENDED.
    if (ends_with(name, "##") || ends_with(name, "@@"))
        return -1;
    // Only the final character decides the type. For example, "total#" gives DOUBLE, "name$" gives
    // STRING and "count" falls to default and gives -1.
    switch (name.data[name.length - 1]) {
    case '!':
        return ZRV_AST_BUILTIN_SINGLE;
    case '#':
        return ZRV_AST_BUILTIN_DOUBLE;
    case '$':
        return ZRV_AST_BUILTIN_STRING;
    case '%':
        return ZRV_AST_BUILTIN_INTEGER;
    case '&':
        return ZRV_AST_BUILTIN_LONG;
    case '@':
        return ZRV_AST_BUILTIN_EXTENDED;
    default:
        return -1;
    }
}

// Both ends must be the same quote character. A literal that opens with '"' and closes with '\''
// is not treated as quoted.
bool is_quote_pair(char first, char last) { return first == last && (first == '"' || first == '\''); }

}  // namespace

// Reads a name followed by any number of ". name" parts and joins them with dots into one interned
// string. Tokens A . B . C give "A.B.C", with a span from A to C. The builder is released by the
// scope guard on every return, including early ZRV_TRY failures. A dot that is not followed by a
// name fails after the dot has been consumed.
zrv_status zrv_parser_parse_qualified_name(zrv_parser* parser, zrv_string_view* out_name, zrv_source_span* out_span) {
    if (parser == nullptr || out_name == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* first = zrv_parser_expect_name_token(parser, ZRV_PARSE_ERR_NAME, "expected identifier");
    if (first == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    const zrv_token_entry* last = first;
    zrv_string_builder text{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&text); });
    // The initial capacity fits the first part plus one byte. Later appends grow the builder as
    // needed.
    ZRV_TRY(zrv_string_builder_init(&text, zrv_parser_text(parser, first).length + 1));
    ZRV_TRY(zrv_string_builder_append(&text, zrv_parser_text(parser, first)));
    while (zrv_parser_match(parser, ZRV_TOK_DOT)) {
        last = zrv_parser_expect_name_token(parser, ZRV_PARSE_ERR_NAME, "expected identifier after '.'");
        if (last == nullptr)
            return ZRV_STATUS_PARSE_ERROR;
        ZRV_TRY(zrv_string_builder_append_cstr(&text, "."));
        ZRV_TRY(zrv_string_builder_append(&text, zrv_parser_text(parser, last)));
    }
    // Interning copies the text into the AST, so out_name stays valid after the guard releases the
    // builder.
    ZRV_TRY(zrv_ast_intern_builder(parser->ast, &text, out_name));
    if (out_span != nullptr) {
        zrv_source_span first_span = zrv_parser_span(parser, first);
        zrv_source_span last_span = zrv_parser_span(parser, last);
        *out_span = zrv_parser_span_join(&first_span, &last_span);
    }
    return ZRV_STATUS_OK;
}

// Accepts either a string literal, interned without its quotes, or a qualified name. For example,
// the literal "kernel32" yields kernel32.
zrv_status zrv_parser_parse_string_or_name(zrv_parser* parser, zrv_string_view* out_name, zrv_source_span* out_span) {
    if (parser == nullptr || out_name == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* token = zrv_parser_current(parser);
    if (token != nullptr && (token->kind == ZRV_TOK_STRING_LITERAL || token->kind == ZRV_TOK_WSTRING_LITERAL)) {
        // The literal is consumed before interning, so an interning failure still leaves the
        // parser past the token.
        zrv_parser_consume(parser);
        zrv_string_view text = zrv_parser_text(parser, token);
        // A literal shorter than two characters, or one whose ends do not form a quote pair, is
        // interned exactly as written.
        if (text.length >= 2 && is_quote_pair(text.data[0], text.data[text.length - 1]))
            text = zrv_sv(text.data + 1, text.length - 2);
        ZRV_TRY(zrv_parser_intern(parser, text, out_name));
        if (out_span != nullptr)
            *out_span = zrv_parser_span(parser, token);
        return ZRV_STATUS_OK;
    }
    if (token != nullptr && zrv_parser_is_name_kind(token->kind))
        return zrv_parser_parse_qualified_name(parser, out_name, out_span);
    // The error is reported at the current token, which is null at the end of input.
    return zrv_parser_emit_error(parser, token, ZRV_PARSE_ERR_NAME, "expected string literal or identifier");
}

// Looks up the whole name as a built-in type name. This differs from suffix_type, which looks only
// at the trailing sigil.
int32_t zrv_parser_builtin_from_text(zrv_string_view name) { return zrv_ast_builtin_from_name(name); }

// Clears out_type before the lookup, so a ZRV_STATUS_FALSE result leaves it at ZRV_NODE_NONE.
// FALSE means the name has no type suffix and is not an error.
zrv_status zrv_parser_infer_type_from_name(zrv_parser* parser, zrv_string_view name, zrv_source_span span,
                                           zrv_node_id* out_type) {
    if (parser == nullptr || out_type == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out_type = ZRV_NODE_NONE;
    int32_t builtin = suffix_type(name);
    if (builtin < 0)
        return ZRV_STATUS_FALSE;
    return zrv_ast_make_builtin_type_node(zrv_parser_pool(parser), static_cast<uint32_t>(builtin), span, out_type);
}

namespace {

// POINTER [TO] type / PTR [TO] type.
zrv_status parse_pointer_prefix(zrv_parser* parser, zrv_node_id* out_type) {
    // Callers reach this only when the current token is POINTER or PTR, and that token is taken as
    // the keyword.
    const zrv_token_entry* keyword = zrv_parser_consume(parser);
    // TO is optional, so "PTR LONG" and "POINTER TO LONG" parse the same way.
    zrv_parser_match(parser, ZRV_TOK_KW_TO);
    zrv_node_id pointee = ZRV_NODE_NONE;
    // Recursing through parse_type_ref lets prefixes nest, as in POINTER TO POINTER TO X. Each
    // level counts against the nesting limit. The span then runs from the keyword to the last
    // token of the pointee.
    ZRV_TRY(zrv_parser_parse_type_ref(parser, &pointee));
    zrv_source_span span = zrv_parser_span(parser, keyword);
    zrv_source_span last_span = zrv_parser_span(parser, zrv_parser_last_consumed_token(parser));
    zrv_parser_span_extend(&span, &last_span);
    return zrv_ast_make_pointer_type_node(zrv_parser_pool(parser), pointee, span, out_type);
}

}  // namespace

// The grammar is either a pointer prefix, or a qualified name followed by any postfix PTR/POINTER
// keywords and an optional "* length".
zrv_status zrv_parser_parse_type_ref(zrv_parser* parser, zrv_node_id* out_type) {
    if (parser == nullptr || out_type == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Entering nesting bounds the recursion through pointer prefixes. The guard pairs it with
    // leave_nesting on every return path.
    ZRV_TRY(zrv_parser_enter_nesting(parser, ZRV_PARSE_ERR_TYPE));
    auto leave = zrv_scope_guard([&] { zrv_parser_leave_nesting(parser); });
    if (zrv_parser_check(parser, ZRV_TOK_KW_POINTER) || zrv_parser_check(parser, ZRV_TOK_KW_PTR))
        return parse_pointer_prefix(parser, out_type);

    // Checking the token kind here makes the reported error "expected type name" instead of the
    // identifier error from parse_qualified_name.
    const zrv_token_entry* start = zrv_parser_current(parser);
    if (start == nullptr || !zrv_parser_is_name_kind(start->kind))
        return zrv_parser_emit_error(parser, start, ZRV_PARSE_ERR_TYPE, "expected type name");
    zrv_string_view name{};
    zrv_source_span span{};
    ZRV_TRY(zrv_parser_parse_qualified_name(parser, &name, &span));
    zrv_ast_pool nodes = zrv_parser_pool(parser);
    zrv_node_id type = ZRV_NODE_NONE;
    // A full built-in name becomes a builtin node. Any other name, including dotted ones, becomes
    // a named type node.
    int32_t builtin = zrv_parser_builtin_from_text(name);
    if (builtin >= 0)
        ZRV_TRY(zrv_ast_make_builtin_type_node(nodes, static_cast<uint32_t>(builtin), span, &type));
    else
        ZRV_TRY(zrv_ast_make_named_type_node(nodes, name, span, &type));

    // Each postfix keyword wraps the type built so far. "LONG PTR PTR" becomes
    // pointer(pointer(LONG)). Every span is joined from the start of the name to that keyword.
    while (zrv_parser_check(parser, ZRV_TOK_KW_PTR) || zrv_parser_check(parser, ZRV_TOK_KW_POINTER)) {
        zrv_source_span keyword_span = zrv_parser_span(parser, zrv_parser_consume(parser));
        ZRV_TRY(zrv_ast_make_pointer_type_node(nodes, type, zrv_parser_span_join(&span, &keyword_span), &type));
    }
    // At most one fixed length is read, and it wraps whatever the pointers built. "STRING * 20"
    // becomes a fixed-string node of length 20 whose span ends at the literal.
    if (zrv_parser_match(parser, ZRV_TOK_STAR)) {
        const zrv_token_entry* length = zrv_parser_expect_token(parser, ZRV_TOK_INTEGER_LITERAL, ZRV_PARSE_ERR_TYPE,
                                                          "expected fixed string length");
        if (length == nullptr)
            return ZRV_STATUS_PARSE_ERROR;
        zrv_source_span length_span = zrv_parser_span(parser, length);
        ZRV_TRY(zrv_ast_make_fixed_string_type_node(nodes, type, zrv_parser_literal_u32(parser, length),
                                                    zrv_parser_span_join(&span, &length_span), &type));
    }
    *out_type = type;
    return ZRV_STATUS_OK;
}
