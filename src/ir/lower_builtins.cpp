// Built-in functions. One table gives, for each name, the opcode (whose runtime entry must exist),
// the kinds of its arguments in the entry's order and the kind of its result; a few need their
// own lowering (INSTR with a start, CHOOSE, the array bounds, addresses and sizes).
#include <string_view>

#include "ir/lower_internal.h"
#include "ir/opcode_entries.h"
#include "semantic/analyzer.h"
#include "semantic/builtin_names.h"

namespace {

// Chooses the lowering that lower_special dispatches to. BUILTIN_PLAIN and any value without its
// own case fall through to lower_plain.
enum builtin_special : uint8_t {
    BUILTIN_PLAIN = 0,
    BUILTIN_INSTR,
    BUILTIN_STRING,
    BUILTIN_CHOOSE,
    BUILTIN_LBOUND,
    BUILTIN_UBOUND,
    BUILTIN_VARPTR,
    BUILTIN_STRPTR,
    BUILTIN_CODEPTR,
    BUILTIN_SIZEOF,
    BUILTIN_RND,
    BUILTIN_ERR,
    BUILTIN_ERL,
    BUILTIN_FORMAT,
    BUILTIN_PARSE,
    BUILTIN_ARRAYATTR,
};

struct builtin_function {
    std::string_view name;   // without its "$"
    uint32_t opcode;
    std::string_view params;  // 'i' number, 's' string; upper case: optional (passed as 0 when missing)
    char result;              // 'i' or 's'
    // One of the builtin_special values.
    uint8_t special;
};

// Several names share one opcode, such as SPC and TAB with SPACE. Rows with empty params and a
// special lowering, such as LBOUND or SIZEOF, still take an argument. Their empty params only
// affect the no-parentheses check in lower_builtin_call. For CHOOSE, ERR and ERL the listed opcode
// is not used, because their lowerings emit their own operations.
constexpr builtin_function kBuiltins[] = {
    {"LEN", ZRV_IR_OP_STR_LEN, "s", 'i', BUILTIN_PLAIN},
    {"LEFT", ZRV_IR_OP_STR_LEFT, "si", 's', BUILTIN_PLAIN},
    {"RIGHT", ZRV_IR_OP_STR_RIGHT, "si", 's', BUILTIN_PLAIN},
    {"MID", ZRV_IR_OP_STR_MID, "siI", 's', BUILTIN_PLAIN},
    {"VAL", ZRV_IR_OP_STR_VAL, "s", 'i', BUILTIN_PLAIN},
    {"STR", ZRV_IR_OP_STR_STR, "i", 's', BUILTIN_PLAIN},
    {"CHR", ZRV_IR_OP_STR_CHR, "i", 's', BUILTIN_PLAIN},
    {"ASC", ZRV_IR_OP_STR_ASC, "s", 'i', BUILTIN_PLAIN},
    {"UCASE", ZRV_IR_OP_STR_UCASE, "s", 's', BUILTIN_PLAIN},
    {"LCASE", ZRV_IR_OP_STR_LCASE, "s", 's', BUILTIN_PLAIN},
    {"TRIM", ZRV_IR_OP_STR_TRIM, "s", 's', BUILTIN_PLAIN},
    {"LTRIM", ZRV_IR_OP_STR_LTRIM, "s", 's', BUILTIN_PLAIN},
    {"RTRIM", ZRV_IR_OP_STR_RTRIM, "s", 's', BUILTIN_PLAIN},
    {"INSTR", ZRV_IR_OP_STR_INSTR, "ss", 'i', BUILTIN_INSTR},
    {"HEX", ZRV_IR_OP_STR_HEX, "i", 's', BUILTIN_PLAIN},
    {"BIN", ZRV_IR_OP_STR_BIN, "i", 's', BUILTIN_PLAIN},
    {"OCT", ZRV_IR_OP_STR_OCT, "i", 's', BUILTIN_PLAIN},
    {"STRING", ZRV_IR_OP_STR_STRING, "ii", 's', BUILTIN_STRING},
    {"SPACE", ZRV_IR_OP_STR_SPACE, "i", 's', BUILTIN_PLAIN},
    {"SPC", ZRV_IR_OP_STR_SPACE, "i", 's', BUILTIN_PLAIN},
    {"TAB", ZRV_IR_OP_STR_SPACE, "i", 's', BUILTIN_PLAIN},
    {"FORMAT", ZRV_IR_OP_FORMAT, "is", 's', BUILTIN_FORMAT},
    {"TALLY", ZRV_IR_OP_STR_TALLY, "ss", 'i', BUILTIN_PLAIN},
    {"REPLACE", ZRV_IR_OP_STR_REPLACE, "sss", 's', BUILTIN_PLAIN},
    {"REVERSE", ZRV_IR_OP_STR_REVERSE, "s", 's', BUILTIN_PLAIN},
    {"FIELD", ZRV_IR_OP_STR_FIELD, "ssi", 's', BUILTIN_PLAIN},
    {"PARSE", ZRV_IR_OP_STR_PARSE_STR, "sis", 's', BUILTIN_PARSE},
    {"PARSECOUNT", ZRV_IR_OP_STR_PARSE_COUNT, "sS", 'i', BUILTIN_PLAIN},
    {"JOIN", ZRV_IR_OP_STR_JOIN, "sss", 's', BUILTIN_PLAIN},
    {"SPLITCOUNT", ZRV_IR_OP_STR_SPLIT, "ss", 'i', BUILTIN_PLAIN},
    {"REMOVE", ZRV_IR_OP_STR_REMOVE, "ss", 's', BUILTIN_PLAIN},
    {"REMAIN", ZRV_IR_OP_STR_REMAIN, "ss", 's', BUILTIN_PLAIN},
    {"VERIFY", ZRV_IR_OP_STR_VERIFY, "ss", 'i', BUILTIN_PLAIN},
    {"EXTRACT", ZRV_IR_OP_STR_EXTRACT, "ss", 's', BUILTIN_PLAIN},
    {"PEEK$", ZRV_IR_OP_STR_PEEKSTR, "ii", 's', BUILTIN_PLAIN},
    {"ABS", ZRV_IR_OP_ABS_I32, "i", 'i', BUILTIN_PLAIN},
    {"SGN", ZRV_IR_OP_SGN_I32, "i", 'i', BUILTIN_PLAIN},
    {"INT", ZRV_IR_OP_INT_I32, "i", 'i', BUILTIN_PLAIN},
    {"FIX", ZRV_IR_OP_FIX_I32, "i", 'i', BUILTIN_PLAIN},
    {"ROUND", ZRV_IR_OP_ROUND_I32, "i", 'i', BUILTIN_PLAIN},
    {"SQR", ZRV_IR_OP_SQR, "i", 'i', BUILTIN_PLAIN},
    {"SIN", ZRV_IR_OP_SIN, "i", 'i', BUILTIN_PLAIN},
    {"COS", ZRV_IR_OP_COS, "i", 'i', BUILTIN_PLAIN},
    {"TAN", ZRV_IR_OP_TAN, "i", 'i', BUILTIN_PLAIN},
    {"ATN", ZRV_IR_OP_ATN, "i", 'i', BUILTIN_PLAIN},
    {"EXP", ZRV_IR_OP_EXP, "i", 'i', BUILTIN_PLAIN},
    {"LOG", ZRV_IR_OP_LOG, "i", 'i', BUILTIN_PLAIN},
    {"RND", ZRV_IR_OP_RND, "", 'i', BUILTIN_RND},
    {"IIF", ZRV_IR_OP_IIF, "iii", 'i', BUILTIN_PLAIN},
    {"MAX", ZRV_IR_OP_MAX, "ii", 'i', BUILTIN_PLAIN},
    {"MIN", ZRV_IR_OP_MIN, "ii", 'i', BUILTIN_PLAIN},
    {"CHOOSE", ZRV_IR_OP_IIF, "i", 'i', BUILTIN_CHOOSE},
    {"COMMAND", ZRV_IR_OP_COMMAND, "", 's', BUILTIN_PLAIN},
    {"DATE", ZRV_IR_OP_DATE, "", 's', BUILTIN_PLAIN},
    {"TIME", ZRV_IR_OP_TIME, "", 's', BUILTIN_PLAIN},
    {"TIMER", ZRV_IR_OP_TIMER, "", 'i', BUILTIN_PLAIN},
    {"ENVIRON", ZRV_IR_OP_ENVIRON, "s", 's', BUILTIN_PLAIN},
    {"STDIN", ZRV_IR_OP_STDIN, "", 's', BUILTIN_PLAIN},
    {"CRC32", ZRV_IR_OP_CRC32, "sI", 'i', BUILTIN_PLAIN},
    {"HASH", ZRV_IR_OP_HASH, "sI", 's', BUILTIN_PLAIN},
    {"COMBIN", ZRV_IR_OP_CBC, "ii", 'i', BUILTIN_PLAIN},
    {"CBC", ZRV_IR_OP_CBC, "ii", 'i', BUILTIN_PLAIN},
    {"PERMUT", ZRV_IR_OP_PERMUT, "ii", 'i', BUILTIN_PLAIN},
    {"SHELL", ZRV_IR_OP_SHELL, "s", 'i', BUILTIN_PLAIN},
    {"ARRAYATTR", ZRV_IR_OP_ARRAYATTR, "", 'i', BUILTIN_ARRAYATTR},
    {"BIT", ZRV_IR_OP_BIT, "ii", 'i', BUILTIN_PLAIN},
    {"BITS", ZRV_IR_OP_BITS, "iii", 'i', BUILTIN_PLAIN},
    {"ROL", ZRV_IR_OP_ROL, "ii", 'i', BUILTIN_PLAIN},
    {"ROR", ZRV_IR_OP_ROR, "ii", 'i', BUILTIN_PLAIN},
    {"HI", ZRV_IR_OP_HIINT, "i", 'i', BUILTIN_PLAIN},
    {"HIINT", ZRV_IR_OP_HIINT, "i", 'i', BUILTIN_PLAIN},
    {"LO", ZRV_IR_OP_LOINT, "i", 'i', BUILTIN_PLAIN},
    {"LOINT", ZRV_IR_OP_LOINT, "i", 'i', BUILTIN_PLAIN},
    {"HIWRD", ZRV_IR_OP_HIWRD, "i", 'i', BUILTIN_PLAIN},
    {"LOWRD", ZRV_IR_OP_LOWRD, "i", 'i', BUILTIN_PLAIN},
    {"MAKWRD", ZRV_IR_OP_MAKLNG, "ii", 'i', BUILTIN_PLAIN},
    {"MAK", ZRV_IR_OP_MAKDWD, "ii", 'i', BUILTIN_PLAIN},
    {"MAKLNG", ZRV_IR_OP_MAKDWD, "ii", 'i', BUILTIN_PLAIN},
    {"MAKDWD", ZRV_IR_OP_MAKDWD, "ii", 'i', BUILTIN_PLAIN},
    {"LBOUND", ZRV_IR_OP_LBOUND, "", 'i', BUILTIN_LBOUND},
    {"UBOUND", ZRV_IR_OP_UBOUND, "", 'i', BUILTIN_UBOUND},
    {"VARPTR", ZRV_IR_OP_VARPTR, "", 'i', BUILTIN_VARPTR},
    {"STRPTR", ZRV_IR_OP_VARPTR, "", 'i', BUILTIN_STRPTR},
    {"CODEPTR", ZRV_IR_OP_CODEPTR, "", 'i', BUILTIN_CODEPTR},
    {"SIZEOF", ZRV_IR_OP_SIZEOF, "", 'i', BUILTIN_SIZEOF},
    {"PEEK", ZRV_IR_OP_PEEK, "i", 'i', BUILTIN_PLAIN},
    {"ERR", ZRV_IR_OP_LOAD, "", 'i', BUILTIN_ERR},
    {"ERL", ZRV_IR_OP_LOAD, "", 'i', BUILTIN_ERL},
};

const builtin_function* find_builtin(zrv_string_view name) {
    // The first pass compares the full spelled name only against rows that end in '$', so "PEEK$"
    // finds its own row. The second pass compares the plain form against every row, so "PEEK"
    // finds the numeric row. "LEFT$" has no '$' row and is found by its plain form. In each pass
    // the first matching row wins.
    zrv_string_view plain = lower_name_without_suffix(name);
    // A few names mean another function with a '$' (PEEK$ reads a string, PEEK a number).
    for (const builtin_function& row : kBuiltins)
        if (row.name.back() == '$' && lower_names_equal(name, zrv_sv(row.name.data(), row.name.size())))
            return &row;
    for (const builtin_function& row : kBuiltins)
        if (lower_names_equal(plain, zrv_sv(row.name.data(), row.name.size())))
            return &row;
    return nullptr;
}

// A null buffer, meaning no parentheses, counts as no arguments.
size_t arg_count(const zrv_buffer* args) { return args != nullptr ? args->count : 0; }
// There is no range check here; every caller checks the count first.
zrv_node_id arg_at(const zrv_buffer* args, size_t i) { return *zrv_buffer_at<zrv_node_id>(args, i); }

// Only lower-case kinds are required. For example, "siI" gives 2.
size_t required_count(std::string_view params) {
    size_t count = 0;
    for (char kind : params)
        count += (kind == 'i' || kind == 's') ? 1 : 0;
    return count;
}

zrv_status wrong_count(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name) {
    return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "wrong number of arguments for %.*s",
                       static_cast<int>(name.length), name.data);
}

