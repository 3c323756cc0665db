// One procedure: the function record, the variable map (parameter copies, declared locals,
// implicit locals, the result), the label pre-pass, the body and the final return. Every local is
// zeroed at the entry, so a variable never starts with what the stack held.
#include <cstring>
#include <string>

#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Names a procedure uses without declaring them, found before its body is lowered.
struct name_scan {
    // Each name enters once, in the order it is first met, and each one later becomes an implicit
    // local unless it already names something.
    std::vector<zrv_string_view> used;        // read or assigned outside a FOR that owns them
    // Hash index over used; add_used records each name's position in it, so lookups need not walk
    // the whole list.
    lower_name_index used_index;
    // Works as a stack: scan_for pushes a counter it owns before scanning the loop and pops it
    // afterwards, so the counter is not noted as a use inside its own loop.
    std::vector<zrv_string_view> suppressed;  // counters of the FOR statements being scanned
    // Names are never removed, so a second FOR on the same counter does not own it and the counter
    // is noted as an ordinary use instead.
    std::vector<zrv_string_view> claimed;     // counters whose first FOR creates them
    // Filled by DIRECTIVE_DECL nodes, except GLOBALMEM, and turned into variables by
    // add_declaration only after the whole body has been scanned.
    std::vector<zrv_node_id> declarations;    // side roots of the declarations in the body
    // Counts assignments whose target is FUNCTION or the procedure's own name, compound ones
    // included; direct_result needs exactly one.
    uint32_t result_assignments;
    // Also set by any ON statement.
    bool leaves_early;   // RETURN, EXIT FUNCTION or GOSUB
    // Set when FUNCTION or the procedure name is read as an identifier rather than assigned.
    bool reads_result;
};

// Linear, case-blind search, used for the short counter lists and for the used list when the index
// is not used.
bool contains(const std::vector<zrv_string_view>& names, zrv_string_view name) {
    for (zrv_string_view known : names)
        if (lower_names_equal(known, name))
            return true;
    return false;
}

// Names that are already built-ins without parentheses, so they never become implicit locals.
bool is_builtin_word(zrv_string_view name) {
    static const char* const kWords[] = {"COMMAND", "DATE", "TIME", "TIMER", "FREEFILE", "ERR", "ERL", "CSRLIN",
                                         "POS", "RND", "STDIN", "FUNCTION", "IS"};
    // DIR$ and CURDIR$ read without parentheses; a plain dir stays free for a variable.
    if (lower_names_equal(name, zrv_sv("DIR$")) || lower_names_equal(name, zrv_sv("CURDIR$")))
        return true;
    // The suffix is stripped first, so a word from the list matches with or without a type suffix.
    zrv_string_view plain = lower_name_without_suffix(name);
    for (const char* word : kWords)
        if (lower_names_equal(plain, zrv_sv(word)))
            return true;
    return false;
}

// Needs ctx->state->proc to be set, which lower_begin_procedure_state does before any scan.
bool is_result_name(const zrv_lowering* ctx, zrv_string_view name) {
    return lower_names_equal(name, zrv_sv("FUNCTION")) || lower_names_equal(name, ctx->state->proc->name);
}

// Whether the list of used names holds the name, whose case-blind hash the caller has made.
bool is_used_hashed(name_scan* scan, zrv_string_view name, uint32_t hash) {
    // The lookup reports a miss as SIZE_MAX.
    return lower_index_find_hashed(
               &scan->used_index, scan->used.size(), name, hash, [&](size_t i) { return scan->used[i]; },
               lower_names_equal, false) != SIZE_MAX;
}

bool is_used(name_scan* scan, zrv_string_view name) { return is_used_hashed(scan, name, zrv_string_view_ihash(name)); }

