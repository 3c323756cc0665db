// ARRAY SORT, SCAN, INSERT and DELETE (and the short forms SORT, SCAN, INSERT, DELETE), SHELL,
// ENVIRON name=value, POKE and the GLOBALMEM statements. An array statement names its array as a() (from the first
// element) or a(i) (from element i); the runtime reads the bounds and the element size from the
// array's header, so only the element kind is passed: numbers, strings (by their bytes, the
// array owning each string) or records (by their bytes).
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Passed as a constant operand of ARRAY_SORT. It is chosen from the array's type: strings, then
// records, otherwise numbers.
enum array_sort_kind : int64_t { SORT_NUMBERS = 0, SORT_STRINGS = 1, SORT_BYTES = 2 };

// GMEM_MOVEABLE | GMEM_ZEROINIT: what GLOBALMEM ALLOC asks for.
constexpr int64_t kMovableZeroed = 0x42;

// Does no bounds check. Every caller has already checked the argument count.
zrv_node_id arg_at(const zrv_buffer* args, size_t i) { return *zrv_buffer_at<zrv_node_id>(args, i); }

// Filled by lower_array_operand for every array statement.
struct array_operand {
    const lower_var* var;
    uint32_t data;   // the pointer to the first element
    uint32_t start;  // the index the statement starts at
};

// a, a() or a(i): the array, its data pointer and the start index (the lower bound by default).
zrv_status lower_array_operand(zrv_lowering* ctx, zrv_node_id node, zrv_node_id arg, array_operand* out) {
    const zrv_ast_node* written = lower_node(ctx, arg);
    zrv_node_id index = ZRV_NODE_NONE;
    const zrv_ast_node* name = written;
    // a(i) and a() arrive as a call expression whose callee is the name. A bare a arrives as the
    // identifier itself.
    if (written != nullptr && written->kind == ZRV_AST_CALL_EXPR) {
        if (written->as.call_expr.args.count > 1)
            return lower_error(ctx, arg, ZRV_SEM_ERR_UNSUPPORTED, "arrays with more than one dimension are not supported yet");
        // With no index, the lower bound is used as the start, through lower_array_bound with
        // false.
        if (written->as.call_expr.args.count == 1)
            index = arg_at(&written->as.call_expr.args, 0);
        name = lower_node(ctx, written->as.call_expr.callee);
    }
    // Only a plain identifier that resolves to a variable can be the array. Any other callee fails
    // below.
    const lower_var* var = name != nullptr && name->kind == ZRV_AST_IDENTIFIER_EXPR
                               ? lower_find_var(ctx, name->as.identifier_expr.name)
                               : nullptr;
    if (var == nullptr || !var->type.is_array)
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "an ARRAY statement needs an array, written a() or a(index)");
    // The runtime sorts, scans and inserts whole 32-bit numbers and strings.
    if (lower_type_is_float(ctx, var->type.type_id))
        return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED,
                           "ARRAY statements work on integer and string arrays, not on SINGLE, DOUBLE or EXTENDED ones");
    out->var = var;
    if (index != ZRV_NODE_NONE)
        ZRV_TRY(lower_number(ctx, index, &out->start));
    else
        ZRV_TRY(lower_array_bound(ctx, node, var, false, &out->start));
    // The pointer to the first element is the value held in the variable's place, so the place is
    // loaded rather than its address taken.
    lower_place place{};
    ZRV_TRY(lower_place_of_var(ctx, var, &place));
    return lower_load_place(ctx, &place, &out->data);
}

// DESCEND or ASCEND after the array: the words themselves, not values.
zrv_status lower_sort_order(zrv_lowering* ctx, zrv_node_id arg, bool* descending) {
    // The word is matched as an identifier name, not evaluated. Any other expression is an error.
    const zrv_ast_node* word = lower_node(ctx, arg);
    if (word != nullptr && word->kind == ZRV_AST_IDENTIFIER_EXPR) {
        if (lower_names_equal(word->as.identifier_expr.name, zrv_sv("DESCEND")))
            return *descending = true, ZRV_STATUS_OK;
        if (lower_names_equal(word->as.identifier_expr.name, zrv_sv("ASCEND")))
            return *descending = false, ZRV_STATUS_OK;
    }
    return lower_error(ctx, arg, ZRV_SEM_ERR_UNSUPPORTED, "ARRAY SORT takes ASCEND or DESCEND after the array");
}