// A missing optional argument becomes the constant 0, whatever its kind, so an absent string is
// passed as a 0 pointer.
zrv_status lower_argument(zrv_lowering* ctx, char kind, zrv_node_id arg, uint32_t* out) {
    if (arg == ZRV_NODE_NONE)
        return lower_const(ctx, 0, out);
    return kind == 's' || kind == 'S' ? lower_string(ctx, arg, out) : lower_number(ctx, arg, out);
}

// The operands, one per parameter, for an opcode of up to four parameters.
zrv_status plain_call(zrv_lowering* ctx, zrv_node_id node, const builtin_function& row, const uint32_t* values,
                      size_t count, lower_value* out) {
    // A string result is a pointer, and anything else is a 32-bit integer.
    uint32_t result_type = row.result == 's' ? ZRV_IR_TYPE_PTR : ZRV_IR_TYPE_I32;
    auto operand = [&](size_t i) {
        char kind = row.params[i];
        return zrv_ir_operand{values[i], kind == 's' || kind == 'S' ? ZRV_IR_TYPE_PTR : ZRV_IR_TYPE_I32};
    };
    out->is_string = row.result == 's';
    // Only 0 to 3 operands are emitted. Any other count returns an internal error.
    switch (count) {
    case 0:
        return lower_builtin_op(ctx, node, row.opcode, result_type, {}, &out->id);
    case 1:
        return lower_builtin_op(ctx, node, row.opcode, result_type, {operand(0)}, &out->id);
    case 2:
        return lower_builtin_op(ctx, node, row.opcode, result_type, {operand(0), operand(1)}, &out->id);
    case 3:
        return lower_builtin_op(ctx, node, row.opcode, result_type, {operand(0), operand(1), operand(2)}, &out->id);
    default:
        return ZRV_STATUS_INTERNAL_ERROR;
    }
}

