// Constant evaluation: values of CONST and enumeration members. Integer arithmetic wraps around
// at 64 bits; anything that cannot be computed leaves the constant without a value.
#include <string>

#include "frontend/ast_walk.h"
#include "semantic/analyzer_internal.h"

namespace {

constexpr uint16_t kExtendedSignBit = 0x8000;

bool is_integer(const zrv_const_value& value) { return value.value_kind == ZRV_TOK_INTEGER_LITERAL; }

zrv_const_value integer_value(uint64_t bits) {
    zrv_const_value value{};
    value.value_kind = ZRV_TOK_INTEGER_LITERAL;
    value.payload.integer = static_cast<int64_t>(bits);
    return value;
}

zrv_status constant_value(const zrv_symbol* symbol, zrv_const_value* out) {
    if (symbol == nullptr)
        return ZRV_STATUS_NOT_FOUND;
    if (symbol->symbol_kind != ZRV_SYMBOL_CONSTANT)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = symbol->value;
    return ZRV_STATUS_OK;
}

// Enum.Member written as a member access.
zrv_status member_value(zrv_analyzer* analyzer, const zrv_ast_member_expr& member, zrv_const_value* out) {
    const zrv_ast_node* object = zrv_analyzer_node(analyzer, member.object);
    if (object == nullptr || object->kind != ZRV_AST_IDENTIFIER_EXPR)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return constant_value(zrv_analyzer_find_qualified(analyzer, object->as.identifier_expr.name, member.member), out);
}

zrv_status literal_value(const zrv_ast_literal_token& token, zrv_const_value* out) {
    out->value_kind = token.kind;
    switch (token.kind) {
    case ZRV_TOK_INTEGER_LITERAL:
        out->payload.integer = static_cast<int64_t>(token.value.integer);
        return ZRV_STATUS_OK;
    case ZRV_TOK_REAL_LITERAL:
        out->payload.real = token.value.real;
        return ZRV_STATUS_OK;
    case ZRV_TOK_STRING_LITERAL:
    case ZRV_TOK_WSTRING_LITERAL:
        out->payload.string = token.value.string;
        return ZRV_STATUS_OK;
    default:
        return ZRV_STATUS_INVALID_ARGUMENT;  // dates have no constant value
    }
}

// Values of an operator's operands, in the order of the walk over its children.
struct operand_values {
    zrv_const_value values[2];
    size_t count;
};

zrv_status evaluate_operands(zrv_analyzer* analyzer, zrv_node_id id, size_t expected, operand_values* out) {
    *out = operand_values{};
    ZRV_TRY(zrv_ast_for_each_child(zrv_analyzer_pool_of(analyzer, id), id, [&](zrv_node_id child, zrv_ast_child_role) {
        if (out->count == expected)
            return ZRV_STATUS_INVALID_ARGUMENT;
        return zrv_const_eval_expression(analyzer, child, &out->values[out->count++]);
    }));
    return out->count == expected ? ZRV_STATUS_OK : ZRV_STATUS_INVALID_ARGUMENT;
}

zrv_status unary_value(uint32_t op, const zrv_const_value& operand, zrv_const_value* out) {
    switch (op) {
    case ZRV_TOK_PLUS:
        *out = operand;
        return ZRV_STATUS_OK;
    case ZRV_TOK_MINUS:
        if (operand.value_kind == ZRV_TOK_REAL_LITERAL) {
            *out = operand;
            out->payload.real.sign_exponent ^= kExtendedSignBit;
            return ZRV_STATUS_OK;
        }
        // Negating a string or a missing value would produce a number out of nothing.
        if (!is_integer(operand))
            return ZRV_STATUS_INVALID_ARGUMENT;
        *out = integer_value(0 - static_cast<uint64_t>(operand.payload.integer));
        return ZRV_STATUS_OK;
    case ZRV_TOK_KW_NOT:
        if (!is_integer(operand))
            return ZRV_STATUS_INVALID_ARGUMENT;
        // Logical, as the compiled NOT: all ones for 0, else 0.
        *out = integer_value(operand.payload.integer == 0 ? ~uint64_t{0} : 0);
        return ZRV_STATUS_OK;
    default:
        return ZRV_STATUS_UNIMPLEMENTED;
    }
}

// Comparisons give 1 or 0, as compiled comparisons do, so folding never changes a result.
uint64_t truth(bool condition) { return condition ? 1 : 0; }

// Integer operators; false when the operator has no integer meaning or divides by zero.
bool integer_operation(uint32_t op, int64_t a, int64_t b, uint64_t* out) {
    uint64_t ua = static_cast<uint64_t>(a);
    uint64_t ub = static_cast<uint64_t>(b);
    switch (op) {
    case ZRV_TOK_PLUS: *out = ua + ub; return true;
    case ZRV_TOK_MINUS: *out = ua - ub; return true;
    case ZRV_TOK_STAR: *out = ua * ub; return true;
    case ZRV_TOK_SLASH:
        // Floating division: only an exact whole quotient is a constant integer; any other is
        // computed as the compiled code computes it.
        if (b == 0 || (b != -1 && a % b != 0))
            return false;
        *out = (b == -1) ? 0 - ua : static_cast<uint64_t>(a / b);
        return true;
    case ZRV_TOK_BACKSLASH:
        if (b == 0)
            return false;
        // INT64_MIN / -1 wraps to INT64_MIN like the other operators.
        *out = (b == -1) ? 0 - ua : static_cast<uint64_t>(a / b);
        return true;
    case ZRV_TOK_KW_MOD:
        if (b == 0)
            return false;
        *out = (b == -1) ? 0 : static_cast<uint64_t>(a % b);
        return true;
    case ZRV_TOK_KW_AND: *out = ua & ub; return true;
    case ZRV_TOK_KW_OR: *out = ua | ub; return true;
    case ZRV_TOK_KW_XOR: *out = ua ^ ub; return true;
    case ZRV_TOK_ASSIGN: *out = truth(a == b); return true;
    case ZRV_TOK_NE: *out = truth(a != b); return true;
    case ZRV_TOK_LT: *out = truth(a < b); return true;
    case ZRV_TOK_LE: *out = truth(a <= b); return true;
    case ZRV_TOK_GT: *out = truth(a > b); return true;
    case ZRV_TOK_GE: *out = truth(a >= b); return true;
    default: return false;
    }
}

// Joins two string constants of the same kind. Both contents are undecoded literal text, so
// their concatenation is undecoded text too; the joined copy is owned by the symbol table.
zrv_status concatenate(zrv_analyzer* analyzer, const zrv_const_value& left, const zrv_const_value& right,
                       zrv_const_value* out) {
    bool strings = left.value_kind == ZRV_TOK_STRING_LITERAL || left.value_kind == ZRV_TOK_WSTRING_LITERAL;
    if (!strings || left.value_kind != right.value_kind)
        return ZRV_STATUS_INVALID_ARGUMENT;
    std::string joined(left.payload.string.data ? left.payload.string.data : "", left.payload.string.length);
    joined.append(right.payload.string.data ? right.payload.string.data : "", right.payload.string.length);
    zrv_string_view owned{};
    ZRV_TRY(zrv_symbol_table_own_name(analyzer->symbols, zrv_sv(joined.data(), joined.size()), &owned));
    out->value_kind = left.value_kind;
    out->payload.string = owned;
    return ZRV_STATUS_OK;
}

zrv_status binary_value(zrv_analyzer* analyzer, uint32_t op, const zrv_const_value& left,
                        const zrv_const_value& right, zrv_const_value* out) {
    if (op == ZRV_TOK_AMPERSAND)
        return concatenate(analyzer, left, right, out);
    if (!is_integer(left) || !is_integer(right))
        return ZRV_STATUS_INVALID_ARGUMENT;
    uint64_t result = 0;
    if (!integer_operation(op, left.payload.integer, right.payload.integer, &result))
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = integer_value(result);
    return ZRV_STATUS_OK;
}

zrv_status evaluate(zrv_analyzer* analyzer, const zrv_ast_node* node, zrv_const_value* out) {
    operand_values operands{};
    switch (node->kind) {
    case ZRV_AST_IDENTIFIER_EXPR:
        return constant_value(zrv_analyzer_find_symbol(analyzer, node->as.identifier_expr.name), out);
    case ZRV_AST_MEMBER_EXPR:
        return member_value(analyzer, node->as.member_expr, out);
    case ZRV_AST_LITERAL_EXPR:
        return literal_value(node->as.literal_expr.token, out);
    case ZRV_AST_UNARY_EXPR:
        ZRV_TRY(evaluate_operands(analyzer, node->id, 1, &operands));
        return unary_value(node->as.unary_expr.op, operands.values[0], out);
    case ZRV_AST_BINARY_EXPR:
        ZRV_TRY(evaluate_operands(analyzer, node->id, 2, &operands));
        return binary_value(analyzer, node->as.binary_expr.op, operands.values[0], operands.values[1], out);
    default:
        return ZRV_STATUS_INVALID_ARGUMENT;
    }
}

}  // namespace

zrv_status zrv_const_eval_expression(zrv_analyzer* analyzer, uint32_t id, zrv_const_value* out_value) {
    if (out_value == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out_value = zrv_const_value{};
    if (analyzer == nullptr || analyzer->nodes == nullptr || analyzer->symbols == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, id);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_status status = evaluate(analyzer, node, out_value);
    if (status != ZRV_STATUS_OK)
        *out_value = zrv_const_value{};  // a failed evaluation leaves no partial value
    return status;
}
