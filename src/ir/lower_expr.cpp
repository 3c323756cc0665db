// Expressions. The analyser's type of each node decides between number and string behaviour:
// strings compare by contents, '+' joins two strings and '&' joins anything, turning numbers into
// text first. Comparisons give 1 or 0.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Constants defined through other constants nest at most this deep (a constant defined through
// itself would never end).
constexpr uint32_t kMaxConstantDepth = 64;

// Relies on the comparison opcodes running without a gap from ICMP_EQ to ICMP_GE. The string path
// uses this test to tell a comparison from a join.
bool is_comparison(uint32_t opcode) { return opcode >= ZRV_IR_OP_ICMP_EQ && opcode <= ZRV_IR_OP_ICMP_GE; }

// A decimal literal fits when it is at most 0x7FFFFFFF. A literal whose text starts with '&' may
// reach 0xFFFFFFFF. For example, 2147483648 goes to the real path, while &H80000000 stays a 32-bit
// word. Empty text counts as decimal.
bool fits_long(const zrv_ast_literal_token& token) {
    bool radix = token.text.length != 0 && token.text.data[0] == '&';
    return token.value.integer <= (radix ? 0xFFFFFFFFull : 0x7FFFFFFFull);
}

// Chooses the IR form by token kind. Only the string kinds set is_string, and that flag is what
// later makes operators pick string behaviour.
zrv_status lower_literal(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_literal_token& token, lower_value* out) {
    switch (token.kind) {
    case ZRV_TOK_INTEGER_LITERAL:
        // Beyond 32 bits a number keeps its exact value as an EXTENDED one; a radix literal of up
        // to 32 bits is a bit pattern (&HFFFFFFFF is -1).
        if (!fits_long(token))
            return lower_real_literal(ctx, id, token, out);
        // Casting through uint32_t wraps the value into int32_t, so 4294967295 is stored as -1.
        return lower_const(ctx, static_cast<int32_t>(static_cast<uint32_t>(token.value.integer)), &out->id);
    case ZRV_TOK_STRING_LITERAL:
    case ZRV_TOK_WSTRING_LITERAL:
        out->is_string = 1;
        return lower_string_const(ctx, token.value.string, &out->id);
    case ZRV_TOK_REAL_LITERAL:
        return lower_real_literal(ctx, id, token, out);
    default:
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "this literal is not supported yet");
    }
}

// A constant whose value analysis left uncomputed (floating values, '/' of integers) is its
// declaration's expression, computed where it is used.
zrv_status lower_constant_expression(zrv_lowering* ctx, zrv_node_id id, const zrv_symbol* symbol, lower_value* out) {
    // Fails with a diagnostic when the symbol has no CONST declaration, the declaration has no
    // value node, or kMaxConstantDepth levels are already open.
    const zrv_ast_node* decl = lower_node(ctx, symbol->decl_node);
    if (decl == nullptr || decl->kind != ZRV_AST_CONST_DECL || decl->as.const_decl->value == ZRV_NODE_NONE ||
        ctx->state->constant_depth >= kMaxConstantDepth)
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "the value of constant '%.*s' is not known",
                           static_cast<int>(symbol->name.length), symbol->name.data);
    // The depth is raised only around the recursive lowering. It is lowered again whatever the
    // status, so one failing constant does not count against the next one.
    ++ctx->state->constant_depth;
    zrv_status status = lower_expr(ctx, decl->as.const_decl->value, out);
    --ctx->state->constant_depth;
    return status;
}

// Integer payloads become constants and string payloads become string constants. Every other kind
// is recomputed from its declaration at each use.
zrv_status lower_constant_symbol(zrv_lowering* ctx, zrv_node_id id, const zrv_symbol* symbol, lower_value* out) {
    switch (symbol->value.value_kind) {
    case ZRV_TOK_INTEGER_LITERAL: {
        int64_t value = symbol->value.payload.integer;
        // A value beyond 32 bits keeps it exactly as an EXTENDED one, as a literal would.
        if (value < INT32_MIN || value > static_cast<int64_t>(UINT32_MAX)) {
            zrv_ast_literal_token wide{};
            wide.kind = ZRV_TOK_INTEGER_LITERAL;
            wide.value.integer = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
            ZRV_TRY(lower_real_literal(ctx, id, wide, out));
            return value < 0 ? lower_negate(ctx, out->id, &out->id) : ZRV_STATUS_OK;
        }
        return lower_const(ctx, static_cast<int32_t>(static_cast<uint32_t>(value)), &out->id);
    }
    case ZRV_TOK_STRING_LITERAL:
    case ZRV_TOK_WSTRING_LITERAL:
        out->is_string = 1;
        return lower_string_const(ctx, symbol->value.payload.string, &out->id);
    default:
        return lower_constant_expression(ctx, id, symbol, out);
    }
}