// Every name goes into the index as it enters the list, under the hash its lookup made (so the
// index never needs to catch up by hashing it again).
void add_used(name_scan* scan, zrv_string_view name, uint32_t hash) {
    // The index gets the position before push_back so that it equals the new entry's index in
    // used.
    lower_index_insert(&scan->used_index, hash, static_cast<uint32_t>(scan->used.size()));
    // The name is counted as indexed right away, so the index always covers every entry of used.
    scan->used_index.indexed += 1;
    scan->used.push_back(name);
}

void note_use(zrv_lowering* ctx, name_scan* scan, zrv_string_view name) {
    // Empty names are ignored, and so are dotted names, which name members rather than plain
    // variables.
    if (name.length == 0 || std::memchr(name.data, '.', name.length) != nullptr)
        return;
    uint32_t hash = zrv_string_view_ihash(name);
    // A name already in used returns here, so used never holds a duplicate.
    if (is_used_hashed(scan, name, hash))
        return;
    // Reading the result name marks reads_result and never adds the name to used.
    if (is_result_name(ctx, name)) {
        scan->reads_result = true;
        return;
    }
    // The counter of an enclosing FOR that owns it is not a use while that loop is being scanned.
    if (contains(scan->suppressed, name))
        return;
    add_used(scan, name, hash);
}

zrv_status scan_node(zrv_lowering* ctx, name_scan* scan, zrv_node_id id);

zrv_status scan_children(zrv_lowering* ctx, name_scan* scan, zrv_node_id id) {
    // Children in the type role are skipped, so type names are never noted as variables.
    return zrv_ast_for_each_child(&ctx->ast->nodes, id, [&](zrv_node_id child, zrv_ast_child_role role) {
        return role == ZRV_AST_CHILD_TYPE ? ZRV_STATUS_OK : scan_node(ctx, scan, child);
    });
}

zrv_status scan_for(zrv_lowering* ctx, name_scan* scan, zrv_node_id id) {
    zrv_string_view counter = lower_node(ctx, id)->as.for_stmt.variable;
    // The loop owns its counter only on the counter's first appearance. For example, FOR i ...
    // NEXT followed by a second FOR i gives ownership to the first loop only; the second notes i
    // as a use, so i becomes a plain local at the entry.
    bool owns = !contains(scan->claimed, counter) && !is_used(scan, counter) &&
                !contains(scan->suppressed, counter);
    if (owns) {
        scan->claimed.push_back(counter);
        scan->suppressed.push_back(counter);
    } else {
        note_use(ctx, scan, counter);
    }
    // The pop happens even when scanning fails, so suppressed stays balanced before the status is
    // returned.
    zrv_status status = scan_children(ctx, scan, id);
    if (owns)
        scan->suppressed.pop_back();
    return status;
}