// `given` counts the arguments without the call's to_args. The order word is checked before the
// array, so a bad word is reported first.
zrv_status lower_array_sort(zrv_lowering* ctx, zrv_node_id node, const zrv_ast_call_stmt& call, size_t given) {
    if (given < 1 || given > 2)
        return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "ARRAY SORT takes an array and an order");
    bool descending = false;
    // Without an order word, the sort is ascending.
    if (given == 2)
        ZRV_TRY(lower_sort_order(ctx, arg_at(&call.args, 1), &descending));
    array_operand array{};
    ZRV_TRY(lower_array_operand(ctx, node, arg_at(&call.args, 0), &array));
    int64_t kind = array.var->type.is_string ? SORT_STRINGS : array.var->type.is_record ? SORT_BYTES : SORT_NUMBERS;
    uint32_t kind_value = 0, order = 0;
    ZRV_TRY(lower_const(ctx, kind, &kind_value));
    ZRV_TRY(lower_const(ctx, descending ? 1 : 0, &order));
    lower_value result{};
    // The operands are the data pointer, sort kind, start index and order flag (1 for descending).
    // The i32 result goes to lower_store_to_targets.
    ZRV_TRY(lower_builtin_op(ctx, node, ZRV_IR_OP_ARRAY_SORT, ZRV_IR_TYPE_I32,
                             {{array.data, ZRV_IR_TYPE_PTR},
                              {kind_value, ZRV_IR_TYPE_I32},
                              {array.start, ZRV_IR_TYPE_I32},
                              {order, ZRV_IR_TYPE_I32}},
                             &result.id));
    return lower_store_to_targets(ctx, node, call, result);
}

// SCAN and INSERT: the array and one value, a string for a string array.
zrv_status lower_array_with_value(zrv_lowering* ctx, zrv_node_id node, const zrv_ast_call_stmt& call, size_t given,
                                  bool scan) {
    if (given != 2)
        return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, scan ? "ARRAY SCAN takes an array and a value"
                                                                       : "ARRAY INSERT takes an array and a value");
    array_operand array{};
    ZRV_TRY(lower_array_operand(ctx, node, arg_at(&call.args, 0), &array));
    lower_value result{};
    uint32_t value = 0;
    // String arrays go through runtime entries, with the value lowered as a string pointer. Other
    // arrays use the SCAN or INSERT opcode, with the value as an i32.
    if (array.var->type.is_string) {
        ZRV_TRY(lower_string(ctx, arg_at(&call.args, 1), &value));
        ZRV_TRY(lower_runtime_call(ctx, scan ? "__ziva32_array_scan_str" : "__ziva32_array_insert_str",
                                   {{array.data, ZRV_IR_TYPE_PTR}, {array.start, ZRV_IR_TYPE_I32}, {value, ZRV_IR_TYPE_PTR}},
                                   &result.id));
    } else {
        ZRV_TRY(lower_number(ctx, arg_at(&call.args, 1), &value));
        ZRV_TRY(lower_builtin_op(ctx, node, scan ? ZRV_IR_OP_ARRAY_SCAN : ZRV_IR_OP_ARRAY_INSERT, ZRV_IR_TYPE_I32,
                                 {{array.data, ZRV_IR_TYPE_PTR}, {array.start, ZRV_IR_TYPE_I32}, {value, ZRV_IR_TYPE_I32}},
                                 &result.id));
    }
    return lower_store_to_targets(ctx, node, call, result);
}

zrv_status lower_array_delete(zrv_lowering* ctx, zrv_node_id node, const zrv_ast_call_stmt& call, size_t given) {
    if (given != 1)
        return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "ARRAY DELETE takes only the array");
    array_operand array{};
    ZRV_TRY(lower_array_operand(ctx, node, arg_at(&call.args, 0), &array));
    lower_value result{};
    // DELETE takes no value. String arrays call the runtime entry, and every other array uses the
    // ARRAY_DELETE opcode.
    if (array.var->type.is_string)
        ZRV_TRY(lower_runtime_call(ctx, "__ziva32_array_delete_str",
                                   {{array.data, ZRV_IR_TYPE_PTR}, {array.start, ZRV_IR_TYPE_I32}}, &result.id));
    else
        ZRV_TRY(lower_builtin_op(ctx, node, ZRV_IR_OP_ARRAY_DELETE, ZRV_IR_TYPE_I32,
                                 {{array.data, ZRV_IR_TYPE_PTR}, {array.start, ZRV_IR_TYPE_I32}}, &result.id));
    return lower_store_to_targets(ctx, node, call, result);
}

// SHELL command and ENVIRON "name=value": one string argument; the result is not kept.
zrv_status lower_text_command(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, const char* entry,
                              uint32_t opcode) {
    // This check uses the full argument count from args, not `given`.
    if (args->count != 1)
        return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "this statement takes one text");
    uint32_t text = 0, ignored = 0;
    ZRV_TRY(lower_string(ctx, arg_at(args, 0), &text));
    // A nonzero opcode is emitted as a builtin op. With 0, as for ENVIRON, the runtime entry is
    // called by name. Either way the i32 result is discarded.
    if (opcode != 0)
        return lower_builtin_op(ctx, node, opcode, ZRV_IR_TYPE_I32, {{text, ZRV_IR_TYPE_PTR}}, &ignored);
    return lower_runtime_call(ctx, entry, {{text, ZRV_IR_TYPE_PTR}}, &ignored);
}