// Within a procedure that has a result, both FUNCTION and the procedure's own name refer to that
// result.
bool is_result_name(const zrv_lowering* ctx, zrv_string_view name) {
    const lower_proc* proc = ctx->state->proc;
    return proc != nullptr && proc->has_result &&
           (lower_names_equal(name, zrv_sv("FUNCTION")) || lower_names_equal(name, proc->name));
}

// The lookup order decides which meaning wins. A variable hides everything else, then come the
// result slot, named constants, a user procedure called without arguments, and built-ins. Last, a
// dotted name is read as a member place.
zrv_status lower_identifier(zrv_lowering* ctx, zrv_node_id id, zrv_string_view name, lower_value* out) {
    if (const lower_var* var = lower_find_var(ctx, name)) {
        // A CONST variable has no storage, so its value expression is lowered again each time it
        // is used.
        if (var->kind == LOWER_VAR_CONST)
            return lower_expr(ctx, var->value, out);
        lower_place place{};
        ZRV_TRY(lower_place_of_var(ctx, var, &place));
        if (var->type.is_record)
            return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "a whole TYPE variable cannot be used as a value");
        out->is_string = var->type.is_string;
        return lower_load_place(ctx, &place, &out->id);
    }
    // Without a result slot, the procedure's own name is not read as its result and continues to
    // the lookups below.
    if (is_result_name(ctx, name) && ctx->state->result_slot != 0) {
        out->is_string = ctx->state->proc->returns_string;
        return lower_emit(ctx, ZRV_IR_OP_LOAD, ctx->state->proc->result_type, true,
                          {{ctx->state->result_slot, ZRV_IR_TYPE_PTR}}, &out->id);
    }
    if (const zrv_symbol* constant = lower_find_constant(ctx, name))
        return lower_constant_symbol(ctx, id, constant, out);
    if (const lower_proc* proc = lower_find_proc(ctx, name))
        return lower_user_call(ctx, id, proc, nullptr, out);
    bool handled = false;
    ZRV_TRY(lower_builtin_call(ctx, id, name, nullptr, out, &handled));
    if (handled)
        return ZRV_STATUS_OK;
    // A name with a dot that matched nothing above is resolved as a member access, and its place
    // is loaded.
    if (std::memchr(name.data, '.', name.length) != nullptr) {
        lower_place place{};
        ZRV_TRY(lower_place_of(ctx, id, &place));
        out->is_string = place.type.is_string;
        return lower_load_place(ctx, &place, &out->id);
    }
    return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "'%.*s' names nothing that has a value",
                       static_cast<int>(name.length), name.data);
}

// The operand is always lowered as a number, together with its IR type. Minus negates it and NOT
// inverts it. Any other unary operator passes the operand through unchanged.
zrv_status lower_unary(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_unary_expr& unary, lower_value* out) {
    uint32_t operand = 0, type = 0;
    ZRV_TRY(lower_numeric(ctx, unary.operand, &operand, &type));
    if (unary.op == ZRV_TOK_MINUS)
        return lower_negate(ctx, operand, &out->id);
    // For a floating operand, NOT 0.0 gives 1 and NOT 2.5 gives 0, because the operand is compared
    // with zero.
    if (unary.op == ZRV_TOK_KW_NOT && lower_ir_type_is_float(type)) {
        // True for zero only, as a floating condition is true when it is not zero.
        uint32_t zero = 0;
        ZRV_TRY(lower_const(ctx, 0, &zero));
        return lower_numeric_compare(ctx, ZRV_IR_OP_ICMP_EQ, operand, zero, &out->id);
    }
    if (unary.op == ZRV_TOK_KW_NOT)
        return lower_emit(ctx, ZRV_IR_OP_LNOT, ZRV_IR_TYPE_I32, true, {{operand, ZRV_IR_TYPE_I32}}, &out->id);
    (void)id;
    out->id = operand;
    return ZRV_STATUS_OK;
}

// Both operands and the result are string pointers.
zrv_status concat(zrv_lowering* ctx, uint32_t left, uint32_t right, uint32_t* out) {
    return lower_emit(ctx, ZRV_IR_OP_STR_CONCAT, ZRV_IR_TYPE_PTR, true, {{left, ZRV_IR_TYPE_PTR}, {right, ZRV_IR_TYPE_PTR}},
                      out);
}

