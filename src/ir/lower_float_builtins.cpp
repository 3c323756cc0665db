// Built-in functions on floating values: the maths functions (always floating), ABS, SGN, INT
// and FIX of floating arguments, the conversions CINT, CLNG, CSNG, CDBL and CEXT, ROUND with
// decimal places, RND, VAL, STR$ and FORMAT$ of floating values. Integer arguments of ABS, SGN,
// INT, FIX and ROUND keep the integer forms of the general table.
#include <string_view>

#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

enum float_builtin_kind : uint8_t {
    FLOAT_MATH = 1,       // floating result from the runtime, whatever the argument
    FLOAT_SAME = 2,       // floating argument: floating result of its type; integers elsewhere
    FLOAT_SIGN = 3,       // floating argument: integer result
    FLOAT_CONVERT = 4,    // the argument converted to the row's type
    FLOAT_ROUND = 5,      // ROUND(x [, places])
    FLOAT_RND = 6,        // RND without arguments
    FLOAT_VAL = 7,        // VAL(text)
    FLOAT_STR = 8,        // STR$(x)
    FLOAT_FORMAT = 9,     // FORMAT$(x, mask)
    FLOAT_CHOICE = 10,    // MAX(a, b), MIN(a, b), IIF(condition, a, b)
};

struct float_builtin {
    std::string_view name;
    const char* entry;  // runtime entry; null for conversions
    uint8_t kind;
    uint32_t type;  // FLOAT_CONVERT: the IR type converted to; else the opcode of the integer form
};

constexpr float_builtin kFloatBuiltins[] = {
    {"SQR", "__ziva32_real_sqr", FLOAT_MATH, 0},     {"SIN", "__ziva32_real_sin", FLOAT_MATH, 0},
    {"COS", "__ziva32_real_cos", FLOAT_MATH, 0},     {"TAN", "__ziva32_real_tan", FLOAT_MATH, 0},
    {"ATN", "__ziva32_real_atn", FLOAT_MATH, 0},     {"EXP", "__ziva32_real_exp", FLOAT_MATH, 0},
    {"LOG", "__ziva32_real_log", FLOAT_MATH, 0},     {"ABS", "__ziva32_real_abs", FLOAT_SAME, ZRV_IR_OP_ABS_I32},
    {"INT", "__ziva32_real_int", FLOAT_SAME, ZRV_IR_OP_INT_I32},
    {"FIX", "__ziva32_real_fix", FLOAT_SAME, ZRV_IR_OP_FIX_I32},
    {"SGN", "__ziva32_real_sgn", FLOAT_SIGN, ZRV_IR_OP_SGN_I32},     {"CINT", nullptr, FLOAT_CONVERT, ZRV_IR_TYPE_I32},
    {"CLNG", nullptr, FLOAT_CONVERT, ZRV_IR_TYPE_I32}, {"CSNG", nullptr, FLOAT_CONVERT, ZRV_IR_TYPE_F32},
    {"CDBL", nullptr, FLOAT_CONVERT, ZRV_IR_TYPE_F64}, {"CEXT", nullptr, FLOAT_CONVERT, ZRV_IR_TYPE_F80},
    {"ROUND", "__ziva32_real_round", FLOAT_ROUND, ZRV_IR_OP_ROUND_I32}, {"RND", "__ziva32_real_rnd", FLOAT_RND, 0},
    {"VAL", "__ziva32_real_val", FLOAT_VAL, 0},      {"STR", nullptr, FLOAT_STR, 0},
    {"FORMAT", "__ziva32_real_format", FLOAT_FORMAT, 0},
    {"MAX", nullptr, FLOAT_CHOICE, ZRV_IR_OP_MAX},   {"MIN", nullptr, FLOAT_CHOICE, ZRV_IR_OP_MIN},
    {"IIF", nullptr, FLOAT_CHOICE, ZRV_IR_OP_IIF},
};

const float_builtin* find(zrv_string_view name) {
    zrv_string_view plain = lower_name_without_suffix(name);
    for (const float_builtin& row : kFloatBuiltins)
        if (lower_names_equal(plain, zrv_sv(row.name.data(), row.name.size())))
            return &row;
    return nullptr;
}

size_t count_of(const zrv_buffer* args) { return args != nullptr ? args->count : 0; }
zrv_node_id arg(const zrv_buffer* args, size_t i) { return *zrv_buffer_at<zrv_node_id>(args, i); }

