// Numbers: 32-bit integers and SINGLE, DOUBLE and EXTENDED values. Lowering records the IR type
// of every value it makes, so that operators promote their operands (an integer meeting a
// floating value becomes one, the narrower floating type meets the wider), '/' always divides
// as floating values, and every store converts what it stores to the place's type. Floating
// constants live in read-only globals holding their exact bytes.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "frontend/extended.h"
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Rank of a floating IR type (0 for integers): the wider type of two wins.
uint32_t float_rank(uint32_t type) {
    switch (type) {
    case ZRV_IR_TYPE_F32:
        return 1;
    case ZRV_IR_TYPE_F64:
        return 2;
    case ZRV_IR_TYPE_F80:
        return 3;
    // Every non-floating type, integers included, ranks 0.
    default:
        return 0;
    }
}


// ASSIGN also stands for equality, so '=' between numbers lowers to ICMP_EQ.
bool is_comparison_token(uint32_t token) {
    return token == ZRV_TOK_ASSIGN || token == ZRV_TOK_NE || token == ZRV_TOK_LT || token == ZRV_TOK_LE ||
           token == ZRV_TOK_GT || token == ZRV_TOK_GE;
}

// Operators that work on whole numbers only: floating operands are rounded first.
bool integer_only(uint32_t token) {
    return token == ZRV_TOK_BACKSLASH || token == ZRV_TOK_KW_MOD || token == ZRV_TOK_KW_AND ||
           token == ZRV_TOK_KW_OR || token == ZRV_TOK_KW_XOR;
}