// GLOBALMEM ALLOC size (movable, zero-filled), FREE, LOCK and UNLOCK handle; POKE address, value.
zrv_status lower_number_command(zrv_lowering* ctx, zrv_node_id node, const zrv_ast_call_stmt& call, size_t given,
                                const zrv_rt_entry* entry, bool movable_zeroed) {
    // The added flag is a parameter the user does not write. Example: an entry with two parameters
    // and movable_zeroed set takes one argument (the size), and the call receives kMovableZeroed
    // followed by that size.
    size_t wanted = entry->param_count - (movable_zeroed ? 1 : 0);
    if (given != wanted)
        return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "%s takes %u values", entry->name,
                           static_cast<unsigned>(wanted));
    zrv_ir_operand operands[2] = {};
    size_t count = 0;
    if (movable_zeroed)
        ZRV_TRY(lower_const(ctx, kMovableZeroed, &operands[count++].value));
    for (size_t i = 0; i < given; ++i)
        ZRV_TRY(lower_number(ctx, arg_at(&call.args, i), &operands[count++].value));
    // Every operand is passed as i32, the flag constant included.
    for (size_t i = 0; i < count; ++i)
        operands[i].type = ZRV_IR_TYPE_I32;
    lower_value result{};
    // The operand list must be written out with a fixed length, so the one-operand and two-operand
    // calls are separate branches.
    if (count == 1)
        ZRV_TRY(lower_runtime_call(ctx, entry->name, {operands[0]}, &result.id));
    else
        ZRV_TRY(lower_runtime_call(ctx, entry->name, {operands[0], operands[1]}, &result.id));
    return lower_store_to_targets(ctx, node, call, result);
}

// The full runtime entry name must match as written. The short form is compared after
// lower_name_without_suffix has been applied to the name.
bool is_one_of(zrv_string_view name, const char* entry, const char* short_form) {
    return lower_names_equal(name, zrv_sv(entry)) || lower_names_equal(lower_name_without_suffix(name), zrv_sv(short_form));
}

}  // namespace

// `handled` is set to true first and cleared only when no name matches, so the caller can try
// other lowerings. Every matching branch returns its own status, errors included.
zrv_status lower_runtime_stmt(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                              bool* handled) {
    *handled = true;
    const zrv_ast_call_stmt call = *lower_node(ctx, node)->as.call_stmt;
    // This is the count that the ARRAY statements, POKE and GLOBALMEM compare. SHELL and ENVIRON
    // use args->count instead.
    size_t given = args->count - call.to_args;
    if (is_one_of(name, "__ziva32_array_sort", "SORT"))
        return lower_array_sort(ctx, node, call, given);
    if (is_one_of(name, "__ziva32_array_scan", "SCAN"))
        return lower_array_with_value(ctx, node, call, given, true);
    if (is_one_of(name, "__ziva32_array_insert", "INSERT"))
        return lower_array_with_value(ctx, node, call, given, false);
    if (is_one_of(name, "__ziva32_array_delete", "DELETE"))
        return lower_array_delete(ctx, node, call, given);
    // SHELL and ENVIRON are matched after lower_name_without_suffix is applied. POKE and the
    // GLOBALMEM entries must match exactly.
    if (lower_names_equal(lower_name_without_suffix(name), zrv_sv("SHELL")))
        return lower_text_command(ctx, node, args, "__ziva32_shell", ZRV_IR_OP_SHELL);
    if (lower_names_equal(lower_name_without_suffix(name), zrv_sv("ENVIRON")))
        return lower_text_command(ctx, node, args, "__ziva32_environ_set", 0);
    if (lower_names_equal(name, zrv_sv("POKE")))
        return lower_number_command(ctx, node, call, given, zrv_runtime_entry_lookup("__ziva32_poke"), false);
    static const char* const kGlobalmem[] = {"__ziva32_globalmem_alloc", "__ziva32_globalmem_free",
                                             "__ziva32_globalmem_lock", "__ziva32_globalmem_unlock"};
    // Only the first entry, ALLOC, gets the movable and zero-filled flag prepended to its
    // arguments.
    for (const char* entry : kGlobalmem)
        if (lower_names_equal(name, zrv_sv(entry)))
            return lower_number_command(ctx, node, call, given, zrv_runtime_entry_lookup(entry), entry == kGlobalmem[0]);
    *handled = false;
    return ZRV_STATUS_OK;
}