zrv_status wrong_count(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name) {
    return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "wrong number of arguments for %.*s",
                       static_cast<int>(name.length), name.data);
}

// A maths result is a DOUBLE, or an EXTENDED for an EXTENDED argument.
uint32_t math_type(uint32_t argument) { return argument == ZRV_IR_TYPE_F80 ? ZRV_IR_TYPE_F80 : ZRV_IR_TYPE_F64; }

// ABS, SGN, INT, FIX and ROUND of an integer: the integer built-in.
zrv_status integer_form(zrv_lowering* ctx, zrv_node_id node, const float_builtin& row, uint32_t value, lower_value* out) {
    return lower_builtin_op(ctx, node, row.type, ZRV_IR_TYPE_I32, {{value, ZRV_IR_TYPE_I32}}, &out->id);
}

// One of two numbers of the type by a 1/0 condition, through a slot both paths store into.
zrv_status choose(zrv_lowering* ctx, uint32_t condition, uint32_t first, uint32_t second, uint32_t type,
                  uint32_t* out) {
    uint32_t slot = 0, chosen = 0, other = 0, merge = 0;
    ZRV_TRY(lower_convert(ctx, first, type, &first));
    ZRV_TRY(lower_convert(ctx, second, type, &second));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, &slot, zrv_sv("choice"), 12));
    ZRV_TRY(lower_new_block(ctx, "choice.first", &chosen));
    ZRV_TRY(lower_new_block(ctx, "choice.second", &other));
    ZRV_TRY(lower_new_block(ctx, "choice.merge", &merge));
    ZRV_TRY(lower_cond_br(ctx, condition, chosen, other));
    ZRV_TRY(lower_activate(ctx, chosen));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false, {{first, type}, {slot, ZRV_IR_TYPE_PTR}}, nullptr));
    ZRV_TRY(lower_br(ctx, merge));
    ZRV_TRY(lower_activate(ctx, other));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false, {{second, type}, {slot, ZRV_IR_TYPE_PTR}}, nullptr));
    ZRV_TRY(lower_br(ctx, merge));
    ZRV_TRY(lower_activate(ctx, merge));
    return lower_emit(ctx, ZRV_IR_OP_LOAD, type, true, {{slot, ZRV_IR_TYPE_PTR}}, out);
}

// MAX, MIN and IIF: with a floating value among the choices, the choice keeps it whole.
zrv_status lower_choice(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const float_builtin& row,
                        const zrv_buffer* args, lower_value* out) {
    bool iif = row.type == ZRV_IR_OP_IIF;
    if (count_of(args) != (iif ? 3u : 2u))
        return wrong_count(ctx, node, name);
    uint32_t condition = 0, first = 0, second = 0, first_type = 0, second_type = 0;
    if (iif)
        ZRV_TRY(lower_condition(ctx, arg(args, 0), &condition));
    ZRV_TRY(lower_numeric(ctx, arg(args, iif ? 1 : 0), &first, &first_type));
    ZRV_TRY(lower_numeric(ctx, arg(args, iif ? 2 : 1), &second, &second_type));
    if (!lower_ir_type_is_float(first_type) && !lower_ir_type_is_float(second_type)) {
        if (iif)
            return lower_builtin_op(ctx, node, row.type, ZRV_IR_TYPE_I32,
                                    {{condition, ZRV_IR_TYPE_I32}, {first, ZRV_IR_TYPE_I32}, {second, ZRV_IR_TYPE_I32}},
                                    &out->id);
        return lower_builtin_op(ctx, node, row.type, ZRV_IR_TYPE_I32,
                                {{first, ZRV_IR_TYPE_I32}, {second, ZRV_IR_TYPE_I32}}, &out->id);
    }
    uint32_t type = lower_wider_type(first_type, second_type);
    if (!iif)
        ZRV_TRY(lower_numeric_compare(ctx, row.type == ZRV_IR_OP_MAX ? ZRV_IR_OP_ICMP_GE : ZRV_IR_OP_ICMP_LE, first,
                                      second, &condition));
    return choose(ctx, condition, first, second, type, &out->id);
}

