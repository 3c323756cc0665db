// Declarations inside a procedure body. The parser keeps such a declaration as a directive node
// holding the statement's tokens; its names become symbols of the procedure's scope, so they
// shadow globals of the same name and their types are known to the expressions that use them.
//
// DIM, LOCAL and STATIC: name [(bounds)] [AS type [PTR] [* n]] [= value] {, ...}. An array's
// variable has the element type. A name without AS takes its suffix's type, else the first type
// written in the statement (DIM a, b AS LONG declares two LONGs), else SINGLE as at module level.
//
// CONST name [AS type] = value: a constant whose value expression is parsed from the kept tokens
// into a scratch tree that lives only for the evaluation.
#include "frontend/parser.h"
#include "semantic/analyzer_internal.h"

namespace {

struct type_alias {
    const char* name;
    zrv_type_id type;
};

// Written type names that differ from the type table's names.
constexpr type_alias kTypeAliases[] = {
    {"ASCIIZ", ZRV_TYPE_ID_ASCIZ},     {"BOOL", ZRV_TYPE_ID_BOOLEAN},   {"ANY", ZRV_TYPE_ID_LONG},
    {"IUNKNOWN", ZRV_TYPE_ID_LONG},    {"IDISPATCH", ZRV_TYPE_ID_LONG}, {"IAUTOMATION", ZRV_TYPE_ID_LONG},
};

bool declares_locals(uint32_t kind) {
    return kind == ZRV_TOK_KW_DIM || kind == ZRV_TOK_KW_LOCAL || kind == ZRV_TOK_KW_STATIC;
}

bool is_name(const zrv_token& token) {
    return token.kind == ZRV_TOK_IDENTIFIER || token.kind == ZRV_TOK_TYPED_IDENTIFIER ||
           token.kind >= ZRV_TOK_FIRST_KEYWORD;
}

struct token_cursor {
    zrv_list_view<zrv_token> tokens;
    size_t position;

    const zrv_token* peek() const { return position < tokens.count ? &tokens.items[position] : nullptr; }
    bool at(uint32_t kind) const { return peek() != nullptr && peek()->kind == kind; }
    bool match(uint32_t kind) {
        if (!at(kind))
            return false;
        ++position;
        return true;
    }
    // Moves to the next token of that kind outside parentheses; false (at the end) when none.
    bool seek_outside_parentheses(uint32_t wanted) {
        int depth = 0;
        for (; position < tokens.count; ++position) {
            uint32_t kind = tokens.items[position].kind;
            if (kind == ZRV_TOK_LPAREN)
                ++depth;
            else if (kind == ZRV_TOK_RPAREN && depth > 0)
                --depth;
            else if (kind == wanted && depth == 0)
                return true;
        }
        return false;
    }
    // Skips to the next ',' outside parentheses (or the end).
    void skip_to_separator() { (void)seek_outside_parentheses(ZRV_TOK_COMMA); }
};

zrv_type_id written_type(const zrv_analyzer* analyzer, token_cursor* cursor) {
    const zrv_token* name = cursor->peek();
    if (name == nullptr || !is_name(*name))
        return ZRV_TYPE_ID_LONG;
    ++cursor->position;
    zrv_type_id type = zrv_type_table_find(analyzer->types, name->text, true);
    for (const type_alias& alias : kTypeAliases) {
        if (zrv_symbol_name_matches(name->text, zrv_sv(alias.name), true))
            type = alias.type;
    }
    if (type == ZRV_TYPE_ID_UNKNOWN)
        type = ZRV_TYPE_ID_LONG;  // as for a global whose type does not resolve
    bool pointer = false;
    while (cursor->match(ZRV_TOK_KW_PTR) || cursor->match(ZRV_TOK_KW_POINTER))
        pointer = true;
    if (cursor->match(ZRV_TOK_STAR))
        return ZRV_TYPE_ID_STRING;  // fixed-length strings are string handles
    return pointer ? ZRV_TYPE_ID_LONG : type;
}

// One declarator; the cursor ends on the separating ',' or at the end.
zrv_status declare_one(zrv_analyzer* analyzer, token_cursor* cursor, zrv_node_id node, zrv_type_id fallback) {
    const zrv_token* name = cursor->peek();
    if (name == nullptr || !is_name(*name)) {
        cursor->skip_to_separator();
        return ZRV_STATUS_OK;
    }
    ++cursor->position;
    if (cursor->at(ZRV_TOK_LPAREN)) {
        ++cursor->position;
        int depth = 1;
        for (; cursor->peek() != nullptr && depth > 0; ++cursor->position) {
            if (cursor->at(ZRV_TOK_LPAREN))
                ++depth;
            else if (cursor->at(ZRV_TOK_RPAREN))
                --depth;
        }
    }
    zrv_type_id type = zrv_analyzer_suffix_type(name->text);
    if (cursor->match(ZRV_TOK_KW_AS))
        type = written_type(analyzer, cursor);
    else if (type == ZRV_TYPE_ID_NONE)
        type = fallback;
    cursor->skip_to_separator();

    zrv_symbol request = zrv_analyzer_symbol_request(ZRV_SYMBOL_VARIABLE, name->text, type, node);
    return zrv_analyzer_declare(analyzer, &request);
}

// The first type written with AS outside parentheses, or SINGLE.
zrv_type_id first_written_type(const zrv_analyzer* analyzer, token_cursor cursor) {
    if (!cursor.seek_outside_parentheses(ZRV_TOK_KW_AS))
        return ZRV_TYPE_ID_SINGLE;
    ++cursor.position;
    return written_type(analyzer, &cursor);
}

// Value of the expression that starts at token `first`, parsed into a scratch tree. Parse errors
// are not reported: the constant simply has no value, as for any value that cannot be computed.
void evaluate_token_expression(zrv_analyzer* analyzer, const zrv_buffer* tokens, size_t first,
                               zrv_const_value* out) {
    *out = zrv_const_value{};
    if (analyzer->options == nullptr)
        return;  // the parser needs the build options
    zrv_ast_module scratch{};
    zrv_parser parser{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_parser_release(&parser);
        zrv_ast_module_release(&scratch);
    });
    if (zrv_parser_init(&parser, analyzer->options, nullptr, tokens, &scratch) != ZRV_STATUS_OK)
        return;
    parser.position = static_cast<uint32_t>(zrv_parser_skip_comments_index(&parser, first));
    zrv_node_id expr = ZRV_NODE_NONE;
    if (zrv_parser_parse_expression(&parser, &expr) != ZRV_STATUS_OK)
        return;
    zrv_buffer* own_nodes = analyzer->nodes;
    analyzer->nodes = &scratch.nodes;
    (void)zrv_const_eval_expression(analyzer, expr, out);
    analyzer->nodes = own_nodes;
}

