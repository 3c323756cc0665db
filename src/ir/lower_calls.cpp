// Calls of the program's procedures, and call statements: program procedures first, then the
// built-in statements. Arguments follow each parameter's passing mode: BYREF (and arrays and
// records) pass an address, a temporary's when the argument is no variable; missing OPTIONAL
// arguments pass their default or 0.
#include <iterator>
#include <string_view>

#include "ir/lower_internal.h"
#include "semantic/analyzer.h"
#include "semantic/builtin_names.h"

namespace {

// Upper bound on a called procedure's declared parameters; it sizes the operand array in
// lower_user_call and is also the most names one ERASE statement accepts.
constexpr size_t kMaxCallArguments = 32;

// Callers use the result's proc_decl without a null check, so every lower_proc handled here must
// refer to a procedure declaration node.
const zrv_ast_node* proc_node(const zrv_lowering* ctx, const lower_proc* proc) { return lower_node(ctx, proc->node); }

// Records travel by address like BYREF parameters and arrays; read without reporting anything.
bool passes_address(const zrv_lowering* ctx, const zrv_ast_parameter& param) {
    // BYREF and array parameters pass an address at once; otherwise only a named type that the
    // type table resolves to a TYPE or UNION record does, and built-in or unresolved types pass by
    // value.
    if (param.passing == ZRV_AST_PASS_BYREF || param.is_array)
        return true;
    const zrv_ast_node* type = lower_node(ctx, param.type);
    if (type == nullptr || type->kind != ZRV_AST_TYPE_REF || type->as.type_ref->type_kind != ZRV_AST_TYPE_NAMED)
        return false;
    const zrv_type_record* record =
        zrv_type_table_get(ctx->types, zrv_type_table_find(ctx->types, type->as.type_ref->name, true));
    return record != nullptr && (record->type_kind == ZRV_TYPE_KIND_TYPE || record->type_kind == ZRV_TYPE_KIND_UNION);
}

// Whether a parameter holds a string, read without reporting anything (its procedure reports
// a faulty declaration when it is lowered).
bool param_is_string(const zrv_lowering* ctx, const zrv_ast_parameter& param) {
    const zrv_ast_node* type = lower_node(ctx, param.type);
    // With no written type the name's suffix decides, e.g. a parameter named "a$" holds a string;
    // an empty name holds none.
    if (type == nullptr || type->kind != ZRV_AST_TYPE_REF)
        return param.name.length != 0 && param.name.data[param.name.length - 1] == '$';
    // Named types are never strings here, whatever they resolve to.
    if (type->as.type_ref->type_kind != ZRV_AST_TYPE_BUILTIN)
        return false;
    uint32_t builtin = type->as.type_ref->builtin_id;
    return builtin == ZRV_AST_BUILTIN_STRING || builtin == ZRV_AST_BUILTIN_WSTRING || builtin == ZRV_AST_BUILTIN_ASCIIZ;
}

// IR type of a parameter's value: 7, 8 or 9 for a floating type written or given by the name's
// suffix, else 5. Read without reporting anything, like the two readers above.
uint32_t param_value_type(const zrv_lowering* ctx, const zrv_ast_parameter& param) {
    const zrv_ast_node* type = lower_node(ctx, param.type);
    // Suffix rules traced: "x!" gives F32, "x#" gives F64, "x@" gives F80, while "x@@" has '@' as
    // its second-to-last character and falls back to I32 like any other name.
    if (type == nullptr || type->kind != ZRV_AST_TYPE_REF) {
        char last = param.name.length != 0 ? param.name.data[param.name.length - 1] : 0;
        bool currency = param.name.length >= 2 && param.name.data[param.name.length - 2] == '@';
        return last == '!' ? ZRV_IR_TYPE_F32 : last == '#' ? ZRV_IR_TYPE_F64
               : last == '@' && !currency ? ZRV_IR_TYPE_F80 : ZRV_IR_TYPE_I32;
    }
    // Named types, records included, are valued as I32; records never use this value because they
    // pass an address.
    if (type->as.type_ref->type_kind != ZRV_AST_TYPE_BUILTIN)
        return ZRV_IR_TYPE_I32;
    switch (type->as.type_ref->builtin_id) {
    case ZRV_AST_BUILTIN_SINGLE:
        return ZRV_IR_TYPE_F32;
    case ZRV_AST_BUILTIN_DOUBLE:
        return ZRV_IR_TYPE_F64;
    case ZRV_AST_BUILTIN_EXTENDED:
        return ZRV_IR_TYPE_F80;
    default:
        return ZRV_IR_TYPE_I32;
    }
}

// Whether an argument names storage whose address can be taken: any member expression does; a
// plain name does when it is a variable that is not a constant; a call form does only when its
// callee names an array variable, so "arr(3)" and "arr()" count. Unknown names return false and
// are lowered as values into a temporary.
bool is_place_expression(const zrv_lowering* ctx, zrv_node_id arg) {
    const zrv_ast_node* node = lower_node(ctx, arg);
    if (node == nullptr)
        return false;
    if (node->kind == ZRV_AST_MEMBER_EXPR)
        return true;
    zrv_string_view name{};
    if (node->kind == ZRV_AST_IDENTIFIER_EXPR)
        name = node->as.identifier_expr.name;
    else if (node->kind == ZRV_AST_CALL_EXPR) {
        const zrv_ast_node* callee = lower_node(ctx, node->as.call_expr.callee);
        if (callee == nullptr || callee->kind != ZRV_AST_IDENTIFIER_EXPR)
            return false;
        const lower_var* var = lower_find_var(ctx, callee->as.identifier_expr.name);
        return var != nullptr && var->type.is_array;
    } else {
        return false;
    }
    const lower_var* var = lower_find_var(ctx, name);
    return var != nullptr && var->kind != LOWER_VAR_CONST;
}

// The address passed for a BYREF parameter whose value has the IR type `type`.
zrv_status address_argument(zrv_lowering* ctx, zrv_node_id arg, bool owns_strings, uint32_t type, uint32_t* out) {
    const zrv_ast_node* node = lower_node(ctx, arg);
    if (is_place_expression(ctx, arg)) {
        lower_place place{};
        // An array written with empty parentheses, e.g. "arr()", passes the whole array variable,
        // not an element.
        if (node->kind == ZRV_AST_CALL_EXPR && node->as.call_expr.args.count == 0) {
            const zrv_ast_node* callee = lower_node(ctx, node->as.call_expr.callee);
            ZRV_TRY(lower_place_of_var(ctx, lower_find_var(ctx, callee->as.identifier_expr.name), &place));
        } else {
            ZRV_TRY(lower_place_of(ctx, arg, &place));
        }
        // The callee reads and writes its own type at the address: a variable of another
        // numeric type would be misread.
        uint32_t held = lower_var_ir_type(ctx, &place.type);
        // Strings (held as pointers) and records are left out of the type check below.
        bool numbers = held != ZRV_IR_TYPE_PTR && !place.type.is_record;
        // Only mismatches involving a floating type are rejected: a LONG variable to a DOUBLE
        // BYREF parameter fails, while two integer IR types that differ are let through.
        if (numbers && (lower_ir_type_is_float(held) || lower_ir_type_is_float(type)) && held != type)
            return lower_error(ctx, arg, ZRV_SEM_ERR_UNSUPPORTED,
                               "this variable's type differs from the BYREF parameter's; pass a variable of the "
                               "parameter's type or use BYVAL");
        return lower_place_address(ctx, &place, out);
    }
    // Not a variable: the callee works on a temporary that holds the value.
    lower_value value{};
    ZRV_TRY(lower_expr(ctx, arg, &value));
    // Temporary size is 8 bytes for F64 and 12 for F80; every other type passes 0.
    uint32_t size = type == ZRV_IR_TYPE_F64 ? 8 : type == ZRV_IR_TYPE_F80 ? 12 : 0;
    uint32_t slot = 0;
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, &slot, zrv_sv("argument.temporary"), size));
    // owns_strings is false for declare_only procedures, so a string handed to an imported
    // procedure is neither copied nor freed after the call.
    if (value.is_string && owns_strings) {
        // The callee may replace the string; whatever the temporary holds after the call is freed.
        ZRV_TRY(lower_owned_string(ctx, value.id, &value.id));
        ctx->state->byref_string_slots.push_back(slot);
    }
    // Strings are stored as their pointer unchanged; numbers are converted first so the callee
    // reads its own type from the temporary.
    if (!value.is_string)
        ZRV_TRY(lower_convert(ctx, value.id, type, &value.id));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false,
                       {{value.id, value.is_string ? ZRV_IR_TYPE_PTR : type}, {slot, ZRV_IR_TYPE_PTR}}, nullptr));
    *out = slot;
    return ZRV_STATUS_OK;
}

