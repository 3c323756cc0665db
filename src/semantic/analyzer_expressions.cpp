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
    {"REPLACE", false}, {"REVERSE", false}, {"REMOVE", false}, {"REMAIN", false}, {"EXTRACT", false},
    {"JOIN", false},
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

struct numeric_function {
    const char* name;
    zrv_type_id type;
};

// Built-in functions whose result is a floating value or a conversion's type.
constexpr numeric_function kNumericFunctions[] = {
    {"SQR", ZRV_TYPE_ID_DOUBLE},  {"SIN", ZRV_TYPE_ID_DOUBLE},  {"COS", ZRV_TYPE_ID_DOUBLE},
    {"TAN", ZRV_TYPE_ID_DOUBLE},  {"ATN", ZRV_TYPE_ID_DOUBLE},  {"EXP", ZRV_TYPE_ID_DOUBLE},
    {"LOG", ZRV_TYPE_ID_DOUBLE},  {"VAL", ZRV_TYPE_ID_DOUBLE},  {"RND", ZRV_TYPE_ID_DOUBLE},
    {"CINT", ZRV_TYPE_ID_LONG},   {"CLNG", ZRV_TYPE_ID_LONG},   {"CSNG", ZRV_TYPE_ID_SINGLE},
    {"CDBL", ZRV_TYPE_ID_DOUBLE}, {"CEXT", ZRV_TYPE_ID_EXTENDED},
};

// Type of a name that no symbol declares: its suffix, a string built-in, or LONG.
zrv_type_id undeclared_name_type(zrv_string_view name, bool called) {
    if (is_string_function(name, called))
        return ZRV_TYPE_ID_STRING;
    for (const numeric_function& function : kNumericFunctions)
        if (called && zrv_symbol_name_matches(name, zrv_sv(function.name), true))
            return function.type;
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
    const zrv_ast_node* type = zrv_analyzer_node(analyzer, decl->as.var_decl->type);
    if (type == nullptr || type->kind != ZRV_AST_TYPE_REF || type->as.type_ref->type_kind != ZRV_AST_TYPE_ARRAY)
        return symbol_type(symbol);
    zrv_type_id id = zrv_analyzer_resolve_type(analyzer, type->as.type_ref->target, ZRV_TYPE_ID_LONG);
    return id == ZRV_TYPE_ID_NONE ? ZRV_TYPE_ID_LONG : id;
}

zrv_type_id identifier_type(zrv_analyzer* analyzer, const zrv_ast_node* node) {
    // FUNCTION = value assigns the result of the procedure being walked.
    zrv_string_view name = node->as.identifier_expr.name;
    if (analyzer->current_result_type != ZRV_TYPE_ID_NONE && zrv_string_view_iequals(name, zrv_sv("FUNCTION")))
        return analyzer->current_result_type;
    const zrv_symbol* symbol = zrv_analyzer_find_symbol(analyzer, node->as.identifier_expr.name);
    return symbol != nullptr ? symbol_type(symbol) : undeclared_name_type(node->as.identifier_expr.name, false);
}

// Type an operand was given by the walk over the children; an absent operand counts as LONG.
zrv_type_id operand_type(const zrv_analyzer* analyzer, zrv_node_id id) {
    const zrv_ast_node* operand = zrv_analyzer_node(analyzer, id);
    return operand != nullptr && operand->type_id != ZRV_AST_TYPE_ID_NONE ? operand->type_id : ZRV_TYPE_ID_LONG;
}