zrv_status lower_row(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const float_builtin& row,
                     const zrv_buffer* args, lower_value* out, bool* handled) {
    size_t count = count_of(args);
    uint32_t value = 0, type = 0;
    switch (row.kind) {
    case FLOAT_MATH:
    case FLOAT_SAME:
    case FLOAT_SIGN: {
        if (count != 1)
            return wrong_count(ctx, node, name);
        ZRV_TRY(lower_numeric(ctx, arg(args, 0), &value, &type));
        if (row.kind != FLOAT_MATH && !lower_ir_type_is_float(type))
            return integer_form(ctx, node, row, value, out);
        uint32_t result = 0;
        ZRV_TRY(lower_runtime_call(ctx, row.entry, {{value, type}}, &result));
        if (row.kind == FLOAT_SIGN) {
            out->id = result;
            return ZRV_STATUS_OK;
        }
        return lower_convert(ctx, result, row.kind == FLOAT_SAME ? type : math_type(type), &out->id);
    }
    case FLOAT_CONVERT:
        if (count != 1)
            return wrong_count(ctx, node, name);
        return lower_number_as(ctx, arg(args, 0), row.type, &out->id);
    case FLOAT_ROUND: {
        if (count != 1 && count != 2)
            return wrong_count(ctx, node, name);
        ZRV_TRY(lower_numeric(ctx, arg(args, 0), &value, &type));
        if (!lower_ir_type_is_float(type) && count == 1)
            return integer_form(ctx, node, row, value, out);
        uint32_t places = 0, result = 0;
        ZRV_TRY(count == 2 ? lower_number(ctx, arg(args, 1), &places) : lower_const(ctx, 0, &places));
        ZRV_TRY(lower_runtime_call(ctx, row.entry, {{value, type}, {places, ZRV_IR_TYPE_I32}}, &result));
        // Rounded at decimal places the value keeps its own floating type (an integer: DOUBLE).
        return lower_convert(ctx, result, lower_ir_type_is_float(type) ? type : ZRV_IR_TYPE_F64, &out->id);
    }
    case FLOAT_RND: {
        uint32_t result = 0;
        ZRV_TRY(lower_runtime_call(ctx, row.entry, {}, &result));
        return lower_convert(ctx, result, ZRV_IR_TYPE_F64, &out->id);
    }
    case FLOAT_VAL: {
        if (count != 1)
            return wrong_count(ctx, node, name);
        uint32_t text = 0, result = 0;
        ZRV_TRY(lower_string(ctx, arg(args, 0), &text));
        ZRV_TRY(lower_runtime_call(ctx, row.entry, {{text, ZRV_IR_TYPE_PTR}}, &result));
        return lower_convert(ctx, result, ZRV_IR_TYPE_F64, &out->id);
    }
    case FLOAT_STR:
        if (count != 1)
            return wrong_count(ctx, node, name);
        ZRV_TRY(lower_numeric(ctx, arg(args, 0), &value, &type));
        out->is_string = 1;
        return lower_number_text(ctx, node, value, &out->id);
    case FLOAT_FORMAT: {
        if (count != 2)
            return wrong_count(ctx, node, name);
        ZRV_TRY(lower_numeric(ctx, arg(args, 0), &value, &type));
        uint32_t mask = 0;
        ZRV_TRY(lower_string(ctx, arg(args, 1), &mask));
        out->is_string = 1;
        if (!lower_ir_type_is_float(type))
            return lower_builtin_op(ctx, node, ZRV_IR_OP_FORMAT, ZRV_IR_TYPE_PTR,
                                    {{value, ZRV_IR_TYPE_I32}, {mask, ZRV_IR_TYPE_PTR}}, &out->id);
        return lower_runtime_call(ctx, row.entry, {{value, type}, {mask, ZRV_IR_TYPE_PTR}}, &out->id);
    }
    case FLOAT_CHOICE:
        return lower_choice(ctx, node, name, row, args, out);
    default:
        *handled = false;
        return ZRV_STATUS_OK;
    }
}

}  // namespace

zrv_status lower_float_builtin(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                               lower_value* out, bool* handled) {
    *handled = false;
    const float_builtin* row = find(name);
    if (row == nullptr || lower_find_proc(ctx, name) != nullptr)
        return ZRV_STATUS_OK;
    // Without parentheses only RND is meant; RND(seed) restarts or continues the integer sequence.
    bool rnd = row->kind == FLOAT_RND;
    if (rnd ? count_of(args) != 0 : args == nullptr)
        return ZRV_STATUS_OK;
    *handled = true;
    return lower_row(ctx, node, name, *row, args, out, handled);
}