zrv_status emit_call(zrv_lowering* ctx, const lower_proc* proc, const zrv_ir_operand* operands, size_t count,
                     bool want_result, lower_value* out) {
    // A procedure without a result emits a VOID call; a floating result keeps its type, and every
    // other result, strings included, is typed I32.
    uint32_t type = !proc->has_result                          ? ZRV_IR_TYPE_VOID
                    : lower_ir_type_is_float(proc->result_type) ? proc->result_type
                                                                : ZRV_IR_TYPE_I32;
    zrv_ir_instruction* call = zrv_ir_emit_instr(ctx->builder, ZRV_IR_OP_CALL, type, proc->has_result);
    if (call == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    call->symbol = proc->ir_name;
    uint32_t result = call->result;
    // Only calls that produce a value record its IR type.
    if (proc->has_result)
        lower_note_value_type(ctx, result, type);
    for (size_t i = 0; i < count; ++i)
        ZRV_TRY(zrv_ir_instruction_add_operand(call, operands[i].value, operands[i].type));
    (void)want_result;
    out->id = result;
    // out->id is set even for a VOID call; is_string follows the procedure's declared result.
    out->is_string = proc->returns_string;
    return ZRV_STATUS_OK;
}

// After a call: string temporaries passed by value are freed (the callee made its own copies),
// argument temporaries passed by reference are freed with whatever the callee left in them, and
// the string a procedure of the program returns is a fresh temporary of the caller.
zrv_status after_user_call(zrv_lowering* ctx, const lower_proc* proc, const zrv_ir_operand* operands, size_t count,
                           size_t byref_mark, const lower_value* out) {
    // Slots are popped from the top down to byref_mark, so only temporaries pushed while lowering
    // this call's arguments are freed; a nested call in an argument has already popped its own
    // down to its own mark.
    ZRV_TRY(lower_release_operands(ctx, operands, count));
    auto& slots = ctx->state->byref_string_slots;
    while (slots.size() > byref_mark) {
        uint32_t slot = slots.back(), value = 0;
        slots.pop_back();
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_LOAD, ZRV_IR_TYPE_PTR, true, {{slot, ZRV_IR_TYPE_PTR}}, &value));
        ZRV_TRY(lower_runtime_call(ctx, "__ziva32_str_free", {{value, ZRV_IR_TYPE_PTR}}, nullptr));
    }
    // Only a string returned by a procedure defined in the program is recorded as the caller's
    // fresh temporary; results of declare_only procedures are not.
    if (proc->returns_string && proc->has_result && !proc_node(ctx, proc)->as.proc_decl->declare_only)
        lower_note_fresh_string(ctx, out->id);
    return ZRV_STATUS_OK;
}

}  // namespace