zrv_status lower_plain(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const builtin_function& row,
                       const zrv_buffer* args, lower_value* out) {
    size_t count = arg_count(args);
    // Any count from the required number up to the full parameter list is accepted. MID ("siI")
    // takes 2 or 3 arguments.
    if (count < required_count(row.params) || count > row.params.size())
        return wrong_count(ctx, node, name);
    uint32_t values[4] = {};
    // Arguments are lowered left to right. Every parameter gets an operand, so the opcode always
    // receives its full operand list, with 0 for missing optional ones.
    for (size_t i = 0; i < row.params.size(); ++i)
        ZRV_TRY(lower_argument(ctx, row.params[i], i < count ? arg_at(args, i) : ZRV_NODE_NONE, &values[i]));
    return plain_call(ctx, node, row, values, row.params.size(), out);
}

// INSTR(text, find) or INSTR(start, text, find).
zrv_status lower_instr(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                       lower_value* out) {
    size_t count = arg_count(args);
    // The two-argument form maps directly onto the table's opcode.
    if (count == 2) {
        uint32_t text = 0, find = 0;
        ZRV_TRY(lower_string(ctx, arg_at(args, 0), &text));
        ZRV_TRY(lower_string(ctx, arg_at(args, 1), &find));
        return lower_builtin_op(ctx, node, ZRV_IR_OP_STR_INSTR, ZRV_IR_TYPE_I32,
                                {{text, ZRV_IR_TYPE_PTR}, {find, ZRV_IR_TYPE_PTR}}, &out->id);
    }
    if (count != 3)
        return wrong_count(ctx, node, name);
    uint32_t start = 0, text = 0, find = 0;
    // The arguments are lowered in source order (start, text, find). The runtime entry, however,
    // receives the start last.
    ZRV_TRY(lower_number(ctx, arg_at(args, 0), &start));
    ZRV_TRY(lower_string(ctx, arg_at(args, 1), &text));
    ZRV_TRY(lower_string(ctx, arg_at(args, 2), &find));
    return lower_runtime_call(ctx, "__ziva32_str_instr_start",
                              {{text, ZRV_IR_TYPE_PTR}, {find, ZRV_IR_TYPE_PTR}, {start, ZRV_IR_TYPE_I32}}, &out->id);
}