zrv_type_id binary_type(const zrv_analyzer* analyzer, const zrv_ast_binary_expr& binary) {
    zrv_type_id left = operand_type(analyzer, binary.left);
    zrv_type_id right = operand_type(analyzer, binary.right);
    if (binary.op == ZRV_TOK_AMPERSAND)
        return ZRV_TYPE_ID_STRING;  // '&' always joins strings
    if (is_comparison(binary.op))
        return ZRV_TYPE_ID_LONG;  // a truth value, whatever was compared
    zrv_type_id wider = left > right ? left : right;  // the wider of the fixed built-in ids
    if (wider == ZRV_TYPE_ID_STRING)
        return wider;
    switch (binary.op) {
    case ZRV_TOK_SLASH:
        // Floating division: a DOUBLE, or an EXTENDED when an operand is one.
        return wider == ZRV_TYPE_ID_EXTENDED ? ZRV_TYPE_ID_EXTENDED : ZRV_TYPE_ID_DOUBLE;
    case ZRV_TOK_BACKSLASH:
    case ZRV_TOK_KW_MOD:
    case ZRV_TOK_KW_AND:
    case ZRV_TOK_KW_OR:
    case ZRV_TOK_KW_XOR:
        return ZRV_TYPE_ID_LONG;  // whole numbers: floating operands are rounded first
    default:
        return wider;
    }
}

zrv_type_id call_type(zrv_analyzer* analyzer, const zrv_ast_call_expr& call) {
    const zrv_ast_node* callee = zrv_analyzer_node(analyzer, call.callee);
    if (callee == nullptr || callee->kind != ZRV_AST_IDENTIFIER_EXPR)
        return ZRV_TYPE_ID_LONG;
    zrv_string_view name = callee->as.identifier_expr.name;
    const zrv_symbol* symbol = zrv_analyzer_find_symbol(analyzer, name);
    if (symbol == nullptr)
        return undeclared_name_type(name, true);
    if (symbol->symbol_kind == ZRV_SYMBOL_PROCEDURE)
        return symbol->type_id;
    return element_type(analyzer, symbol);
}

// Enum.Member names a constant; a member of a TYPE or UNION value has the member's type.
zrv_type_id member_type(zrv_analyzer* analyzer, const zrv_ast_member_expr& member) {
    const zrv_ast_node* object = zrv_analyzer_node(analyzer, member.object);
    if (object != nullptr && object->kind == ZRV_AST_IDENTIFIER_EXPR) {
        const zrv_symbol* symbol =
            zrv_analyzer_find_qualified(analyzer, object->as.identifier_expr.name, member.member);
        if (symbol != nullptr)
            return symbol_type(symbol);
    }
    const zrv_type_member* field = zrv_type_record_find_member(
        zrv_type_table_get(analyzer->types, operand_type(analyzer, member.object)), member.member);
    return field != nullptr ? field->type_id : ZRV_TYPE_ID_LONG;
}

// The type of an expression whose children already have theirs.
zrv_type_id expression_type(zrv_analyzer* analyzer, const zrv_ast_node* node) {
    const auto& p = node->as;
    switch (node->kind) {
    case ZRV_AST_IDENTIFIER_EXPR:
        return identifier_type(analyzer, node);
    case ZRV_AST_LITERAL_EXPR:
        return literal_kind_type(p.literal_expr.token.kind);
    case ZRV_AST_UNARY_EXPR:
        return operand_type(analyzer, p.unary_expr.operand);
    case ZRV_AST_BINARY_EXPR:
        return binary_type(analyzer, p.binary_expr);
    case ZRV_AST_CALL_EXPR:
        return call_type(analyzer, p.call_expr);
    case ZRV_AST_MEMBER_EXPR:
        return member_type(analyzer, p.member_expr);
    case ZRV_AST_CAST_EXPR: {
        zrv_type_id cast = zrv_analyzer_resolve_type(analyzer, p.cast_expr.type, ZRV_TYPE_ID_NONE);
        return cast != ZRV_TYPE_ID_NONE ? cast : ZRV_TYPE_ID_LONG;
    }
    default:
        return ZRV_TYPE_ID_LONG;
    }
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
    // Operands, callee and arguments first: the kind's rule reads the types they were given.
    // Names and literals, most of the nodes, have none.
    if (node->kind != ZRV_AST_IDENTIFIER_EXPR && node->kind != ZRV_AST_LITERAL_EXPR)
        ZRV_TRY(zrv_analyze_children(analyzer, id));
    if (node->kind == ZRV_AST_CALL_EXPR)
        ZRV_TRY(zrv_analyzer_check_call(analyzer, id));
    zrv_type_id type = expression_type(analyzer, node);
    node->type_id = type;
    *out_type = type;
    return ZRV_STATUS_OK;
}