// Resolves Name.Procedure or a longer chain by the last member name alone; the names before it are
// not checked. A chain rooted at a variable returns null so record member access is not taken for
// a call.
const lower_proc* lower_qualified_proc(const zrv_lowering* ctx, zrv_node_id callee) {
    const zrv_ast_node* node = lower_node(ctx, callee);
    if (node == nullptr || node->kind != ZRV_AST_MEMBER_EXPR)
        return nullptr;
    // Namespace.Procedure: the chain must start at a name that is no variable.
    const zrv_ast_node* root = lower_node(ctx, node->as.member_expr.object);
    while (root != nullptr && root->kind == ZRV_AST_MEMBER_EXPR)
        root = lower_node(ctx, root->as.member_expr.object);
    if (root == nullptr || root->kind != ZRV_AST_IDENTIFIER_EXPR || lower_find_var(ctx, root->as.identifier_expr.name))
        return nullptr;
    return lower_find_proc(ctx, node->as.member_expr.member);
}

// Overwrites the IR function's parameter type with the floating type only for by-value SINGLE,
// DOUBLE or EXTENDED parameters, leaving the others as they are, and stops at the shorter of the
// declared and IR parameter lists.
zrv_status lower_set_param_types(zrv_lowering* ctx, const zrv_ast_proc_decl& decl, zrv_ir_function* function) {
    for (size_t i = 0; i < decl.params.count && i < function->param_types.count; ++i) {
        const zrv_ast_parameter& param = *zrv_buffer_at<zrv_ast_parameter>(&decl.params, i);
        uint32_t type = param_value_type(ctx, param);
        if (lower_ir_type_is_float(type) && !passes_address(ctx, param)) {
            *zrv_buffer_at<uint32_t>(&function->param_types, i) = type;
            // Marks the module as using floating values once any such parameter is found.
            ctx->state->uses_floats = 1;
        }
    }
    return ZRV_STATUS_OK;
}