// STRING$(n, code) or STRING$(n, "x"): the character is the text's first one.
zrv_status lower_string_of(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                           lower_value* out) {
    if (arg_count(args) != 2)
        return wrong_count(ctx, node, name);
    uint32_t count = 0;
    lower_value code{};
    ZRV_TRY(lower_number(ctx, arg_at(args, 0), &count));
    // The second argument is lowered by its own kind, so it may be a number or a string.
    ZRV_TRY(lower_expr(ctx, arg_at(args, 1), &code));
    if (code.is_string)
        ZRV_TRY(lower_builtin_op(ctx, node, ZRV_IR_OP_STR_ASC, ZRV_IR_TYPE_I32, {{code.id, ZRV_IR_TYPE_PTR}}, &code.id));
    out->is_string = 1;
    return lower_builtin_op(ctx, node, ZRV_IR_OP_STR_STRING, ZRV_IR_TYPE_PTR,
                            {{count, ZRV_IR_TYPE_I32}, {code.id, ZRV_IR_TYPE_I32}}, &out->id);
}

// CHOOSE(i, e1, ..., ek) = iif(i = 1, e1, iif(i = 2, e2, ... 0)).
zrv_status lower_choose(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                        lower_value* out) {
    size_t count = arg_count(args);
    if (count < 2)
        return wrong_count(ctx, node, name);
    uint32_t selector = 0, result = 0;
    ZRV_TRY(lower_number(ctx, arg_at(args, 0), &selector));
    ZRV_TRY(lower_const(ctx, 0, &result));
    // The nesting is built from the last choice back to the first, so choice 1 ends up outermost.
    // For CHOOSE(i, 10, 20), the result starts as 0, becomes iif(i = 2, 20, 0) and then iif(i = 1,
    // 10, that). Every choice is lowered and evaluated whatever the selector is. The choices are
    // read only as numbers.
    for (size_t j = count - 1; j >= 1; --j) {
        uint32_t value = 0, position = 0, same = 0;
        ZRV_TRY(lower_number(ctx, arg_at(args, j), &value));
        ZRV_TRY(lower_const(ctx, static_cast<int64_t>(j), &position));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_EQ, ZRV_IR_TYPE_I1, true,
                           {{selector, ZRV_IR_TYPE_I32}, {position, ZRV_IR_TYPE_I32}}, &same));
        ZRV_TRY(lower_builtin_op(ctx, node, ZRV_IR_OP_IIF, ZRV_IR_TYPE_I32,
                                 {{same, ZRV_IR_TYPE_I32}, {value, ZRV_IR_TYPE_I32}, {result, ZRV_IR_TYPE_I32}}, &result));
    }
    out->id = result;
    return ZRV_STATUS_OK;
}

