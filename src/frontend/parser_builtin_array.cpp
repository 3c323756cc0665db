// ARRAY SORT, SCAN, INSERT and DELETE: one call statement of the array entry, the array and the
// arguments after it in order, and the targets after TO (SCAN's result) counted in to_args. The
// GLOBALMEM statements take the same shape.
#include "frontend/parser.h"
#include "frontend/parser_builtin_internal.h"

namespace {

struct array_word {
    const char* word;
    const char* callee;
};

constexpr array_word kArrayWords[] = {
    {"SORT", "__ziva32_array_sort"},
    {"SCAN", "__ziva32_array_scan"},
    {"INSERT", "__ziva32_array_insert"},
    {"DELETE", "__ziva32_array_delete"},
};

const char* array_callee(const zrv_parser* parser, const zrv_token_entry* word) {
    if (word == nullptr || !zrv_parser_is_name_kind(word->kind))
        return nullptr;
    for (const array_word& entry : kArrayWords)
        if (zrv_builtin_word_is(parser, word, entry.word))
            return entry.callee;
    return nullptr;
}

}  // namespace

namespace {

constexpr array_word kGlobalmemWords[] = {
    {"ALLOC", "__ziva32_globalmem_alloc"},
    {"FREE", "__ziva32_globalmem_free"},
    {"LOCK", "__ziva32_globalmem_lock"},
    {"UNLOCK", "__ziva32_globalmem_unlock"},
};

// The arguments and the targets after TO of a statement begun with its callee.
zrv_status parse_args_and_targets(zrv_parser* parser, zrv_node_id stmt) {
    ZRV_TRY(zrv_builtin_parse_command_args(parser, stmt, false));
    return zrv_builtin_parse_to_targets(parser, stmt);
}

}  // namespace

bool zrv_builtin_at_array_stmt(const zrv_parser* parser, zrv_node_id target) {
    const zrv_ast_node* node = zrv_parser_node(const_cast<zrv_parser*>(parser), target);
    return node != nullptr && node->kind == ZRV_AST_IDENTIFIER_EXPR &&
           zrv_parser_sv_ieq_cstr(node->as.identifier_expr.name, "ARRAY") &&
           array_callee(parser, zrv_parser_current(parser)) != nullptr;
}

// The identifier ARRAY, already made, becomes the callee: it is renamed to the entry.
zrv_status zrv_builtin_parse_array_stmt(zrv_parser* parser, zrv_node_id target, zrv_node_id* out) {
    const char* callee = array_callee(parser, zrv_parser_consume(parser));
    zrv_ast_node* name = zrv_parser_node(parser, target);
    name->as.identifier_expr.name = zrv_sv(callee);
    zrv_source_span span = name->span;
    zrv_node_id stmt = ZRV_NODE_NONE;
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_CALL_STMT, span, &node, &stmt));
    node->as.call_stmt->callee = target;
    *out = stmt;
    return parse_args_and_targets(parser, stmt);
}

zrv_status zrv_builtin_parse_globalmem_stmt(zrv_parser* parser, zrv_node_id* out) {
    zrv_token_entry keyword{};
    ZRV_TRY(zrv_builtin_take_keyword(parser, &keyword));
    const zrv_token_entry* word = zrv_parser_current(parser);
    const char* callee = nullptr;
    for (const array_word& entry : kGlobalmemWords)
        if (word != nullptr && zrv_parser_is_name_kind(word->kind) && zrv_builtin_word_is(parser, word, entry.word))
            callee = entry.callee;
    if (callee == nullptr)
        return zrv_parser_emit_error(parser, word != nullptr ? word : &keyword, ZRV_PARSE_ERR_STATEMENT,
                                     "expected ALLOC, FREE, LOCK or UNLOCK after GLOBALMEM");
    zrv_parser_consume(parser);
    ZRV_TRY(zrv_builtin_begin_call(parser, ZRV_AST_CALL_STMT, zrv_parser_span(parser, &keyword), zrv_sv(callee), out));
    return parse_args_and_targets(parser, *out);
}