zrv_status lower_user_call(zrv_lowering* ctx, zrv_node_id node, const lower_proc* proc, const zrv_buffer* args,
                           lower_value* out) {
    const zrv_ast_proc_decl& decl = *proc_node(ctx, proc)->as.proc_decl;
    size_t given = args != nullptr ? args->count : 0;
    size_t params = decl.params.count;
    // A procedure declaring more than 32 parameters fails at every call with this message, even
    // when fewer arguments are given.
    if (given > params || params > kMaxCallArguments)
        return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "too many arguments for %.*s",
                           static_cast<int>(proc->name.length), proc->name.data);
    // params is at most 32 after the check above, so each index below stays within this array.
    zrv_ir_operand operands[kMaxCallArguments] = {};
    // Depth of the by-reference string stack before any argument is lowered; after_user_call frees
    // down to it.
    size_t byref_mark = ctx->state->byref_string_slots.size();
    for (size_t i = 0; i < params; ++i) {
        // Re-read each time: lowering an argument never moves the AST, but keep no reference across calls.
        const zrv_ast_parameter param = *zrv_buffer_at<zrv_ast_parameter>(&proc_node(ctx, proc)->as.proc_decl->params, i);
        // A position past the given arguments, or one given as ZRV_NODE_NONE, counts as missing.
        zrv_node_id arg = i < given ? *zrv_buffer_at<zrv_node_id>(args, i) : ZRV_NODE_NONE;
        // A missing argument is an error only when the parameter is neither OPTIONAL nor has a
        // default.
        if (arg == ZRV_NODE_NONE && !param.is_optional && param.default_value == ZRV_NODE_NONE)
            return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "missing argument '%.*s' for %.*s",
                               static_cast<int>(param.name.length), param.name.data,
                               static_cast<int>(proc->name.length), proc->name.data);
        uint32_t value = 0;
        uint32_t type = ZRV_IR_TYPE_I32;
        uint32_t value_type = param_value_type(ctx, param);
        // A default is used only for by-value parameters; a missing BYREF, array or record
        // argument takes the next branch and passes the constant 0 with no conversion.
        if (arg == ZRV_NODE_NONE && param.default_value != ZRV_NODE_NONE && !passes_address(ctx, param)) {
            lower_value lowered{};
            // The default expression is lowered afresh at each call site, so every call evaluates
            // it again.
            ZRV_TRY(lower_expr(ctx, param.default_value, &lowered));
            value = lowered.id;
            if (!lowered.is_string)
                ZRV_TRY(lower_convert(ctx, value, value_type, &value));
            type = lowered.is_string ? ZRV_IR_TYPE_I32 : value_type;
        } else if (arg == ZRV_NODE_NONE) {
            // The missing-argument 0 is converted to the parameter's value type when it passes by
            // value, e.g. 0.0 as F64 for a DOUBLE parameter.
            ZRV_TRY(lower_const(ctx, 0, &value));  // a missing OPTIONAL argument
            if (!passes_address(ctx, param)) {
                ZRV_TRY(lower_convert(ctx, value, value_type, &value));
                type = value_type;
            }
        } else if (passes_address(ctx, param)) {
            // Strings are owned and freed after the call only for procedures defined in the
            // program, not declare_only ones.
            ZRV_TRY(address_argument(ctx, arg, !decl.declare_only, value_type, &value));
            type = ZRV_IR_TYPE_PTR;
        } else {
            lower_value lowered{};
            ZRV_TRY(lower_expr(ctx, arg, &lowered));
            // A string may go to a numeric parameter as its address (pointers, handles of
            // imported procedures); a number is never taken for a string.
            if (!lowered.is_string && param_is_string(ctx, param))
                return lower_error(ctx, arg, ZRV_SEM_ERR_UNSUPPORTED, "argument '%.*s' of %.*s needs a string, not a number",
                                   static_cast<int>(param.name.length), param.name.data,
                                   static_cast<int>(proc->name.length), proc->name.data);
            value = lowered.id;
            // A string goes as a pointer; a number is converted to the parameter's type, e.g. the
            // integer 3 becomes an F64 for a DOUBLE parameter.
            type = lowered.is_string ? ZRV_IR_TYPE_PTR : value_type;
            if (!lowered.is_string)
                ZRV_TRY(lower_convert(ctx, value, value_type, &value));
        }
        operands[i] = zrv_ir_operand{value, type};
    }
    // The operand count is the declared parameter count, with missing arguments already filled in
    // above.
    ZRV_TRY(emit_call(ctx, proc, operands, params, true, out));
    return after_user_call(ctx, proc, operands, params, byref_mark, out);
}

