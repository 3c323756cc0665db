// The string statements of the toolkit: PARSE splits a text into an array's elements or into
// variables, POKE$ writes a length-prefixed string to memory.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

zrv_node_id arg_at(const zrv_buffer* args, size_t i) { return *zrv_buffer_at<zrv_node_id>(args, i); }

// The array an argument names: a() or a.
const lower_var* array_target(zrv_lowering* ctx, zrv_node_id arg) {
    // An empty call such as a() is unwrapped to its callee, so a() and a both name the variable; a
    // call with arguments, like a(1), stays a call and yields null.
    const zrv_ast_node* node = lower_node(ctx, arg);
    if (node != nullptr && node->kind == ZRV_AST_CALL_EXPR && node->as.call_expr.args.count == 0)
        node = lower_node(ctx, node->as.call_expr.callee);
    if (node == nullptr || node->kind != ZRV_AST_IDENTIFIER_EXPR)
        return nullptr;
    // Only an array variable counts; a plain string variable as the last argument sends PARSE to
    // the variable form instead.
    const lower_var* var = lower_find_var(ctx, node->as.identifier_expr.name);
    return var != nullptr && var->type.is_array ? var : nullptr;
}

zrv_status wrong_count(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name) {
    return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "wrong number of arguments for %.*s",
                       static_cast<int>(name.length), name.data);
}

// PARSE text, array() or PARSE text, delimiters, array(): the fields go into the elements.
zrv_status parse_into_array(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, const lower_var* array) {
    // Numeric arrays and arrays of records are refused before any code is emitted.
    if (!array->type.is_string || array->type.is_record)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "PARSE needs an array of strings");
    uint32_t text = 0, delimiters = 0, data = 0, ignored = 0;
    ZRV_TRY(lower_string(ctx, arg_at(args, 0), &text));
    // With three arguments the middle one is the delimiter text; with two, a zero constant is
    // passed in its place.
    if (args->count == 3)
        ZRV_TRY(lower_string(ctx, arg_at(args, 1), &delimiters));
    else
        ZRV_TRY(lower_const(ctx, 0, &delimiters));
    lower_place place{};
    ZRV_TRY(lower_place_of_var(ctx, array, &place));
    // The array variable holds a pointer to its element data, and that loaded pointer, not the
    // variable's address, is handed to the operation.
    ZRV_TRY(lower_load_place(ctx, &place, &data));
    return lower_builtin_op(ctx, node, ZRV_IR_OP_STR_PARSE_STMT, ZRV_IR_TYPE_I32,
                            {{text, ZRV_IR_TYPE_PTR}, {delimiters, ZRV_IR_TYPE_PTR}, {data, ZRV_IR_TYPE_PTR}}, &ignored);
}

// PARSE text, a$ or PARSE text, delimiters, a$, b$, ...: field i goes into the i-th variable.
zrv_status parse_into_variables(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args) {
    // Two arguments mean text plus one target with no delimiters; any larger count puts delimiters
    // at index 1, so PARSE t, a$, b$ takes a$ as the delimiters. For PARSE t, d, a$, b$ the count
    // is 4 and the targets are indexes 2 and 3.
    size_t first_target = args->count == 2 ? 1 : 2;
    uint32_t text = 0, delimiters = 0;
    ZRV_TRY(lower_string(ctx, arg_at(args, 0), &text));
    if (first_target == 2)
        ZRV_TRY(lower_string(ctx, arg_at(args, 1), &delimiters));
    else
        ZRV_TRY(lower_const(ctx, 0, &delimiters));
    // The text and delimiters serve every target: they are freed after the last one.
    bool owns_text = lower_adopt_string(ctx, text), owns_delimiters = lower_adopt_string(ctx, delimiters);
    for (size_t i = first_target; i < args->count; ++i) {
        lower_place place{};
        ZRV_TRY(lower_place_of(ctx, arg_at(args, i), &place));
        // Each target must be a single string variable; arrays, records and numbers stop the
        // statement with an error.
        if (!place.type.is_string || place.type.is_array || place.type.is_record)
            return lower_error(ctx, arg_at(args, i), ZRV_SEM_ERR_NOT_ASSIGNABLE, "PARSE needs string variables");
        uint32_t position = 0, field = 0;
        // Field positions start at 1: with first_target 2, index 2 asks for field 1 and index 3
        // for field 2.
        ZRV_TRY(lower_const(ctx, static_cast<int64_t>(i - first_target + 1), &position));
        ZRV_TRY(lower_builtin_op(ctx, node, ZRV_IR_OP_STR_PARSE_STR, ZRV_IR_TYPE_PTR,
                                 {{text, ZRV_IR_TYPE_PTR}, {position, ZRV_IR_TYPE_I32}, {delimiters, ZRV_IR_TYPE_PTR}},
                                 &field));
        // The store takes field itself if it is an unclaimed temporary, otherwise a copy, then
        // frees the variable's old string.
        ZRV_TRY(lower_store_string(ctx, &place, field));
    }
    // Only values that were temporaries go back on the list, so the end of the statement frees
    // them once no target needs them.
    if (owns_text)
        lower_note_fresh_string(ctx, text);
    if (owns_delimiters)
        lower_note_fresh_string(ctx, delimiters);
    return ZRV_STATUS_OK;
}

zrv_status lower_parse_stmt(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args) {
    if (args->count < 2)
        return wrong_count(ctx, node, name);
    // The last argument decides the form: with an array there, PARSE allows at most text,
    // delimiters and the array.
    if (const lower_var* array = array_target(ctx, arg_at(args, args->count - 1))) {
        if (args->count > 3)
            return wrong_count(ctx, node, name);
        const lower_var copy = *array;
        return parse_into_array(ctx, node, args, &copy);
    }
    return parse_into_variables(ctx, node, args);
}

// POKE$ address, text.
zrv_status lower_pokestr(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args) {
    if (args->count != 2)
        return wrong_count(ctx, node, name);
    uint32_t address = 0, text = 0;
    // The address is lowered as a number and the text as a string, in that order.
    ZRV_TRY(lower_number(ctx, arg_at(args, 0), &address));
    ZRV_TRY(lower_string(ctx, arg_at(args, 1), &text));
    return lower_builtin_op(ctx, node, ZRV_IR_OP_POKESTR, ZRV_IR_TYPE_VOID,
                            {{address, ZRV_IR_TYPE_I32}, {text, ZRV_IR_TYPE_PTR}}, nullptr);
}

}  // namespace

// For any name other than PARSE or POKE$ this sets *handled to false and returns OK with nothing
// emitted.
zrv_status lower_string_stmt(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                             bool* handled) {
    *handled = true;
    if (lower_names_equal(name, zrv_sv("PARSE")))
        return lower_parse_stmt(ctx, node, name, args);
    if (lower_names_equal(name, zrv_sv("POKE$")))
        return lower_pokestr(ctx, node, name, args);
    *handled = false;
    return ZRV_STATUS_OK;
}