// Writes the low `size` bytes, least significant first, whatever the host's byte order: 0x1234
// with size 2 gives 34 12.
void little_endian(uint64_t value, uint32_t size, uint8_t* out) {
    for (uint32_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The literal's digits for the host's conversion: no suffix, 'D' exponents read as 'E'.
std::string decimal_text(zrv_string_view text) {
    // Copying stops at the first suffix character. For example, "1.5D3#" becomes "1.5E3".
    std::string digits;
    for (uint64_t i = 0; i < text.length; ++i) {
        char c = text.data[i];
        if (c == '!' || c == '#' || c == '@' || c == '%' || c == '&' || c == '?')
            break;
        digits += (c == 'd' || c == 'D') ? 'E' : c;
    }
    return digits;
}

// Floating type a real literal's suffix names; 0 for the currency suffix '@@'.
uint32_t literal_type(zrv_string_view text) {
    // The two-character currency suffix is checked before the single '@' that means EXTENDED: "2@"
    // is F80, "1.5!" F32, and "3.0" or "3.0#" F64.
    if (text.length >= 2 && text.data[text.length - 1] == '@' && text.data[text.length - 2] == '@')
        return 0;
    if (text.length == 0)
        return ZRV_IR_TYPE_F64;
    switch (text.data[text.length - 1]) {
    case '!':
        return ZRV_IR_TYPE_F32;
    case '@':
        return ZRV_IR_TYPE_F80;
    default:
        return ZRV_IR_TYPE_F64;
    }
}

// Stores the value as 10 bytes: the 8-byte mantissa, then the 2-byte sign and exponent, both least
// significant byte first.
zrv_status extended_constant(zrv_lowering* ctx, zrv_extended value, uint32_t* out) {
    uint8_t bytes[10];
    little_endian(value.mantissa, 8, bytes);
    little_endian(value.sign_exponent, 2, bytes + 8);
    return lower_real_bytes(ctx, ZRV_IR_TYPE_F80, bytes, 10, out);
}

// A SINGLE is narrowed from the double and stored as 4 bytes; any other type stores the double's 8
// bytes.
zrv_status host_constant(zrv_lowering* ctx, uint32_t type, double value, uint32_t* out) {
    uint8_t bytes[8];
    if (type == ZRV_IR_TYPE_F32) {
        float single = static_cast<float>(value);
        uint32_t bits = 0;
        std::memcpy(&bits, &single, 4);
        little_endian(bits, 4, bytes);
        return lower_real_bytes(ctx, type, bytes, 4, out);
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    little_endian(bits, 8, bytes);
    return lower_real_bytes(ctx, type, bytes, 8, out);
}

}  // namespace

// '/' and '\' share SDIV; `lower_numeric_binary` tells them apart by the operand type it chooses.
// 0 means the token has no numeric operator.
uint32_t lower_operator_opcode(uint32_t token) {
    switch (token) {
    case ZRV_TOK_PLUS:
        return ZRV_IR_OP_ADD;
    case ZRV_TOK_MINUS:
        return ZRV_IR_OP_SUB;
    case ZRV_TOK_STAR:
        return ZRV_IR_OP_MUL;
    case ZRV_TOK_SLASH:
    case ZRV_TOK_BACKSLASH:
        return ZRV_IR_OP_SDIV;
    case ZRV_TOK_CARET:
        return ZRV_IR_OP_POW;
    case ZRV_TOK_KW_MOD:
        return ZRV_IR_OP_SREM;
    case ZRV_TOK_KW_AND:
        return ZRV_IR_OP_AND;
    case ZRV_TOK_KW_OR:
        return ZRV_IR_OP_OR;
    case ZRV_TOK_KW_XOR:
        return ZRV_IR_OP_XOR;
    case ZRV_TOK_ASSIGN:
        return ZRV_IR_OP_ICMP_EQ;
    case ZRV_TOK_NE:
        return ZRV_IR_OP_ICMP_NE;
    case ZRV_TOK_LT:
        return ZRV_IR_OP_ICMP_LT;
    case ZRV_TOK_LE:
        return ZRV_IR_OP_ICMP_LE;
    case ZRV_TOK_GT:
        return ZRV_IR_OP_ICMP_GT;
    case ZRV_TOK_GE:
        return ZRV_IR_OP_ICMP_GE;
    default:
        return 0;
    }
}

// Values never noted, or noted with 0, read as I32.
uint32_t lower_value_type(const zrv_lowering* ctx, uint32_t value) {
    const std::vector<uint8_t>& types = ctx->state->value_types;
    return value < types.size() && types[value] != 0 ? uint32_t{types[value]} : uint32_t{ZRV_IR_TYPE_I32};
}

// The table grows by half again plus 64: noting value 100 in an empty table resizes it to 214
// entries. New entries are 0, which reads as I32.
void lower_note_value_type(zrv_lowering* ctx, uint32_t value, uint32_t type) {
    std::vector<uint8_t>& types = ctx->state->value_types;
    if (value >= types.size())
        types.resize(value + value / 2 + 64);
    types[value] = static_cast<uint8_t>(type);
}

bool lower_ir_type_is_float(uint32_t type) { return float_rank(type) != 0; }

// A tie goes to `a`, so two integer types give back `a`.
uint32_t lower_wider_type(uint32_t a, uint32_t b) { return float_rank(a) >= float_rank(b) ? a : b; }

// Strings and arrays are held as pointers. A type id with no record, and every kind but SINGLE,
// DOUBLE and EXTENDED, gives I32.
uint32_t lower_var_ir_type(const zrv_lowering* ctx, const lower_var_type* type) {
    if (type->is_string || type->is_array)
        return ZRV_IR_TYPE_PTR;
    const zrv_type_record* record = zrv_type_table_get(ctx->types, type->type_id);
    if (record == nullptr)
        return ZRV_IR_TYPE_I32;
    switch (record->type_kind) {
    case ZRV_TYPE_KIND_SINGLE:
        return ZRV_IR_TYPE_F32;
    case ZRV_TYPE_KIND_DOUBLE:
        return ZRV_IR_TYPE_F64;
    case ZRV_TYPE_KIND_EXTENDED:
        return ZRV_IR_TYPE_F80;
    default:
        return ZRV_IR_TYPE_I32;
    }
}

// Arrays take one 4-byte word. Scalars take at least 4 bytes, and wider ones are rounded up to a
// multiple of 4: an element size of 10 gives 12, and 2 gives 4.
uint32_t lower_var_storage_size(const lower_var_type* type) {
    if (type->is_array)
        return 4;
    return type->element_size > 4 ? (type->element_size + 3u) & ~3u : 4;
}

// The digit count `lower_number_text` passes to the runtime: 7 for SINGLE, 18 for EXTENDED, 16
// otherwise.
uint32_t lower_float_digits(uint32_t type) {
    if (type == ZRV_IR_TYPE_F32)
        return 7;
    return type == ZRV_IR_TYPE_F80 ? 18u : 16u;
}

// Returns the value unchanged when the types match or neither is floating. Any other conversion
// involves a floating type, so it marks the program as using floats. For example, I32 to F64 and
// F32 to F80 use SEXT, while F64 to F32 and F64 to I32 use TRUNC.
zrv_status lower_convert(zrv_lowering* ctx, uint32_t value, uint32_t to_type, uint32_t* out) {
    uint32_t from = lower_value_type(ctx, value);
    bool from_float = lower_ir_type_is_float(from), to_float = lower_ir_type_is_float(to_type);
    if (from == to_type || (!from_float && !to_float)) {
        *out = value;
        return ZRV_STATUS_OK;
    }
    ctx->state->uses_floats = 1;
    // Widening (an integer or a narrower floating value) is exact: sext; anything that may round
    // (to an integer or a narrower floating type) is trunc.
    bool widening = !to_float ? false : !from_float || float_rank(to_type) > float_rank(from);
    return lower_emit(ctx, widening ? ZRV_IR_OP_SEXT : ZRV_IR_OP_TRUNC, to_type, true, {{value, from}}, out);
}

// Lowers an expression that must be numeric. It reports the value's own floating type, or I32 for
// any non-floating value.
zrv_status lower_numeric(zrv_lowering* ctx, zrv_node_id node, uint32_t* out, uint32_t* type) {
    lower_value value{};
    ZRV_TRY(lower_expr(ctx, node, &value));
    if (value.is_string)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "a number is expected here, not a string");
    *out = value.id;
    uint32_t own = lower_value_type(ctx, value.id);
    *type = lower_ir_type_is_float(own) ? own : ZRV_IR_TYPE_I32;
    return ZRV_STATUS_OK;
}

zrv_status lower_number_as(zrv_lowering* ctx, zrv_node_id node, uint32_t type, uint32_t* out) {
    uint32_t value = 0, own = 0;
    ZRV_TRY(lower_numeric(ctx, node, &value, &own));
    return lower_convert(ctx, value, type, out);
}

// Constants are shared by type and exact bytes: the key is one type byte followed by the bytes. A
// new one becomes a read-only global named "@.real." plus the number of constants made so far.
// Every use emits a fresh load from that global.
zrv_status lower_real_bytes(zrv_lowering* ctx, uint32_t type, const uint8_t* bytes, uint32_t size, uint32_t* out) {
    zrv_lowering_state* state = ctx->state;
    state->uses_floats = 1;
    std::string key(1, static_cast<char>(type));
    key.append(reinterpret_cast<const char*>(bytes), size);
    zrv_string_view name{};
    auto found = state->real_constants.find(key);
    if (found != state->real_constants.end()) {
        name = found->second;
    } else {
        std::string text = "@.real." + std::to_string(state->real_constants.size());
        ZRV_TRY(zrv_ir_module_copy_text(ctx->builder->module, zrv_sv(text.data(), text.size()), &name));
        zrv_ir_global* global = nullptr;
        ZRV_TRY(zrv_ir_register_global(ctx->builder, name, size, &global));
        std::memcpy(global->bytes.data, bytes, size);
        global->section = 1;  // read-only
        global->is_public = 0;
        global->alignment = 4;
        state->real_constants.emplace(std::move(key), name);
    }
    return lower_emit(ctx, ZRV_IR_OP_LOAD, type, true, {}, out, name);
}

zrv_status lower_real_literal(zrv_lowering* ctx, zrv_node_id node, const zrv_ast_literal_token& token,
                              lower_value* out) {
    if (token.kind == ZRV_TOK_INTEGER_LITERAL) {
        // An integer literal equal to UINT64_MAX is reported as not fitting; any other integer
        // literal becomes an exact EXTENDED constant.
        if (token.value.integer == UINT64_MAX)
            return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "the number %.*s does not fit in 64 bits",
                               static_cast<int>(token.text.length), token.text.data);
        return extended_constant(ctx, zrv_extended_from_u64(token.value.integer), &out->id);
    }
    uint32_t type = literal_type(token.text);
    if (type == 0)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED,
                           "currency numbers (%.*s) are not supported; use a DOUBLE or EXTENDED number",
                           static_cast<int>(token.text.length), token.text.data);
    // For EXTENDED literals and literals starting with '&', the lexer's extended value is used; a
    // '!' or default-typed one is then converted down once.
    bool prefixed = token.text.length != 0 && token.text.data[0] == '&';
    if (type == ZRV_IR_TYPE_F80 || prefixed) {
        // The lexer's value is exact; a narrower type rounds it once.
        ZRV_TRY(extended_constant(ctx, token.value.real, &out->id));
        return type == ZRV_IR_TYPE_F80 ? ZRV_STATUS_OK : lower_convert(ctx, out->id, type, &out->id);
    }
    // Rounded straight from the decimal text to the literal's own width, never twice.
    std::string digits = decimal_text(token.text);
    // The text is rounded directly to SINGLE or DOUBLE; a SINGLE passes through the double
    // unchanged before being stored as 4 bytes.
    double value = type == ZRV_IR_TYPE_F32 ? static_cast<double>(std::strtof(digits.c_str(), nullptr))
                                           : std::strtod(digits.c_str(), nullptr);
    return host_constant(ctx, type, value, &out->id);
}