// ---- call statements ----------------------------------------------------------------

namespace {

// No bounds check; each caller checks the count with need_args before reading an argument.
zrv_node_id arg_at(const zrv_buffer* args, size_t i) { return *zrv_buffer_at<zrv_node_id>(args, i); }

zrv_status need_args(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, size_t low, size_t high,
                     zrv_string_view name) {
    // Both bounds are inclusive, e.g. 1 and 2 accept one or two arguments.
    if (args->count >= low && args->count <= high)
        return ZRV_STATUS_OK;
    return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "wrong number of arguments for %.*s",
                       static_cast<int>(name.length), name.data);
}

// INCR var [, amount] and DECR var [, amount].
zrv_status lower_step_stmt(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, bool up, zrv_string_view name) {
    ZRV_TRY(need_args(ctx, node, args, 1, 2, name));
    lower_place place{};
    ZRV_TRY(lower_place_of(ctx, arg_at(args, 0), &place));
    uint32_t old = 0, amount = 0, result = 0, amount_type = 0;
    ZRV_TRY(lower_load_place(ctx, &place, &old));
    // With no amount the step is 1, so INCR x stores x + 1 and DECR x stores x - 1.
    if (args->count == 2)
        ZRV_TRY(lower_numeric(ctx, arg_at(args, 1), &amount, &amount_type));
    else
        ZRV_TRY(lower_const(ctx, 1, &amount));
    ZRV_TRY(lower_numeric_binary(ctx, node, up ? ZRV_TOK_PLUS : ZRV_TOK_MINUS, old, amount, &result));
    // The result goes back to the same place it was loaded from.
    return lower_store_place(ctx, &place, result);
}

// SWAP a, b exchanges the two words in place.
zrv_status lower_swap_stmt(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, zrv_string_view name) {
    ZRV_TRY(need_args(ctx, node, args, 2, 2, name));
    lower_place first{}, second{};
    ZRV_TRY(lower_place_of(ctx, arg_at(args, 0), &first));
    uint32_t first_address = 0;
    // The first operand's address is computed and kept in first.address before the second
    // operand's place is lowered, and its load and store below use that one address.
    ZRV_TRY(lower_place_address(ctx, &first, &first_address));
    first.address = first_address;
    ZRV_TRY(lower_place_of(ctx, arg_at(args, 1), &second));
    uint32_t a = 0, b = 0;
    // Both values are loaded before either store, so the two places exchange contents rather than
    // both ending up with the same value.
    ZRV_TRY(lower_load_place(ctx, &first, &a));
    ZRV_TRY(lower_load_place(ctx, &second, &b));
    ZRV_TRY(lower_store_place(ctx, &first, b));
    return lower_store_place(ctx, &second, a);
}