zrv_status scan_node(zrv_lowering* ctx, name_scan* scan, zrv_node_id id) {
    const zrv_ast_node* node = lower_node(ctx, id);
    if (node == nullptr)
        return ZRV_STATUS_OK;
    switch (node->kind) {
    case ZRV_AST_IDENTIFIER_EXPR:
        note_use(ctx, scan, node->as.identifier_expr.name);
        return ZRV_STATUS_OK;
    case ZRV_AST_CALL_EXPR: {
        // The callee names a procedure, a built-in or an array: never an implicit variable.
        const zrv_buffer args = node->as.call_expr.args;
        for (size_t i = 0; i < args.count; ++i)
            ZRV_TRY(scan_node(ctx, scan, *zrv_buffer_at<zrv_node_id>(&args, i)));
        return ZRV_STATUS_OK;
    }
    case ZRV_AST_CALL_STMT: {
        const zrv_buffer args = node->as.call_stmt->args;
        for (size_t i = 0; i < args.count; ++i)
            ZRV_TRY(scan_node(ctx, scan, *zrv_buffer_at<zrv_node_id>(&args, i)));
        return ZRV_STATUS_OK;
    }
    case ZRV_AST_CONTROL_STMT: {
        // CONTROL ADD's first word names the kind of control, not a variable.
        const zrv_buffer args = node->as.call_stmt->args;
        // When lower_gui_names_control_kind says the first argument names the control kind,
        // scanning starts at index 1.
        for (size_t i = lower_gui_names_control_kind(ctx, id) ? 1 : 0; i < args.count; ++i)
            ZRV_TRY(scan_node(ctx, scan, *zrv_buffer_at<zrv_node_id>(&args, i)));
        return ZRV_STATUS_OK;
    }
    case ZRV_AST_ASSIGN_STMT: {
        const zrv_ast_node* target = lower_node(ctx, node->as.assign_stmt.target);
        // Only the value of an assignment to the result is scanned, so assigning the result does
        // not set reads_result.
        if (target != nullptr && target->kind == ZRV_AST_IDENTIFIER_EXPR &&
            is_result_name(ctx, target->as.identifier_expr.name)) {
            scan->result_assignments += 1;
            return scan_node(ctx, scan, node->as.assign_stmt.value);
        }
        return scan_children(ctx, scan, id);
    }
    case ZRV_AST_MEMBER_EXPR: {
        // The name before a dot is a declared record, an enumeration or a namespace, never an
        // implicit variable.
        const zrv_ast_node* object = lower_node(ctx, node->as.member_expr.object);
        // A member of an expression that is not a plain identifier, such as an indexed element,
        // still has that expression scanned.
        return object != nullptr && object->kind == ZRV_AST_IDENTIFIER_EXPR
                   ? ZRV_STATUS_OK
                   : scan_node(ctx, scan, node->as.member_expr.object);
    }
    case ZRV_AST_NET_STMT:
        // TCP RECV s, n TO buffer$: the target is a name, not a node.
        note_use(ctx, scan, node->as.call_stmt->to_target);
        return scan_children(ctx, scan, id);
    case ZRV_AST_FOR_STMT:
        return scan_for(ctx, scan, id);
    case ZRV_AST_INPUT_STMT:
        // The variable name is noted only when the statement has no target node.
        if (node->as.input_stmt.target == ZRV_NODE_NONE)
            note_use(ctx, scan, node->as.input_stmt.variable);
        return scan_children(ctx, scan, id);
    case ZRV_AST_READ_STMT:
        if (node->as.read_stmt.target == ZRV_NODE_NONE)
            note_use(ctx, scan, node->as.read_stmt.variable);
        return scan_children(ctx, scan, id);
    case ZRV_AST_JUMP_STMT:
        // These jumps can leave before the body's last statement, which rules out a direct result.
        if (node->as.jump_stmt.jump_kind == ZRV_AST_JUMP_RETURN || node->as.jump_stmt.jump_kind == ZRV_AST_JUMP_EXIT_PROC ||
            node->as.jump_stmt.jump_kind == ZRV_AST_JUMP_GOSUB)
            scan->leaves_early = true;
        return scan_children(ctx, scan, id);
    case ZRV_AST_ON_STMT:
        scan->leaves_early = true;
        return scan_children(ctx, scan, id);
    case ZRV_AST_DIRECTIVE_DECL:
        // The directive's children are not scanned; only its side root is kept, for
        // add_declaration.
        if (node->as.directive_decl->side_root != ZRV_NODE_NONE && node->as.directive_decl->directive_kind != ZRV_TOK_KW_GLOBALMEM)
            scan->declarations.push_back(node->as.directive_decl->side_root);
        return ZRV_STATUS_OK;
    default:
        return scan_children(ctx, scan, id);
    }
}