// The array variable a bound function names: a(), or a.
const lower_var* array_argument(zrv_lowering* ctx, zrv_node_id arg) {
    const zrv_ast_node* node = lower_node(ctx, arg);
    // a() parses as a call with no arguments, so its callee identifier is used instead.
    if (node != nullptr && node->kind == ZRV_AST_CALL_EXPR && node->as.call_expr.args.count == 0)
        node = lower_node(ctx, node->as.call_expr.callee);
    if (node == nullptr || node->kind != ZRV_AST_IDENTIFIER_EXPR)
        return nullptr;
    const lower_var* var = lower_find_var(ctx, node->as.identifier_expr.name);
    // A name that is not a variable, or that names a non-array variable, yields null.
    return var != nullptr && var->type.is_array ? var : nullptr;
}

zrv_status lower_bound(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args, bool upper,
                       lower_value* out) {
    if (arg_count(args) != 1)
        return wrong_count(ctx, node, name);
    const lower_var* array = array_argument(ctx, arg_at(args, 0));
    if (array == nullptr)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "%.*s needs an array", static_cast<int>(name.length),
                           name.data);
    return lower_array_bound(ctx, node, array, upper, &out->id);
}

// ARRAYATTR(a(), kind): the runtime reads the array's header (0 for an array without elements).
zrv_status lower_arrayattr(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                           lower_value* out) {
    if (arg_count(args) != 2)
        return wrong_count(ctx, node, name);
    const lower_var* array = array_argument(ctx, arg_at(args, 0));
    if (array == nullptr)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "ARRAYATTR needs an array");
    lower_place place{};
    uint32_t data = 0, kind = 0;
    ZRV_TRY(lower_place_of_var(ctx, array, &place));
    // Unlike LBOUND and UBOUND, there is no null test; the data pointer is handed to the runtime
    // as it stands. It is loaded before the kind argument is lowered.
    ZRV_TRY(lower_load_place(ctx, &place, &data));
    ZRV_TRY(lower_number(ctx, arg_at(args, 1), &kind));
    return lower_builtin_op(ctx, node, ZRV_IR_OP_ARRAYATTR, ZRV_IR_TYPE_I32,
                            {{data, ZRV_IR_TYPE_PTR}, {kind, ZRV_IR_TYPE_I32}}, &out->id);
}