zrv_status lower_randomize(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, zrv_string_view name) {
    ZRV_TRY(need_args(ctx, node, args, 0, 1, name));
    uint32_t seed = 0, ignored = 0;
    // A given seed is used as a number; without one the TIMER operation supplies it.
    if (args->count == 1)
        ZRV_TRY(lower_number(ctx, arg_at(args, 0), &seed));
    else
        ZRV_TRY(lower_builtin_op(ctx, node, ZRV_IR_OP_TIMER, ZRV_IR_TYPE_I32, {}, &seed));
    // The seed goes to the runtime's random entry and its return value is dropped.
    return lower_runtime_call(ctx, "__ziva32_rnd_i32", {{seed, ZRV_IR_TYPE_I32}}, &ignored);
}

zrv_status lower_error_stmt(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, zrv_string_view name) {
    ZRV_TRY(need_args(ctx, node, args, 1, 1, name));
    uint32_t code = 0, ignored = 0;
    // The error code is lowered as a number and raised through the ERROR operation.
    ZRV_TRY(lower_number(ctx, arg_at(args, 0), &code));
    return lower_builtin_op(ctx, node, ZRV_IR_OP_ERROR, ZRV_IR_TYPE_I32, {{code, ZRV_IR_TYPE_I32}}, &ignored);
}

zrv_status lower_erase_stmt(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, zrv_string_view name) {
    ZRV_TRY(need_args(ctx, node, args, 1, kMaxCallArguments, name));
    for (size_t i = 0; i < args->count; ++i) {
        const zrv_ast_node* arg = lower_node(ctx, arg_at(args, i));
        // Both "arr" and "arr()" forms name the array; any arguments in the parentheses are
        // ignored.
        if (arg != nullptr && arg->kind == ZRV_AST_CALL_EXPR)
            arg = lower_node(ctx, arg->as.call_expr.callee);
        const lower_var* var = arg != nullptr && arg->kind == ZRV_AST_IDENTIFIER_EXPR
                                   ? lower_find_var(ctx, arg->as.identifier_expr.name)
                                   : nullptr;
        // Lowering stops at the first name that is not an array variable; ERASE code for the
        // arrays before it has already been emitted.
        if (var == nullptr || !var->type.is_array)
            return lower_error(ctx, arg_at(args, i), ZRV_SEM_ERR_UNSUPPORTED, "ERASE needs an array");
        ZRV_TRY(lower_erase_var(ctx, var));
    }
    return ZRV_STATUS_OK;
}

// LINE INPUT var: the whole line into a string variable.
zrv_status lower_line_input(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, zrv_string_view name) {
    ZRV_TRY(need_args(ctx, node, args, 0, 1, name));
    uint32_t address = 0, ignored = 0;
    if (args->count == 0) {
        ZRV_TRY(lower_const(ctx, 0, &address));  // the line is read and dropped
    } else {
        lower_place place{};
        ZRV_TRY(lower_place_of(ctx, arg_at(args, 0), &place));
        // A string array is rejected too, since the operation writes a single string variable.
        if (!place.type.is_string || place.type.is_array)
            return lower_error(ctx, arg_at(args, 0), ZRV_SEM_ERR_NOT_ASSIGNABLE, "LINE INPUT needs a string variable");
        ZRV_TRY(lower_place_address(ctx, &place, &address));
    }
    return lower_builtin_op(ctx, node, ZRV_IR_OP_LINE_INPUT, ZRV_IR_TYPE_PTR, {{address, ZRV_IR_TYPE_PTR}}, &ignored);
}

}  // namespace