zrv_status add_parameters(zrv_lowering* ctx, const zrv_ast_node* proc, uint32_t first_param) {
    const zrv_buffer params = proc->as.proc_decl->params;
    for (size_t i = 0; i < params.count; ++i) {
        const zrv_ast_parameter param = *zrv_buffer_at<zrv_ast_parameter>(&params, i);
        lower_var var{};
        var.name = param.name;
        ZRV_TRY(lower_resolve_var_type(ctx, param.type, param.name, param.is_array, &param.span, &var.type));
        // Parameters passed by reference, arrays and records are held by address in a 4-byte slot;
        // all others are held by value in a slot of their storage size.
        bool by_address = param.passing == ZRV_AST_PASS_BYREF || var.type.is_array || var.type.is_record;
        var.kind = by_address ? LOWER_VAR_BYREF : LOWER_VAR_SLOT;
        uint32_t size = by_address ? 4 : lower_var_storage_size(&var.type);
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, &var.slot, param.name, size > 4 ? size : 0));
        uint32_t type = by_address ? ZRV_IR_TYPE_PTR : lower_var_ir_type(ctx, &var.type);
        // Parameter values are numbered consecutively from first_param, in declaration order.
        uint32_t value = first_param + static_cast<uint32_t>(i);
        lower_note_value_type(ctx, value, type);
        // A string passed by value becomes the procedure's own copy, freed when it returns.
        if (!by_address && var.type.is_string && !proc->as.proc_decl->declare_only)
            ZRV_TRY(lower_owned_string(ctx, value, &value));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false, {{value, type}, {var.slot, ZRV_IR_TYPE_PTR}},
                           nullptr));
        // Parameters enter locals first and in order, so the later steps find them by name.
        ctx->state->locals.push_back(var);
    }
    return ZRV_STATUS_OK;
}

// Builds the symbol as the procedure name, a dot and the variable, for example Foo.n, and copies
// it into the module so the view outlives the local string.
zrv_status static_name(zrv_lowering* ctx, zrv_string_view variable, zrv_string_view* out) {
    std::string text(ctx->state->proc->name.data, ctx->state->proc->name.length);
    text += '.';
    text.append(variable.data, variable.length);
    return zrv_ir_module_copy_text(ctx->builder->module, zrv_sv(text.data(), text.size()), out);
}

zrv_status add_declaration(zrv_lowering* ctx, zrv_node_id root) {
    const zrv_ast_node* decl = lower_node(ctx, root);
    if (decl == nullptr)
        return ZRV_STATUS_OK;
    // A CONST becomes a local of kind LOWER_VAR_CONST that holds the value's node; no storage is
    // made for it.
    if (decl->kind == ZRV_AST_CONST_DECL) {
        lower_var var{};
        var.name = decl->as.const_decl->name;
        var.kind = LOWER_VAR_CONST;
        var.value = decl->as.const_decl->value;
        ctx->state->locals.push_back(var);
        return ZRV_STATUS_OK;
    }
    if (decl->kind != ZRV_AST_VAR_DECL)
        return ZRV_STATUS_OK;
    const zrv_ast_var_decl var_decl = *decl->as.var_decl;
    for (size_t i = 0; i < var_decl.declarators.count; ++i) {
        const zrv_ast_declarator declarator = *zrv_buffer_at<zrv_ast_declarator>(&var_decl.declarators, i);
        // The declarator's own type wins; when the declaration's type was only defaulted, no type
        // node is passed and the type comes from the name.
        zrv_node_id type_node = declarator.type != ZRV_NODE_NONE ? declarator.type
                                : var_decl.type_defaulted ? ZRV_NODE_NONE
                                                          : var_decl.type;
        lower_var var{};
        var.name = declarator.name;
        ZRV_TRY(lower_resolve_var_type(ctx, type_node, declarator.name, declarator.is_array, &declarator.span, &var.type));
        if (var_decl.storage_class == ZRV_AST_STORAGE_DIM || var_decl.storage_class == ZRV_AST_STORAGE_LOCAL ||
            var_decl.storage_class == ZRV_AST_STORAGE_NONE) {
            ZRV_TRY(lower_add_local(ctx, declarator.name, &var.type, nullptr));
            continue;
        }
        // STATIC keeps its value between calls: a private global of the procedure. GLOBAL and
        // SHARED inside a body name module-level variables.
        var.kind = LOWER_VAR_GLOBAL;
        if (var_decl.storage_class == ZRV_AST_STORAGE_STATIC)
            ZRV_TRY(static_name(ctx, declarator.name, &var.symbol));
        else
            var.symbol = declarator.name;
        // A global is registered only once, so a STATIC or GLOBAL met again does not register a
        // second one.
        if (!lower_global_exists(ctx, var.symbol)) {
            zrv_ir_global* global = nullptr;
            uint32_t size = lower_var_storage_size(&var.type);
            ZRV_TRY(zrv_ir_register_global(ctx->builder, var.symbol, size, &global));
            global->section = 3;
            global->is_public = 0;
            global->alignment = 4;
        }
        // STATIC names are visible only through this procedure's locals; GLOBAL and SHARED names
        // go to module_vars unless some variable of that name is already found.
        if (var_decl.storage_class == ZRV_AST_STORAGE_STATIC)
            ctx->state->locals.push_back(var);
        else if (lower_find_var(ctx, var.name) == nullptr)
            ctx->state->module_vars.push_back(var);
    }
    return ZRV_STATUS_OK;
}