// Turns a number into text for '&'.
zrv_status as_text(zrv_lowering* ctx, zrv_node_id node, lower_value* value) {
    // A value that is already a string is left untouched. A number becomes its printed text and is
    // flagged as a string, so the join that follows treats it as text.
    if (value->is_string)
        return ZRV_STATUS_OK;
    value->is_string = 1;
    return lower_number_text(ctx, node, value->id, &value->id);
}

// Entered when either side is a string or the operator is '&'. '&' converts both sides to text.
// '+' and the comparisons require both sides to be strings, so "A" + 1 fails while "A" & 1 joins
// "A" to the printed 1.
zrv_status lower_string_binary(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_binary_expr& binary, lower_value left,
                               lower_value right, lower_value* out) {
    uint32_t opcode = lower_operator_opcode(binary.op);
    if (binary.op == ZRV_TOK_AMPERSAND) {
        ZRV_TRY(as_text(ctx, binary.left, &left));
        ZRV_TRY(as_text(ctx, binary.right, &right));
    } else if (binary.op != ZRV_TOK_PLUS && !is_comparison(opcode)) {
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "this operator does not apply to strings");
    } else if (!left.is_string || !right.is_string) {
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED,
                           "a string and a number cannot be combined with this operator; use STR$ or VAL");
    }
    // At this point a non-comparison can only be '&' or '+', and both of them join the two
    // strings.
    if (!is_comparison(opcode)) {
        out->is_string = 1;
        return concat(ctx, left.id, right.id, &out->id);
    }
    // STR_COMPARE yields an ordering word. That word is then compared with zero using the
    // operator's own opcode, so a < b becomes order < 0 and the result is an I1.
    uint32_t order = 0, zero = 0;
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STR_COMPARE, ZRV_IR_TYPE_I32, true,
                       {{left.id, ZRV_IR_TYPE_PTR}, {right.id, ZRV_IR_TYPE_PTR}}, &order));
    ZRV_TRY(lower_const(ctx, 0, &zero));
    return lower_emit(ctx, opcode, ZRV_IR_TYPE_I1, true, {{order, ZRV_IR_TYPE_I32}, {zero, ZRV_IR_TYPE_I32}}, &out->id);
}

// True only for a minus written directly before a literal. -1 qualifies; -N and the negation of
// any other expression do not.
bool is_negative_number(const zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_node* node = lower_node(ctx, id);
    if (node == nullptr || node->kind != ZRV_AST_UNARY_EXPR || node->as.unary_expr.op != ZRV_TOK_MINUS)
        return false;
    const zrv_ast_node* operand = lower_node(ctx, node->as.unary_expr.operand);
    return operand != nullptr && operand->kind == ZRV_AST_LITERAL_EXPR;
}

// Both sides are lowered before the string or number choice is made, left first, so their IR
// appears in source order.
zrv_status lower_binary(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_binary_expr& binary, lower_value* out) {
    lower_value left{}, right{};
    ZRV_TRY(lower_expr(ctx, binary.left, &left));
    ZRV_TRY(lower_expr(ctx, binary.right, &right));
    if (left.is_string || right.is_string || binary.op == ZRV_TOK_AMPERSAND)
        return lower_string_binary(ctx, id, binary, left, right, out);
    // A negative exponent written as a number makes a fraction: 2 ^ -1 is 0.5.
    if (binary.op == ZRV_TOK_CARET && is_negative_number(ctx, binary.right))
        ZRV_TRY(lower_convert(ctx, left.id, ZRV_IR_TYPE_F64, &left.id));
    return lower_numeric_binary(ctx, id, binary.op, left.id, right.id, &out->id);
}