// Picks the operation's type, converts both operands to it and emits the operator. '/' is at least
// F64: 7/2 with integers divides as F64 and gives 3.5. '\', MOD, AND, OR and XOR always use I32,
// so floating operands are converted first. Other operators use the wider floating type when
// either side is floating, and I32 otherwise.
zrv_status lower_numeric_binary(zrv_lowering* ctx, zrv_node_id node, uint32_t token, uint32_t left, uint32_t right,
                                uint32_t* out) {
    uint32_t opcode = lower_operator_opcode(token);
    if (opcode == 0)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "this operator is not supported yet");
    uint32_t left_type = lower_value_type(ctx, left), right_type = lower_value_type(ctx, right);
    bool any_float = lower_ir_type_is_float(left_type) || lower_ir_type_is_float(right_type);
    uint32_t type = ZRV_IR_TYPE_I32;
    if (token == ZRV_TOK_SLASH)
        type = lower_wider_type(ZRV_IR_TYPE_F64, lower_wider_type(left_type, right_type));
    else if (any_float && !integer_only(token))
        type = lower_wider_type(left_type, right_type);
    if (type == ZRV_IR_TYPE_I32) {
        ZRV_TRY(lower_convert(ctx, left, ZRV_IR_TYPE_I32, &left));
        ZRV_TRY(lower_convert(ctx, right, ZRV_IR_TYPE_I32, &right));
    } else {
        ZRV_TRY(lower_convert(ctx, left, type, &left));
        ZRV_TRY(lower_convert(ctx, right, type, &right));
    }
    // A floating '^' calls the runtime power routine, and its result is converted to the
    // operation's type.
    if (token == ZRV_TOK_CARET && type != ZRV_IR_TYPE_I32) {
        uint32_t power = 0;
        ZRV_TRY(lower_runtime_call(ctx, "__ziva32_real_pow", {{left, type}, {right, type}}, &power));
        return lower_convert(ctx, power, type, out);
    }
    bool compare = is_comparison_token(token);
    // Comparisons yield I1 but compare in the promoted type.
    return lower_emit(ctx, opcode, compare ? ZRV_IR_TYPE_I1 : type, true, {{left, type}, {right, type}}, out);
}