// A TYPE or UNION of the program, as SIZEOF names it.
bool is_user_type(const zrv_lowering* ctx, zrv_string_view name) {
    // Ids below ZRV_TYPE_ID_FIRST_USER are built-in types, so only program-defined types count.
    zrv_type_id type = zrv_type_table_find(ctx->types, name, true);
    return type != ZRV_TYPE_ID_UNKNOWN && type >= ZRV_TYPE_ID_FIRST_USER;
}

bool names_something(zrv_lowering* ctx, zrv_string_view name) {
    // Any existing meaning takes precedence over an implicit local.
    return lower_find_var(ctx, name) != nullptr || lower_find_constant(ctx, name) != nullptr ||
           lower_find_proc(ctx, name) != nullptr || is_builtin_word(name) ||
           is_user_type(ctx, name);
}

// Implicit locals are made in order of first use, each typed from its name alone because no type
// node is given.
zrv_status add_implicit_locals(zrv_lowering* ctx, const name_scan& scan) {
    for (zrv_string_view name : scan.used) {
        if (names_something(ctx, name))
            continue;
        lower_var_type type{};
        ZRV_TRY(lower_resolve_var_type(ctx, ZRV_NODE_NONE, name, 0, nullptr, &type));
        ZRV_TRY(lower_add_local(ctx, name, &type, nullptr));
    }
    // A label inside the loop would put code that reads the counter into a block placed before
    // the loop's own blocks; with labels about, every counter is made at the entry.
    bool has_labels = ctx->builder->label_targets.count != 0;
    // A claimed counter that was also used outside its loop is already a local from the first
    // pass.
    for (zrv_string_view name : scan.claimed) {
        if (names_something(ctx, name) || contains(scan.used, name))
            continue;
        if (!has_labels) {
            // Without labels, the counter is left to for_owned instead of getting a local at the
            // entry.
            ctx->state->for_owned.push_back(name);
            continue;
        }
        lower_var_type type{};
        ZRV_TRY(lower_resolve_var_type(ctx, ZRV_NODE_NONE, name, 0, nullptr, &type));
        ZRV_TRY(lower_add_local(ctx, name, &type, nullptr));
    }
    return ZRV_STATUS_OK;
}