zrv_status lower_address_of(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                            bool string_data, lower_value* out) {
    if (arg_count(args) != 1)
        return wrong_count(ctx, node, name);
    // STRPTR gives the string value itself, without a separate opcode.
    if (string_data) {
        // The string's own bytes: the pointer the variable holds, as a number.
        uint32_t text = 0;
        ZRV_TRY(lower_string(ctx, arg_at(args, 0), &text));
        out->id = text;
        return ZRV_STATUS_OK;
    }
    lower_place place{};
    // VARPTR needs an argument that lowers to a place. The result is that place's address,
    // converted to a 32-bit number by the VARPTR op.
    ZRV_TRY(lower_place_of(ctx, arg_at(args, 0), &place));
    uint32_t address = 0;
    ZRV_TRY(lower_place_address(ctx, &place, &address));
    return lower_emit(ctx, ZRV_IR_OP_VARPTR, ZRV_IR_TYPE_I32, true, {{address, ZRV_IR_TYPE_PTR}}, &out->id);
}

zrv_status lower_codeptr(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                         lower_value* out) {
    if (arg_count(args) != 1)
        return wrong_count(ctx, node, name);
    const zrv_ast_node* target = lower_node(ctx, arg_at(args, 0));
    // Only a bare identifier that names a known procedure is accepted. The emitted op carries the
    // procedure's IR name.
    const lower_proc* proc = target != nullptr && target->kind == ZRV_AST_IDENTIFIER_EXPR
                                 ? lower_find_proc(ctx, target->as.identifier_expr.name)
                                 : nullptr;
    if (proc == nullptr)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "CODEPTR needs the name of a procedure");
    return lower_emit(ctx, ZRV_IR_OP_CODEPTR, ZRV_IR_TYPE_PTR, true, {}, &out->id, proc->ir_name);
}