// Compares in the wider floating type of the two operands, or in I32 when neither is floating, and
// always yields I1.
zrv_status lower_numeric_compare(zrv_lowering* ctx, uint32_t opcode, uint32_t left, uint32_t right, uint32_t* out) {
    uint32_t type = lower_wider_type(lower_value_type(ctx, left), lower_value_type(ctx, right));
    if (!lower_ir_type_is_float(type))
        type = ZRV_IR_TYPE_I32;
    ZRV_TRY(lower_convert(ctx, left, type, &left));
    ZRV_TRY(lower_convert(ctx, right, type, &right));
    return lower_emit(ctx, opcode, ZRV_IR_TYPE_I1, true, {{left, type}, {right, type}}, out);
}

// Negation is emitted as 0 minus the value, with the zero converted to the value's type.
zrv_status lower_negate(zrv_lowering* ctx, uint32_t value, uint32_t* out) {
    uint32_t type = lower_value_type(ctx, value);
    if (!lower_ir_type_is_float(type))
        type = ZRV_IR_TYPE_I32;
    uint32_t zero = 0;
    ZRV_TRY(lower_const(ctx, 0, &zero));
    ZRV_TRY(lower_convert(ctx, zero, type, &zero));
    return lower_emit(ctx, ZRV_IR_OP_SUB, type, true, {{zero, type}, {value, type}}, out);
}

// Integers are turned into text with the STR_STR operation. Floating values go through the runtime
// with their type's digit count, 7, 16 or 18.
zrv_status lower_number_text(zrv_lowering* ctx, zrv_node_id node, uint32_t value, uint32_t* out) {
    uint32_t type = lower_value_type(ctx, value);
    if (!lower_ir_type_is_float(type))
        return lower_builtin_op(ctx, node, ZRV_IR_OP_STR_STR, ZRV_IR_TYPE_PTR, {{value, ZRV_IR_TYPE_I32}}, out);
    uint32_t digits = 0;
    ZRV_TRY(lower_const(ctx, lower_float_digits(type), &digits));
    return lower_runtime_call(ctx, "__ziva32_real_str", {{value, type}, {digits, ZRV_IR_TYPE_I32}}, out);
}

// Integer conditions are used as they are; a floating one is compared not-equal with zero in its
// own type.
zrv_status lower_condition(zrv_lowering* ctx, zrv_node_id node, uint32_t* out) {
    uint32_t value = 0, type = 0;
    ZRV_TRY(lower_numeric(ctx, node, &value, &type));
    if (!lower_ir_type_is_float(type)) {
        *out = value;
        return ZRV_STATUS_OK;
    }
    // A floating value is true when it is not zero: 0.4 is true, although it rounds to 0.
    uint32_t zero = 0;
    ZRV_TRY(lower_const(ctx, 0, &zero));
    return lower_numeric_compare(ctx, ZRV_IR_OP_ICMP_NE, value, zero, out);
}