zrv_status lower_call_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_node* node = lower_node(ctx, id);
    // Thread, network and GUI statement kinds go to their own lowerers before anything else is
    // checked.
    if (node->kind == ZRV_AST_THREAD_STMT)
        return lower_thread_stmt(ctx, id);
    if (node->kind == ZRV_AST_NET_STMT)
        return lower_net_stmt(ctx, id);
    if (node->kind == ZRV_AST_DIALOG_STMT || node->kind == ZRV_AST_CONTROL_STMT || node->kind == ZRV_AST_GRAPHIC_STMT)
        return lower_gui_stmt(ctx, id);
    if (node->kind != ZRV_AST_CALL_STMT) {
        // THREAD, DIALOG, CONTROL, GRAPHIC, TCP and UDP: named by the runtime entry they call.
        static const char* const kFamilies[] = {"THREAD", "DIALOG", "CONTROL", "GRAPHIC", "TCP/UDP"};
        // The node kind's distance from ZRV_AST_THREAD_STMT indexes the family table; a kind past
        // its end is reported under the word "such".
        uint32_t family_index = node->kind - ZRV_AST_THREAD_STMT;
        const char* family = family_index < std::size(kFamilies) ? kFamilies[family_index] : "such";
        const zrv_ast_node* entry = lower_node(ctx, node->as.call_stmt->callee);
        if (entry != nullptr && entry->kind == ZRV_AST_IDENTIFIER_EXPR)
            return lower_error(ctx, id, ZRV_SEM_ERR_NOT_AVAILABLE, "%s statement '%.*s' is not available yet", family,
                               static_cast<int>(entry->as.identifier_expr.name.length),
                               entry->as.identifier_expr.name.data);
        return lower_error(ctx, id, ZRV_SEM_ERR_NOT_AVAILABLE, "%s statements are not available yet", family);
    }
    const zrv_buffer* args = &node->as.call_stmt->args;
    lower_value ignored{};
    // A qualified call is tried first, then a plain name, so a program procedure is found before
    // any built-in word is considered.
    if (const lower_proc* proc = lower_qualified_proc(ctx, node->as.call_stmt->callee))
        return lower_user_call(ctx, id, proc, args, &ignored);
    const zrv_ast_node* callee = lower_node(ctx, node->as.call_stmt->callee);
    if (callee == nullptr || callee->kind != ZRV_AST_IDENTIFIER_EXPR)
        return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "this kind of call is not supported yet");
    zrv_string_view name = callee->as.identifier_expr.name;
    // A program procedure named like a built-in, e.g. a SUB called SWAP, is called instead of the
    // built-in statement.
    if (const lower_proc* proc = lower_find_proc(ctx, name))
        return lower_user_call(ctx, id, proc, args, &ignored);
    // The built-in words below are matched with any type suffix removed.
    zrv_string_view plain = lower_name_without_suffix(name);
    auto is = [&](const char* word) { return lower_names_equal(plain, zrv_sv(word)); };
    if (is("INCR") || is("DECR"))
        return lower_step_stmt(ctx, id, args, is("INCR"), name);
    if (is("SWAP"))
        return lower_swap_stmt(ctx, id, args, name);
    if (is("RANDOMIZE"))
        return lower_randomize(ctx, id, args, name);
    if (is("ERROR"))
        return lower_error_stmt(ctx, id, args, name);
    if (is("ON"))
        return lower_on_error_stmt(ctx, id, args);
    if (is("RESUME"))
        return lower_resume_stmt(ctx, id, args);
    if (is("ERRCLEAR"))
        return lower_builtin_op(ctx, id, ZRV_IR_OP_ERRCLEAR, ZRV_IR_TYPE_VOID, {}, nullptr);
    // This name is compared whole, suffix included, unlike the words matched with is().
    if (lower_names_equal(name, zrv_sv("__ziva32_line_input")))
        return lower_line_input(ctx, id, args, name);
    if (is("ERASE"))
        return lower_erase_stmt(ctx, id, args, name);
    // Each helper sets handled when it recognized the name; the first that does ends the search,
    // and the order is string, then file, then runtime statements.
    bool handled = false;
    ZRV_TRY(lower_string_stmt(ctx, id, name, args, &handled));
    if (handled)
        return ZRV_STATUS_OK;
    ZRV_TRY(lower_file_call_stmt(ctx, id, name, args, &handled));
    if (handled)
        return ZRV_STATUS_OK;
    ZRV_TRY(lower_runtime_stmt(ctx, id, name, args, &handled));
    if (handled)
        return ZRV_STATUS_OK;
    // Names known as built-ins or runtime entries but lowered by none of the helpers are reported
    // as not available; any other name is an unknown procedure.
    if (zrv_builtin_name_is_known(name) || zrv_builtin_name_is_runtime_entry(name))
        return lower_not_available(ctx, id, name);
    return lower_error(ctx, id, ZRV_SEM_ERR_UNKNOWN_PROCEDURE, "'%.*s' is not a procedure", static_cast<int>(name.length),
                       name.data);
}