// SIZEOF(type or variable): the bytes it occupies.
zrv_status lower_sizeof(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                        lower_value* out) {
    if (arg_count(args) != 1)
        return wrong_count(ctx, node, name);
    const zrv_ast_node* target = lower_node(ctx, arg_at(args, 0));
    if (target == nullptr || target->kind != ZRV_AST_IDENTIFIER_EXPR)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "SIZEOF needs a type or variable name");
    zrv_string_view what = target->as.identifier_expr.name;
    uint32_t size = 0;
    // A variable of that name is preferred over a type of the same name. An array variable counts
    // as 4 bytes, the size of the pointer it holds, not of its elements.
    if (const lower_var* var = lower_find_var(ctx, what)) {
        size = var->type.is_array ? 4 : var->type.element_size;
    } else {
        const zrv_type_record* record = zrv_type_table_get(ctx->types, zrv_type_table_find(ctx->types, what, true));
        if (record == nullptr)
            return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "SIZEOF needs a type or variable name");
        size = record->size;
    }
    // The size is known at lowering time and goes into the op as an immediate.
    return lower_emit(ctx, ZRV_IR_OP_SIZEOF, ZRV_IR_TYPE_I32, true, {}, &out->id, {}, size);
}

zrv_status lower_special(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const builtin_function& row,
                         const zrv_buffer* args, lower_value* out) {
    switch (row.special) {
    case BUILTIN_INSTR:
        return lower_instr(ctx, node, name, args, out);
    case BUILTIN_STRING:
        return lower_string_of(ctx, node, name, args, out);
    case BUILTIN_CHOOSE:
        return lower_choose(ctx, node, name, args, out);
    case BUILTIN_LBOUND:
    case BUILTIN_UBOUND:
        return lower_bound(ctx, node, name, args, row.special == BUILTIN_UBOUND, out);
    case BUILTIN_VARPTR:
    case BUILTIN_STRPTR:
        return lower_address_of(ctx, node, name, args, row.special == BUILTIN_STRPTR, out);
    case BUILTIN_CODEPTR:
        return lower_codeptr(ctx, node, name, args, out);
    case BUILTIN_ARRAYATTR:
        return lower_arrayattr(ctx, node, name, args, out);
    case BUILTIN_SIZEOF:
        return lower_sizeof(ctx, node, name, args, out);
    case BUILTIN_RND: {
        if (arg_count(args) > 1)
            return wrong_count(ctx, node, name);
        // RND with no argument uses the opcode. With one argument, the seed goes to a runtime
        // entry instead.
        if (arg_count(args) == 0)
            return lower_builtin_op(ctx, node, ZRV_IR_OP_RND, ZRV_IR_TYPE_I32, {}, &out->id);
        // RND(seed): a seed of 0 or more restarts the sequence there; a negative one continues it.
        uint32_t seed = 0;
        ZRV_TRY(lower_number(ctx, arg_at(args, 0), &seed));
        return lower_runtime_call(ctx, "__ziva32_rnd_i32", {{seed, ZRV_IR_TYPE_I32}}, &out->id);
    }
    case BUILTIN_ERR:
    case BUILTIN_ERL:
        // ERR and ERL take no arguments. The LOAD opcode in their table rows is not emitted.
        if (arg_count(args) != 0)
            return wrong_count(ctx, node, name);
        // Each thread has its own ERR and ERL: the runtime gives the calling thread's.
        return lower_runtime_call(ctx, row.special == BUILTIN_ERR ? "__ziva32_err_get" : "__ziva32_erl_get", {},
                                  &out->id);
    case BUILTIN_FORMAT: {
        // FORMAT$(value, mask): the runtime takes the value first.
        if (arg_count(args) != 2)
            return wrong_count(ctx, node, name);
        uint32_t value = 0, mask = 0;
        ZRV_TRY(lower_number(ctx, arg_at(args, 0), &value));
        ZRV_TRY(lower_string(ctx, arg_at(args, 1), &mask));
        out->is_string = 1;
        return lower_builtin_op(ctx, node, ZRV_IR_OP_FORMAT, ZRV_IR_TYPE_PTR,
                                {{value, ZRV_IR_TYPE_I32}, {mask, ZRV_IR_TYPE_PTR}}, &out->id);
    }
    case BUILTIN_PARSE: {
        // PARSE$(text, n) by the comma-separated rules, or PARSE$(text, delimiters, n).
        size_t count = arg_count(args);
        if (count != 2 && count != 3)
            return wrong_count(ctx, node, name);
        // The operands are ordered text, then number, then delimiters, matching the row's "sis".
        // The two-argument form passes 0 as the delimiters.
        uint32_t values[3] = {};
        ZRV_TRY(lower_string(ctx, arg_at(args, 0), &values[0]));
        if (count == 3)
            ZRV_TRY(lower_string(ctx, arg_at(args, 1), &values[2]));
        else
            ZRV_TRY(lower_const(ctx, 0, &values[2]));
        // The number is always the last argument. For PARSE$(t, ",", 2) it is 2, and "," becomes
        // the delimiters. Lowering order is text, delimiters, number.
        ZRV_TRY(lower_number(ctx, arg_at(args, count - 1), &values[1]));
        return plain_call(ctx, node, row, values, 3, out);
    }
    default:
        return lower_plain(ctx, node, name, row, args, out);
    }
}

}  // namespace