// The result is returned directly when its one assignment is the body's last statement and
// nothing leaves the procedure earlier; otherwise it lives in a slot.
bool direct_result(const zrv_lowering* ctx, const zrv_ast_node* proc, const name_scan& scan) {
    // Example: FUNCTION = x * 2 as the last statement, and the only assignment, is returned
    // directly; a second assignment, an EXIT FUNCTION, a GOSUB or reading FUNCTION forces a slot.
    if (scan.result_assignments != 1 || scan.leaves_early || scan.reads_result)
        return false;
    const zrv_buffer& body = proc->as.proc_decl->body;
    if (body.count == 0)
        return false;
    const zrv_ast_node* last = lower_node(ctx, *zrv_buffer_at<zrv_node_id>(&body, body.count - 1));
    // Only a plain assignment qualifies; a compound assignment reads the result first.
    if (last == nullptr || last->kind != ZRV_AST_ASSIGN_STMT || last->as.assign_stmt.op != ZRV_TOK_ASSIGN)
        return false;
    const zrv_ast_node* target = lower_node(ctx, last->as.assign_stmt.target);
    return target != nullptr && target->kind == ZRV_AST_IDENTIFIER_EXPR &&
           is_result_name(ctx, target->as.identifier_expr.name);
}

// The largest element of the arrays the procedure can reach; 0 when there are none.
uint32_t largest_element(const zrv_lowering* ctx) {
    uint32_t largest = 0;
    // Parameters are included because add_parameters puts them in locals.
    for (const std::vector<lower_var>* vars : {&ctx->state->locals, &ctx->state->module_vars})
        for (const lower_var& var : *vars)
            if (var.type.is_array && var.type.element_size > largest)
                largest = var.type.element_size;
    return largest;
}

}  // namespace

zrv_status lower_prepare_variables(zrv_lowering* ctx, const zrv_ast_node* proc, uint32_t first_param) {
    // Parameters come first, then the scan, then declarations, then implicit locals, so that
    // names_something sees the parameters and declared names before it makes any implicit local.
    ZRV_TRY(add_parameters(ctx, proc, first_param));
    name_scan scan{};
    const zrv_buffer body = proc->as.proc_decl->body;
    for (size_t i = 0; i < body.count; ++i)
        ZRV_TRY(scan_node(ctx, &scan, *zrv_buffer_at<zrv_node_id>(&body, i)));
    for (zrv_node_id root : scan.declarations)
        ZRV_TRY(add_declaration(ctx, root));
    ZRV_TRY(add_implicit_locals(ctx, scan));
    if (ctx->state->proc->has_result && !direct_result(ctx, proc, scan)) {
        lower_var_type result{};
        // The result slot holds 8 bytes for DOUBLE, 10 for EXTENDED and 4 for anything else, and
        // it is zeroed so an unassigned result returns 0.
        result.element_size = ctx->state->proc->result_type == ZRV_IR_TYPE_F64   ? 8
                              : ctx->state->proc->result_type == ZRV_IR_TYPE_F80 ? 10
                                                                                 : 4;
        uint32_t size = lower_var_storage_size(&result);
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, &ctx->state->result_slot,
                           zrv_sv("FUNCTION"), size > 4 ? size : 0));
        ZRV_TRY(lower_zero_slot(ctx, ctx->state->result_slot, size));
    }
    // The array slots are made once, after every variable is known, sized for the largest element.
    if (uint32_t element_size = largest_element(ctx))
        ZRV_TRY(lower_make_array_slots(ctx, element_size));
    return ZRV_STATUS_OK;
}

