// Expression types. Every expression node gets its type in type_id, which the lowering reads to
// tell strings from numbers.
#include "semantic/analyzer_internal.h"

namespace {

struct string_function {
    const char* name;  // without the '$'
    bool without_parentheses;  // also a string when written as a bare name
};

// Built-in functions that return strings even when written without a '$'.
constexpr string_function kStringFunctions[] = {
    {"COMMAND", true}, {"DATE", true},   {"TIME", true},  {"CURDIR", true}, {"STDIN", true},
    {"TAB", false},    {"SPC", false},   {"SPACE", false}, {"STR", false},  {"UCASE", false},
    {"LCASE", false},  {"LEFT", false},  {"RIGHT", false}, {"MID", false},  {"CHR", false},
    {"HEX", false},    {"BIN", false},   {"OCT", false},   {"STRING", false}, {"TRIM", false},
    {"LTRIM", false},  {"RTRIM", false}, {"FIELD", false}, {"PARSE", false}, {"HASH", false},
    {"ENVIRON", false}, {"DIR", false},
};

bool is_comparison(uint32_t op) {
    return op == ZRV_TOK_ASSIGN || op == ZRV_TOK_LT || op == ZRV_TOK_GT || op == ZRV_TOK_LE || op == ZRV_TOK_GE ||
           op == ZRV_TOK_NE;
}

bool is_string_function(zrv_string_view name, bool called) {
    if (zrv_analyzer_suffix_type(name) == ZRV_TYPE_ID_STRING)
        return true;
    for (const string_function& function : kStringFunctions) {
        if ((called || function.without_parentheses) &&
            zrv_symbol_name_matches(name, zrv_sv(function.name), true))
            return true;
    }
    return false;
}

// Type of a name that no symbol declares: its suffix, a string built-in, or LONG.
zrv_type_id undeclared_name_type(zrv_string_view name, bool called) {
    if (is_string_function(name, called))
        return ZRV_TYPE_ID_STRING;
    zrv_type_id suffix = zrv_analyzer_suffix_type(name);
    return suffix != ZRV_TYPE_ID_NONE ? suffix : ZRV_TYPE_ID_LONG;
}

// Type of a literal's token kind; a constant's value records the kind of the literal it came from.
zrv_type_id literal_kind_type(uint32_t token_kind) {
    switch (token_kind) {
    case ZRV_TOK_REAL_LITERAL:
        return ZRV_TYPE_ID_DOUBLE;
    case ZRV_TOK_STRING_LITERAL:
    case ZRV_TOK_WSTRING_LITERAL:
        return ZRV_TYPE_ID_STRING;
    default:
        return ZRV_TYPE_ID_LONG;  // integers, dates, and constants without a value
    }
}

// Type of a symbol used as a value. Names declared without a type take their suffix's.
zrv_type_id symbol_type(const zrv_symbol* symbol) {
    if (symbol->type_id != ZRV_TYPE_ID_NONE && symbol->type_id != ZRV_TYPE_ID_UNKNOWN)
        return symbol->type_id;
    if (symbol->symbol_kind == ZRV_SYMBOL_CONSTANT)
        return literal_kind_type(symbol->value.value_kind);
    return undeclared_name_type(symbol->name, false);
}

// Element type of an array variable read as name(index): the variable's declaration holds the
// array type, whose element type the symbol does not record.
zrv_type_id element_type(zrv_analyzer* analyzer, const zrv_symbol* symbol) {
    const zrv_ast_node* decl = zrv_analyzer_node(analyzer, symbol->decl_node);
    if (symbol->symbol_kind != ZRV_SYMBOL_VARIABLE || decl == nullptr || decl->kind != ZRV_AST_VAR_DECL)
        return symbol_type(symbol);
    const zrv_ast_node* type = zrv_analyzer_node(analyzer, decl->as.var_decl.type);
    if (type == nullptr || type->kind != ZRV_AST_TYPE_REF || type->as.type_ref.type_kind != ZRV_AST_TYPE_ARRAY)
        return symbol_type(symbol);
    zrv_type_id id = zrv_analyzer_resolve_type(analyzer, type->as.type_ref.target, ZRV_TYPE_ID_LONG);
    return id == ZRV_TYPE_ID_NONE ? ZRV_TYPE_ID_LONG : id;
}

zrv_type_id identifier_type(zrv_analyzer* analyzer, const zrv_ast_node* node) {
    // FUNCTION = value assigns the result of the procedure being walked.
    if (analyzer->current_result_type != ZRV_TYPE_ID_NONE &&
        zrv_symbol_name_matches(node->as.identifier_expr.name, zrv_sv("FUNCTION"), true))
        return analyzer->current_result_type;
    const zrv_symbol* symbol = zrv_analyzer_find_symbol(analyzer, node->as.identifier_expr.name);
    return symbol != nullptr ? symbol_type(symbol) : undeclared_name_type(node->as.identifier_expr.name, false);
}

zrv_status binary_type(zrv_analyzer* analyzer, const zrv_ast_node* node, zrv_type_id* out) {
    zrv_type_id left = ZRV_TYPE_ID_LONG;
    zrv_type_id right = ZRV_TYPE_ID_LONG;
    ZRV_TRY(zrv_analyze_expression(analyzer, node->as.binary_expr.left, &left));
    ZRV_TRY(zrv_analyze_expression(analyzer, node->as.binary_expr.right, &right));
    uint32_t op = node->as.binary_expr.op;
    if (op == ZRV_TOK_AMPERSAND)
        *out = ZRV_TYPE_ID_STRING;  // '&' always joins strings
    else if (is_comparison(op))
        *out = ZRV_TYPE_ID_LONG;  // a truth value, whatever was compared
    else
        *out = left > right ? left : right;  // the wider of the fixed built-in ids
    return ZRV_STATUS_OK;
}

zrv_status call_type(zrv_analyzer* analyzer, const zrv_ast_node* node, zrv_type_id* out) {
    const zrv_ast_call_expr& call = node->as.call_expr;
    zrv_type_id ignored = 0;
    ZRV_TRY(zrv_analyze_expression(analyzer, call.callee, &ignored));
    for (zrv_node_id arg : zrv_list_of<zrv_node_id>(call.args))
        ZRV_TRY(zrv_analyze_expression(analyzer, arg, &ignored));
    const zrv_ast_node* callee = zrv_analyzer_node(analyzer, call.callee);
    if (callee->kind != ZRV_AST_IDENTIFIER_EXPR)
        return ZRV_STATUS_OK;
    zrv_string_view name = callee->as.identifier_expr.name;
    const zrv_symbol* symbol = zrv_analyzer_find_symbol(analyzer, name);
    if (symbol == nullptr)
        *out = undeclared_name_type(name, true);
    else if (symbol->symbol_kind == ZRV_SYMBOL_PROCEDURE)
        *out = symbol->type_id;
    else
        *out = element_type(analyzer, symbol);
    return ZRV_STATUS_OK;
}

// Enum.Member names a constant; a member of a TYPE or UNION value has the member's type.
zrv_status member_type(zrv_analyzer* analyzer, const zrv_ast_node* node, zrv_type_id* out) {
    const zrv_ast_member_expr& member = node->as.member_expr;
    zrv_type_id object_type = ZRV_TYPE_ID_LONG;
    ZRV_TRY(zrv_analyze_expression(analyzer, member.object, &object_type));
    const zrv_ast_node* object = zrv_analyzer_node(analyzer, member.object);
    if (object->kind == ZRV_AST_IDENTIFIER_EXPR) {
        const zrv_symbol* symbol =
            zrv_analyzer_find_qualified(analyzer, object->as.identifier_expr.name, member.member);
        if (symbol != nullptr) {
            *out = symbol_type(symbol);
            return ZRV_STATUS_OK;
        }
    }
    const zrv_type_member* field =
        zrv_type_record_find_member(zrv_type_table_get(analyzer->types, object_type), member.member);
    if (field != nullptr)
        *out = field->type_id;
    return ZRV_STATUS_OK;
}

zrv_status reserved_kind_type(zrv_analyzer* analyzer, const zrv_ast_node* node, zrv_type_id* out) {
    zrv_type_id ignored = 0;
    if (node->kind == ZRV_AST_CAST_EXPR) {
        ZRV_TRY(zrv_analyze_expression(analyzer, node->as.cast_expr.operand, &ignored));
        zrv_type_id cast = zrv_analyzer_resolve_type(analyzer, node->as.cast_expr.type, ZRV_TYPE_ID_NONE);
        if (cast != ZRV_TYPE_ID_NONE)
            *out = cast;
        return ZRV_STATUS_OK;
    }
    if (node->kind == ZRV_AST_INDEX_EXPR || node->kind == ZRV_AST_TYPE_INIT_EXPR) {
        if (node->as.call_expr.callee != ZRV_NODE_NONE)
            ZRV_TRY(zrv_analyze_expression(analyzer, node->as.call_expr.callee, &ignored));
        for (zrv_node_id arg : zrv_list_of<zrv_node_id>(node->as.call_expr.args))
            ZRV_TRY(zrv_analyze_expression(analyzer, arg, &ignored));
    }
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_type_id zrv_analyzer_suffix_type(zrv_string_view name) {
    if (name.length == 0 || name.data == nullptr)
        return ZRV_TYPE_ID_NONE;
    char last = name.data[name.length - 1];
    if (last == '&' && name.length >= 2 && name.data[name.length - 2] == '&')
        return ZRV_TYPE_ID_QUAD;
    if (name.length >= 2 && name.data[name.length - 2] == '@' && last == '@')
        return ZRV_TYPE_ID_NONE;  // '@@' names no type
    switch (last) {
    case '!':
        return ZRV_TYPE_ID_SINGLE;
    case '#':
        return name.length >= 2 && name.data[name.length - 2] == '#' ? ZRV_TYPE_ID_NONE : ZRV_TYPE_ID_DOUBLE;
    case '$':
        return ZRV_TYPE_ID_STRING;
    case '%':
        return ZRV_TYPE_ID_INTEGER;
    case '&':
        return ZRV_TYPE_ID_LONG;
    case '@':
        return ZRV_TYPE_ID_EXTENDED;
    default:
        return ZRV_TYPE_ID_NONE;
    }
}

zrv_status zrv_analyze_optional_expression(zrv_analyzer* analyzer, zrv_node_id id) {
    uint32_t ignored = 0;
    return id == ZRV_NODE_NONE ? ZRV_STATUS_OK : zrv_analyze_expression(analyzer, id, &ignored);
}

zrv_status zrv_analyze_expression(zrv_analyzer* analyzer, uint32_t id, uint32_t* out_type) {
    if (out_type == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out_type = ZRV_TYPE_ID_LONG;
    if (analyzer == nullptr || analyzer->nodes == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_ast_node* node = zrv_analyzer_node(analyzer, id);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_type_id type = ZRV_TYPE_ID_LONG;
    switch (node->kind) {
    case ZRV_AST_IDENTIFIER_EXPR:
        type = identifier_type(analyzer, node);
        break;
    case ZRV_AST_LITERAL_EXPR:
        type = literal_kind_type(node->as.literal_expr.token.kind);
        break;
    case ZRV_AST_UNARY_EXPR:
        ZRV_TRY(zrv_analyze_expression(analyzer, node->as.unary_expr.operand, &type));
        break;
    case ZRV_AST_BINARY_EXPR:
        ZRV_TRY(binary_type(analyzer, node, &type));
        break;
    case ZRV_AST_CALL_EXPR:
        ZRV_TRY(call_type(analyzer, node, &type));
        break;
    case ZRV_AST_MEMBER_EXPR:
        ZRV_TRY(member_type(analyzer, node, &type));
        break;
    default:
        ZRV_TRY(reserved_kind_type(analyzer, node, &type));
        break;
    }
    node->type_id = type;
    *out_type = type;
    return ZRV_STATUS_OK;
}