// The order of lookups matters: qualified procedure, array variable indexing, user procedure,
// built-in, and then runtime entry. The first one that handles the name wins.
zrv_status lower_call(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_call_expr& call, lower_value* out) {
    if (const lower_proc* proc = lower_qualified_proc(ctx, call.callee))
        return lower_user_call(ctx, id, proc, &call.args, out);
    const zrv_ast_node* callee = lower_node(ctx, call.callee);
    if (callee == nullptr || callee->kind != ZRV_AST_IDENTIFIER_EXPR)
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "this kind of call is not supported yet");
    zrv_string_view name = callee->as.identifier_expr.name;
    const lower_var* var = lower_find_var(ctx, name);
    if (var != nullptr && var->type.is_array) {
        lower_place place{};
        // With no arguments, the whole array variable's place is loaded. With indices,
        // lower_place_of resolves the element from the whole call node.
        if (call.args.count == 0) {
            ZRV_TRY(lower_place_of_var(ctx, var, &place));
        } else {
            ZRV_TRY(lower_place_of(ctx, id, &place));
            if (place.type.is_record)
                return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "a whole TYPE element cannot be used as a value");
        }
        out->is_string = place.type.is_string;
        return lower_load_place(ctx, &place, &out->id);
    }
    if (const lower_proc* proc = lower_find_proc(ctx, name))
        return lower_user_call(ctx, id, proc, &call.args, out);
    bool handled = false;
    ZRV_TRY(lower_builtin_call(ctx, id, name, &call.args, out, &handled));
    if (handled)
        return ZRV_STATUS_OK;
    ZRV_TRY(lower_runtime_entry_call(ctx, id, name, &call.args, out, &handled));
    if (handled)
        return ZRV_STATUS_OK;
    return lower_error(ctx, id, ZRV_SEM_ERR_UNKNOWN_PROCEDURE, "'%.*s' is not a procedure, array or built-in function",
                       static_cast<int>(name.length), name.data);
}

// Enum.Member or Namespace.Name when the name before the dot is no variable.
const zrv_symbol* qualified_constant(const zrv_lowering* ctx, const zrv_ast_node* node) {
    // Applies only when the left part is a plain identifier that is not a variable. Color.Red
    // first looks up "Color.Red" and then falls back to "Red" alone.
    const zrv_ast_node* object = lower_node(ctx, node->as.member_expr.object);
    if (object == nullptr || object->kind != ZRV_AST_IDENTIFIER_EXPR ||
        lower_find_var(ctx, object->as.identifier_expr.name) != nullptr)
        return nullptr;
    zrv_string_view outer = object->as.identifier_expr.name;
    zrv_string_view member = node->as.member_expr.member;
    std::string qualified(outer.data, outer.length);
    qualified += '.';
    qualified.append(member.data, member.length);
    if (const zrv_symbol* symbol = lower_find_constant(ctx, zrv_sv(qualified.data(), qualified.size())))
        return symbol;
    return lower_find_constant(ctx, member);
}

}  // namespace

// out is reset first, so every value starts as a non-string. A missing node returns
// INVALID_ARGUMENT without a diagnostic.
zrv_status lower_expr(zrv_lowering* ctx, zrv_node_id id, lower_value* out) {
    *out = lower_value{};
    const zrv_ast_node* node = lower_node(ctx, id);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    switch (node->kind) {
    case ZRV_AST_IDENTIFIER_EXPR:
        return lower_identifier(ctx, id, node->as.identifier_expr.name, out);
    case ZRV_AST_LITERAL_EXPR:
        return lower_literal(ctx, id, node->as.literal_expr.token, out);
    case ZRV_AST_UNARY_EXPR:
        return lower_unary(ctx, id, node->as.unary_expr, out);
    case ZRV_AST_BINARY_EXPR:
        return lower_binary(ctx, id, node->as.binary_expr, out);
    case ZRV_AST_CALL_EXPR:
        return lower_call(ctx, id, node->as.call_expr, out);
    case ZRV_AST_MEMBER_EXPR: {
        // A qualified constant is tried before the member place, so Enum.Member never reaches
        // record field lookup.
        if (const zrv_symbol* constant = qualified_constant(ctx, node))
            return lower_constant_symbol(ctx, id, constant, out);
        lower_place place{};
        ZRV_TRY(lower_place_of(ctx, id, &place));
        if (place.type.is_record)
            return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "a whole TYPE member cannot be used as a value");
        out->is_string = place.type.is_string;
        return lower_load_place(ctx, &place, &out->id);
    }
    default:
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "this expression is not supported yet");
    }
}

// Lowers any expression and converts it to a 32-bit integer through lower_number_as.
zrv_status lower_number(zrv_lowering* ctx, zrv_node_id node, uint32_t* out) {
    return lower_number_as(ctx, node, ZRV_IR_TYPE_I32, out);
}

// A string value is returned as it is. A number is converted with lower_number_text.
zrv_status lower_string(zrv_lowering* ctx, zrv_node_id node, uint32_t* out) {
    lower_value value{};
    ZRV_TRY(lower_expr(ctx, node, &value));
    if (value.is_string) {
        *out = value.id;
        return ZRV_STATUS_OK;
    }
    // A number joined to text reads as STR$ writes it.
    return lower_number_text(ctx, node, value.id, out);
}