zrv_status lower_declare_procedure(zrv_lowering* ctx, lower_proc* proc) {
    const zrv_ast_proc_decl& decl = *lower_node(ctx, proc->node)->as.proc_decl;
    // Any result that is not floating is returned as I32.
    uint32_t result_type = lower_ir_type_is_float(proc->result_type) ? proc->result_type : ZRV_IR_TYPE_I32;
    size_t index = 0;
    ZRV_TRY(zrv_ir_declare_function(ctx->builder, proc->ir_name, proc->has_result ? result_type : ZRV_IR_TYPE_VOID,
                                    static_cast<uint32_t>(decl.params.count), &index));
    // Stored as index plus one, so 0 means not yet declared, which lower_procedure rejects with
    // ZRV_STATUS_INVALID_STATE.
    proc->function_slot = static_cast<uint32_t>(index) + 1;
    zrv_ir_function* function = zrv_buffer_at<zrv_ir_function>(&ctx->builder->module->functions, index);
    ZRV_TRY(lower_set_param_types(ctx, decl, function));
    // Imported procedures clean up their own arguments unless CDECL is written.
    bool imported = decl.declare_only && decl.library.length != 0;
    // An explicit STDCALL or CDECL wins; otherwise an imported procedure gets STDCALL and every
    // other procedure the default convention.
    function->callconv = decl.callconv == ZRV_AST_CALLCONV_STDCALL ? ZRV_IR_CALLCONV_STDCALL
                         : decl.callconv == ZRV_AST_CALLCONV_CDECL ? ZRV_IR_CALLCONV_CDECL
                         : imported                                ? ZRV_IR_CALLCONV_STDCALL
                                                                   : ZRV_IR_CALLCONV_DEFAULT;
    function->alias = decl.alias;
    function->library = decl.library;
    function->exported = decl.exported;
    // An EXPORTed procedure keeps its body; only declarations without one are external.
    function->external = decl.declare_only ? 1 : 0;
    return ZRV_STATUS_OK;
}

zrv_status lower_procedure(zrv_lowering* ctx, const lower_proc* proc) {
    const zrv_ast_node* node = lower_node(ctx, proc->node);
    const zrv_ast_proc_decl& decl = *node->as.proc_decl;
    zrv_ir_function* function = nullptr;
    if (proc->function_slot == 0)
        return ZRV_STATUS_INVALID_STATE;
    ZRV_TRY(zrv_ir_open_function(ctx->builder, proc->function_slot - 1, &function));
    uint32_t first_param = function->first_param_value;

    zrv_lowering_state* state = ctx->state;
    // The procedure is the entry when its IR name equals the entry name, compared case-blind.
    lower_begin_procedure_state(state, proc, lower_names_equal(proc->ir_name, state->entry_name));

    if (!decl.declare_only) {
        // Labels are collected before the variables because add_implicit_locals checks whether any
        // label targets exist.
        for (size_t i = 0; i < decl.body.count; ++i)
            ZRV_TRY(collect_labels_in_stmt(ctx, *zrv_buffer_at<zrv_node_id>(&decl.body, i)));
        ZRV_TRY(lower_prepare_variables(ctx, node, first_param));
        const zrv_buffer statements = decl.body;
        // TRY blocks and ON ERROR handling are prepared from the whole body before any statement
        // is lowered.
        ZRV_TRY(lower_prepare_tries(ctx, &statements));
        ZRV_TRY(lower_prepare_on_error(ctx, &statements));
        if (state->is_entry)
            ZRV_TRY(lower_entry_prologue(ctx));
        const zrv_buffer body = decl.body;
        ZRV_TRY(lower_statements(ctx, &body));
    }
    // A body that can run off its end, or a procedure with no body, ends with a return of 0.
    if (lower_block_open(ctx))
        ZRV_TRY(lower_return(ctx, 0));
    ZRV_TRY(lower_finish_on_error(ctx));
    zrv_ir_end_function(ctx->builder);
    // Clearing proc marks that no procedure is open; is_result_name must not run until the next
    // one begins.
    state->proc = nullptr;
    return ZRV_STATUS_OK;
}

// Resets all per-procedure state; module_vars is not cleared, so module-level variables carry over
// from one procedure to the next.
void lower_begin_procedure_state(zrv_lowering_state* state, const lower_proc* proc, bool is_entry) {
    state->procedure = proc->node;
    state->proc = proc;
    state->is_entry = is_entry;
    state->locals.clear();
    state->local_index = lower_name_index{};
    state->label_index = lower_name_index{};
    state->loops.clear();
    state->for_owned.clear();
    // A slot number of 0 means the slot has not been made in this procedure.
    state->result_slot = state->address_slot = state->scratch_slot = state->scratch_size = 0;
    state->string_temps.clear();
    state->byref_string_slots.clear();
    state->on_error = lower_on_error_state{};
}