zrv_status lower_builtin_call(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                              lower_value* out, bool* handled) {
    // File functions are tried first, then floating-point builtins, and only then the table. Each
    // earlier lowering that sets handled ends the search.
    ZRV_TRY(lower_file_function(ctx, node, name, args, out, handled));
    if (*handled)
        return ZRV_STATUS_OK;
    ZRV_TRY(lower_float_builtin(ctx, node, name, args, out, handled));
    if (*handled)
        return ZRV_STATUS_OK;
    const builtin_function* row = find_builtin(name);
    if (row == nullptr) {
        // A name not in the table and not a known builtin name returns without setting handled. A
        // name that is a known builtin but has no row here is marked handled and reported as not
        // available.
        if (!zrv_builtin_name_is_known(name))
            return ZRV_STATUS_OK;
        *handled = true;
        return lower_not_available(ctx, node, name);
    }
    // Without parentheses only the functions that take no arguments are meant.
    if (args == nullptr && required_count(row->params) != 0)
        return ZRV_STATUS_OK;
    if (args == nullptr && (row->special == BUILTIN_LBOUND || row->special == BUILTIN_UBOUND ||
                            row->special == BUILTIN_VARPTR || row->special == BUILTIN_STRPTR ||
                            row->special == BUILTIN_CODEPTR || row->special == BUILTIN_SIZEOF ||
                            row->special == BUILTIN_ARRAYATTR))
        return ZRV_STATUS_OK;
    *handled = true;
    // From here on every path is handled. Plain rows with no required arguments, such as DATE or
    // TIMER, reach lower_plain with a count of 0.
    return lower_special(ctx, node, name, *row, args, out);
}