zrv_status declare_local_constant(zrv_analyzer* analyzer, const zrv_ast_node* node) {
    token_cursor cursor{zrv_list_of<zrv_token>(node->as.directive_decl.tokens), 0};
    const zrv_token* name = cursor.peek();
    if (name == nullptr || !is_name(*name))
        return ZRV_STATUS_OK;
    ++cursor.position;
    zrv_symbol request = zrv_analyzer_symbol_request(ZRV_SYMBOL_CONSTANT, name->text,
                                                     zrv_analyzer_suffix_type(name->text), node->id);
    if (cursor.match(ZRV_TOK_KW_AS))
        request.type_id = written_type(analyzer, &cursor);
    if (cursor.match(ZRV_TOK_ASSIGN))
        evaluate_token_expression(analyzer, &node->as.directive_decl.tokens, cursor.position, &request.value);
    return zrv_analyzer_declare(analyzer, &request);
}

}  // namespace

zrv_status zrv_analyze_local_declaration(zrv_analyzer* analyzer, zrv_node_id id) {
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, id);
    if (node == nullptr || node->kind != ZRV_AST_DIRECTIVE_DECL)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_directive_decl& decl = node->as.directive_decl;
    // Only inside a procedure: elsewhere the directive is a module-level line.
    if (analyzer->current_scope == analyzer->symbols->global_scope)
        return ZRV_STATUS_OK;
    if (decl.directive_kind == ZRV_TOK_KW_CONST)
        return declare_local_constant(analyzer, node);
    if (!declares_locals(decl.directive_kind))
        return ZRV_STATUS_OK;
    token_cursor cursor{zrv_list_of<zrv_token>(decl.tokens), 0};
    cursor.match(decl.directive_kind);  // the opening keyword, if it was kept
    zrv_type_id fallback = first_written_type(analyzer, cursor);
    while (cursor.peek() != nullptr) {
        ZRV_TRY(declare_one(analyzer, &cursor, id, fallback));
        if (!cursor.match(ZRV_TOK_COMMA))
            break;
    }
    return ZRV_STATUS_OK;
}
