// The module pass: fixed types, the program's procedures (so calls resolve in any order),
// module-level variables as private globals, the DATA items, then each procedure.
#include <algorithm>
#include <cstring>
#include <string>

#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// Gives the child list of a module or namespace node and null for every other kind, so that
// `for_each_item` treats any other root as having no items.
const zrv_buffer* items_of(const zrv_ast_node* node) {
    if (node->kind == ZRV_AST_MODULE)
        return &node->as.module->children;
    if (node->kind == ZRV_AST_NAMESPACE_DECL)
        return &node->as.namespace_decl->children;
    return nullptr;
}

// Every top-level item, namespaces entered, in source order.
template <typename Visit>
zrv_status for_each_item(zrv_lowering* ctx, zrv_node_id id, Visit visit) {
    // A null node and a node that is neither module nor namespace both end the walk with OK,
    // without visiting anything.
    const zrv_ast_node* node = lower_node(ctx, id);
    const zrv_buffer* items = node != nullptr ? items_of(node) : nullptr;
    if (items == nullptr)
        return ZRV_STATUS_OK;
    for (size_t i = 0; i < items->count; ++i) {
        zrv_node_id child = *zrv_buffer_at<zrv_node_id>(items, i);
        const zrv_ast_node* item = lower_node(ctx, child);
        // A namespace's items are visited in its place, in their own order, and the namespace node
        // itself never reaches `visit`. Children that resolve to null are skipped. The first
        // failing status ends the whole walk and is returned.
        if (item != nullptr && item->kind == ZRV_AST_NAMESPACE_DECL)
            ZRV_TRY(for_each_item(ctx, child, visit));
        else if (item != nullptr)
            ZRV_TRY(visit(child, item));
    }
    return ZRV_STATUS_OK;
}

// Falls back to ZRMAIN when there are no options or their entry name is empty.
zrv_string_view entry_name(const zrv_lowering* ctx) {
    if (ctx->options != nullptr && ctx->options->entry_name.length != 0)
        return ctx->options->entry_name;
    return zrv_sv("ZRMAIN");
}

// Builds the import symbol of a DECLARE from a library. The library name is lower-cased (ASCII
// letters only) and loses a trailing ".dll", and the alias is used in place of the name when one
// is given. For example, library "USER32.DLL" with name MessageBoxA gives
// "__imp__user32:MessageBoxA". The text is copied into the module, so the returned view outlives
// the local strings.
zrv_status import_symbol(zrv_lowering* ctx, const zrv_ast_proc_decl& decl, zrv_string_view* out) {
    std::string library(decl.library.data, decl.library.length);
    for (char& c : library)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (library.size() > 4 && library.compare(library.size() - 4, 4, ".dll") == 0)
        library.resize(library.size() - 4);
    zrv_string_view name = decl.alias.length != 0 ? decl.alias : decl.name;
    std::string symbol = "__imp__" + library + ":" + std::string(name.data, name.length);
    return zrv_ir_module_copy_text(ctx->builder->module, zrv_sv(symbol.data(), symbol.size()), out);
}

// True when any collected procedure of that name is not declare_only. The answer is complete only
// once every procedure has been collected, which `collect`'s first pass ensures before
// `declare_procedures` asks.
bool has_definition(const zrv_lowering* ctx, zrv_string_view name) {
    for (const lower_proc& proc : ctx->state->procs)
        if (lower_names_equal(proc.name, name) && !lower_node(ctx, proc.node)->as.proc_decl->declare_only)
            return true;
    return false;
}

// SUBs and PROPERTY SET return nothing whatever type the parser recorded for them.
bool returns_value(const zrv_lowering* ctx, const zrv_ast_proc_decl& decl) {
    if (decl.proc_kind == ZRV_AST_PROC_SUB || decl.proc_kind == ZRV_AST_PROC_CALLBACK_SUB ||
        decl.proc_kind == ZRV_AST_PROC_PROPERTY_SET || decl.return_type == ZRV_NODE_NONE)
        return false;
    // A return type that is missing from the tree, or that is anything but the builtin VOID type
    // reference, counts as returning a value.
    const zrv_ast_node* type = lower_node(ctx, decl.return_type);
    return type == nullptr || type->kind != ZRV_AST_TYPE_REF || type->as.type_ref->type_kind != ZRV_AST_TYPE_BUILTIN ||
           type->as.type_ref->builtin_id != ZRV_AST_BUILTIN_VOID;
}

// Records one procedure in source order; that order is the order in which functions are declared
// and bodies lowered. `ir_name` starts as the source name. It is replaced here by the import
// symbol for a library DECLARE, and later by the entry name in `name_entry`. The result's string
// flag and IR type are resolved only for procedures that return a value.
zrv_status collect_procedure(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_node* node) {
    const zrv_ast_proc_decl& decl = *node->as.proc_decl;
    lower_proc proc{};
    proc.node = id;
    proc.name = decl.name;
    proc.ir_name = decl.name;
    proc.has_result = returns_value(ctx, decl) ? 1 : 0;
    if (proc.has_result) {
        lower_var_type type{};
        ZRV_TRY(lower_resolve_var_type(ctx, decl.return_type, decl.name, 0, &node->span, &type));
        proc.returns_string = type.is_string;
        proc.result_type = lower_var_ir_type(ctx, &type);
    }
    if (decl.declare_only && decl.library.length != 0)
        ZRV_TRY(import_symbol(ctx, decl, &proc.ir_name));
    ctx->state->procs.push_back(proc);
    return ZRV_STATUS_OK;
}

// The entry procedure is emitted under the options' entry name; WINMAIN serves when no
// procedure carries that name.
void name_entry(zrv_lowering* ctx) {
    zrv_lowering_state* state = ctx->state;
    state->entry_name = entry_name(ctx);
    lower_proc* entry = nullptr;
    // The first procedure with the entry name wins, DECLAREs included; the null check keeps later
    // matches from replacing it.
    for (lower_proc& proc : state->procs)
        if (entry == nullptr && lower_names_equal(proc.name, state->entry_name))
            entry = &proc;
    // WINMAIN is looked for only when nothing carries the entry name.
    for (lower_proc& proc : state->procs)
        if (entry == nullptr && lower_names_equal(proc.name, zrv_sv("WINMAIN")))
            entry = &proc;
    // When the first match is declare_only, no procedure is renamed, even if a definition of the
    // same name follows.
    if (entry != nullptr && !lower_node(ctx, entry->node)->as.proc_decl->declare_only)
        entry->ir_name = state->entry_name;
}

// Sets a global's starting contents from an integer or string literal, or from an identifier found
// by `lower_find_constant`. With no initialiser node the global stays as `collect_variables` left
// it. Any other combination reports an error: a real literal, an expression, or a constant whose
// kind does not match the variable.
zrv_status initial_value(zrv_lowering* ctx, zrv_ir_global* global, zrv_node_id init, bool is_string) {
    zrv_const_value value{};
    const zrv_ast_node* node = lower_node(ctx, init);
    if (node == nullptr)
        return ZRV_STATUS_OK;
    if (node->kind == ZRV_AST_LITERAL_EXPR) {
        // Only an integer token fills the integer payload; every other literal kind is read
        // through the string payload, and the checks below accept just string or wide-string kinds
        // for it.
        value.value_kind = node->as.literal_expr.token.kind;
        if (value.value_kind == ZRV_TOK_INTEGER_LITERAL)
            value.payload.integer = static_cast<int64_t>(node->as.literal_expr.token.value.integer);
        else
            value.payload.string = node->as.literal_expr.token.value.string;
    } else if (node->kind == ZRV_AST_IDENTIFIER_EXPR) {
        const zrv_symbol* symbol = lower_find_constant(ctx, node->as.identifier_expr.name);
        if (symbol != nullptr)
            value = symbol->value;
    }
    // Only the low 32 bits are kept: an initial value of -1 stores the word 0xFFFFFFFF in the
    // global's first four bytes.
    if (value.value_kind == ZRV_TOK_INTEGER_LITERAL && !is_string) {
        uint32_t word = static_cast<uint32_t>(value.payload.integer);
        std::memcpy(global->bytes.data, &word, 4);
        global->section = 2;
        return ZRV_STATUS_OK;
    }
    if ((value.value_kind == ZRV_TOK_STRING_LITERAL || value.value_kind == ZRV_TOK_WSTRING_LITERAL) && is_string) {
        // The global starts out holding the address of the literal's bytes.
        zrv_ir_string_literal literal{};
        // The literal goes into the module's string pool, and the global gets a kind 1 relocation
        // naming it.
        ZRV_TRY(zrv_ir_module_add_string(ctx->builder->module, value.payload.string, &literal));
        zrv_ir_reloc reloc{};
        reloc.kind = 1;
        ZRV_TRY(zrv_owned_string_assign(&reloc.symbol, literal.name));
        zrv_status status = zrv_buffer_push(&global->relocations, reloc);
        // The buffer did not take the relocation, so its owned symbol string is released here.
        if (status != ZRV_STATUS_OK) {
            zrv_ir_release_reloc(&reloc);
            return status;
        }
        global->section = 2;
        return ZRV_STATUS_OK;
    }
    return lower_error(ctx, init, ZRV_SEM_ERR_UNSUPPORTED,
                       "a global's initial value must be a constant of its type");
}

// Gives each declarator of a module-level variable declaration a private, 4-aligned global named
// after it, which starts in section 3. Each one is also recorded in `module_vars` so procedures
// can find it.
zrv_status collect_variables(zrv_lowering* ctx, zrv_node_id id, const zrv_ast_node* node) {
    const zrv_ast_var_decl decl = *node->as.var_decl;
    for (size_t i = 0; i < decl.declarators.count; ++i) {
        const zrv_ast_declarator declarator = *zrv_buffer_at<zrv_ast_declarator>(&decl.declarators, i);
        // A declarator's own AS type wins. Otherwise a defaulted declaration passes no type node
        // to the resolver, and an explicit shared type applies to every declarator.
        zrv_node_id type_node = declarator.type != ZRV_NODE_NONE ? declarator.type
                                : decl.type_defaulted ? ZRV_NODE_NONE
                                                      : decl.type;
        lower_var var{};
        var.name = declarator.name;
        var.kind = LOWER_VAR_GLOBAL;
        var.symbol = declarator.name;
        // Arrays with an upper bound keep the declaration's node id, so `lower_entry_prologue` can
        // find the declarator again and emit its bounds.
        var.value = declarator.upper != ZRV_NODE_NONE ? id : ZRV_NODE_NONE;  // bounds to give at the start
        // The type is resolved before the duplicate check, so a bad type is still reported for a
        // name that is skipped.
        ZRV_TRY(lower_resolve_var_type(ctx, type_node, declarator.name, declarator.is_array, &declarator.span, &var.type));
        // A name whose global already exists is skipped entirely: no second global, no initial
        // value, no `module_vars` entry.
        if (lower_global_exists(ctx, var.symbol))
            continue;
        zrv_ir_global* global = nullptr;
        uint32_t size = lower_var_storage_size(&var.type);
        ZRV_TRY(zrv_ir_register_global(ctx->builder, var.symbol, size, &global));
        global->section = 3;  // zero-initialised
        global->is_public = 0;
        global->alignment = 4;
        if (declarator.init != ZRV_NODE_NONE)
            ZRV_TRY(initial_value(ctx, global, declarator.init, var.type.is_string));
        // Initialised scalar strings are listed for `lower_own_initial_strings`, which the entry
        // prologue calls.
        if (declarator.init != ZRV_NODE_NONE && var.type.is_string && !var.type.is_array)
            ctx->state->initial_strings.push_back(var.symbol);
        ctx->state->module_vars.push_back(var);
    }
    return ZRV_STATUS_OK;
}

// Walks a statement subtree in order, listing DATA statements and advancing one program-wide item
// counter. A label records the counter at its position, that is, the index of the next DATA item.
// For example, DATA 1,2 then label L then DATA 3 ties L to index 2. DATA and label nodes are not
// descended into; every other node recurses through its statement children.
zrv_status collect_data(zrv_lowering* ctx, zrv_node_id procedure, zrv_node_id id, uint32_t* items) {
    const zrv_ast_node* node = lower_node(ctx, id);
    if (node == nullptr)
        return ZRV_STATUS_OK;
    if (node->kind == ZRV_AST_DATA_STMT) {
        ctx->state->data_statements.push_back(id);
        *items += static_cast<uint32_t>(node->as.data_stmt.items.count);
        return ZRV_STATUS_OK;
    }
    if (node->kind == ZRV_AST_LABEL_STMT) {
        ctx->state->data_labels.push_back(lower_data_label{node->as.label_stmt.name, procedure, *items});
        return ZRV_STATUS_OK;
    }
    return zrv_ast_for_each_statement_child(&ctx->ast->nodes, id,
                                          [&](zrv_node_id child) { return collect_data(ctx, procedure, child, items); });
}

// Runs three passes over the items in a fixed order. Procedures come first, so that `name_entry`,
// `has_definition` and later lookups see all of them. Module variables come next. DATA comes last,
// with one counter shared by all procedures so that item indices run across the whole program.
zrv_status collect(zrv_lowering* ctx, zrv_node_id root) {
    ZRV_TRY(for_each_item(ctx, root, [&](zrv_node_id id, const zrv_ast_node* node) {
        return node->kind == ZRV_AST_PROC_DECL ? collect_procedure(ctx, id, node) : ZRV_STATUS_OK;
    }));
    // Must follow the procedure pass: the entry is chosen among all collected procedures.
    name_entry(ctx);
    ZRV_TRY(for_each_item(ctx, root, [&](zrv_node_id id, const zrv_ast_node* node) {
        return node->kind == ZRV_AST_VAR_DECL ? collect_variables(ctx, id, node) : ZRV_STATUS_OK;
    }));
    uint32_t items = 0;
    // Only statements inside procedure bodies are searched for DATA and labels, and each label is
    // tied to the procedure it lies in.
    return for_each_item(ctx, root, [&](zrv_node_id id, const zrv_ast_node* node) {
        if (node->kind != ZRV_AST_PROC_DECL)
            return ZRV_STATUS_OK;
        const zrv_buffer body = node->as.proc_decl->body;
        for (size_t i = 0; i < body.count; ++i)
            ZRV_TRY(collect_data(ctx, id, *zrv_buffer_at<zrv_node_id>(&body, i), &items));
        return ZRV_STATUS_OK;
    });
}

// A DECLARE announcing a procedure of the program adds nothing of its own.
bool adds_function(const zrv_lowering* ctx, const lower_proc& proc) {
    const zrv_ast_proc_decl& decl = *lower_node(ctx, proc.node)->as.proc_decl;
    // Library DECLAREs, and DECLAREs whose procedure is never defined, still get a function
    // declared.
    return !(decl.declare_only && decl.library.length == 0 && has_definition(ctx, proc.name));
}

// Every procedure's IR function with its signature, in the order the bodies follow, so that a
// call can be compiled before the procedure it calls.
zrv_status declare_procedures(zrv_lowering* ctx) {
    // Iterates `procs` in collection order, which is source order.
    for (lower_proc& proc : ctx->state->procs)
        if (adds_function(ctx, proc))
            ZRV_TRY(lower_declare_procedure(ctx, &proc));
    return ZRV_STATUS_OK;
}

// The procedure an identifier names gets address_taken (every function of that name: the code
// generator resolves the name to the first of them).
void mark_if_procedure(zrv_lowering* ctx, zrv_node_id id) {
    // Arguments that are not plain identifiers, or identifiers that name no collected procedure,
    // mark nothing.
    const zrv_ast_node* node = lower_node(ctx, id);
    if (node == nullptr || node->kind != ZRV_AST_IDENTIFIER_EXPR)
        return;
    const lower_proc* proc = lower_find_proc(ctx, node->as.identifier_expr.name);
    if (proc == nullptr)
        return;
    // The module's whole function list is scanned for every mark, matching on the procedure's IR
    // name, so import symbols and the renamed entry match too.
    zrv_buffer* functions = &ctx->builder->module->functions;
    for (size_t i = 0; i < functions->count; ++i) {
        zrv_ir_function* function = zrv_buffer_at<zrv_ir_function>(functions, i);
        if (lower_names_equal(function->name, proc->ir_name))
            function->address_taken = 1;
    }
}

// Recognises a call whose callee is the identifier CODEPTR.
bool is_codeptr_call(const zrv_lowering* ctx, const zrv_ast_node* node) {
    if (node->kind != ZRV_AST_CALL_EXPR)
        return false;
    const zrv_ast_node* callee = lower_node(ctx, node->as.call_expr.callee);
    return callee != nullptr && callee->kind == ZRV_AST_IDENTIFIER_EXPR &&
           lower_names_equal(callee->as.identifier_expr.name, zrv_sv("CODEPTR"));
}

// Statement kinds whose arguments may name procedures; these nodes are read through `call_stmt`.
bool passes_procedures(const zrv_ast_node* node) {
    return node->kind == ZRV_AST_THREAD_STMT || node->kind == ZRV_AST_DIALOG_STMT ||
           node->kind == ZRV_AST_CONTROL_STMT || node->kind == ZRV_AST_GRAPHIC_STMT;
}

// Which procedures hand out their address must be known before the first call to them is
// compiled, as they return like stdcall procedures: the arguments of CODEPTR and the procedures
// named (alone or called) among the arguments of THREAD, DIALOG, CONTROL and GRAPHIC statements
// (a superset of those that become callbacks, which is harmless: caller and callee agree on the
// convention). Every node of both pools is looked at in turn, not the tree walked: a node outside
// a procedure only makes the superset larger, and a pass over the pools costs a few instructions
// a node.
void find_taken_addresses(zrv_lowering* ctx) {
    // Pools that are empty or do not hold AST nodes are skipped; every remaining node is checked
    // whether or not a procedure contains it.
    for (const zrv_buffer* pool : {&ctx->ast->nodes, &ctx->ast->side_nodes}) {
        if (pool->count == 0 || !zrv_buffer_holds<zrv_ast_node>(pool))
            continue;
        const zrv_ast_node* nodes = zrv_buffer_items<zrv_ast_node>(pool);
        for (size_t n = 0; n < pool->count; ++n) {
            const zrv_ast_node* node = &nodes[n];
            // Only the first argument of CODEPTR is looked at.
            if (is_codeptr_call(ctx, node) && node->as.call_expr.args.count != 0 &&
                zrv_buffer_holds<zrv_node_id>(&node->as.call_expr.args))
                mark_if_procedure(ctx, *zrv_buffer_at<zrv_node_id>(&node->as.call_expr.args, 0));
            if (!passes_procedures(node) || node->as.call_stmt == nullptr ||
                !zrv_buffer_holds<zrv_node_id>(&node->as.call_stmt->args))
                continue;
            for (size_t i = 0; i < node->as.call_stmt->args.count; ++i) {
                // A procedure is named alone, or with its parameter (THREAD CREATE Proc(x)).
                zrv_node_id arg = *zrv_buffer_at<zrv_node_id>(&node->as.call_stmt->args, i);
                const zrv_ast_node* call = lower_node(ctx, arg);
                // For a call argument the callee is marked, otherwise the argument itself.
                mark_if_procedure(ctx,
                                  call != nullptr && call->kind == ZRV_AST_CALL_EXPR ? call->as.call_expr.callee : arg);
            }
        }
    }
}

// Lowers each procedure that has a function slot, in collection order. When a sink is present,
// each finished function's slot is reported ready, but only for procedures lowered before the
// entry procedure. Neither the entry nor anything after it is reported here.
zrv_status lower_procedures(zrv_lowering* ctx) {
    bool entry_lowered = false;
    // By index: the list does not grow while procedures are lowered.
    for (size_t i = 0; i < ctx->state->procs.size(); ++i) {
        const lower_proc* proc = &ctx->state->procs[i];
        // Procedures whose `function_slot` is 0 have no function to lower and are skipped.
        if (proc->function_slot == 0)
            continue;
        ZRV_TRY(lower_procedure(ctx, proc));
        // Once the entry is lowered the flag stays set. The entry's function is changed again
        // afterwards by `start_floating_point`, so it is never reported ready from this loop.
        entry_lowered = entry_lowered || lower_names_equal(proc->ir_name, ctx->state->entry_name);
        if (ctx->sink != nullptr && !entry_lowered)
            ZRV_TRY(ctx->sink->ready(ctx->sink->data, proc->function_slot));
    }
    return ZRV_STATUS_OK;
}

// A program that computes with floating values sets the x87 up first (64-bit precision, round to
// nearest, exceptions masked): the entry procedure's first instruction. Known only once every
// procedure is lowered, so the call is put in front afterwards. A DLL leaves its host's setting.
zrv_status start_floating_point(zrv_lowering* ctx) {
    // Nothing is added when no floating value was made, or when the output is a DLL.
    if (!ctx->state->uses_floats || (ctx->options != nullptr && ctx->options->emit_mode == ZRV_EMIT_DLL))
        return ZRV_STATUS_OK;
    zrv_ir_module* module = ctx->builder->module;
    for (size_t i = 0; i < module->functions.count; ++i) {
        zrv_ir_function* function = zrv_buffer_at<zrv_ir_function>(&module->functions, i);
        // The first non-external function named as the entry that has at least one block receives
        // the call; external entries and entries without blocks are passed over.
        if (function->external || !lower_names_equal(function->name, ctx->state->entry_name) ||
            function->blocks.count == 0)
            continue;
        zrv_ir_block* entry = zrv_buffer_at<zrv_ir_block>(&function->blocks, 0);
        zrv_ir_instruction call{};
        call.opcode = ZRV_IR_OP_CALL;
        call.type = ZRV_IR_TYPE_VOID;
        call.symbol = zrv_sv("__ziva32_fpu_init");
        // Room for one more instruction is reserved before the push, with the capacity rounded
        // through `zrv_round_up_capacity`.
        ZRV_TRY(zrv_ir_block_reserve_instructions(
            entry, zrv_round_up_capacity(entry->instructions.capacity, entry->instructions.count + 1)));
        ZRV_TRY(zrv_buffer_push(&entry->instructions, call));
        auto* first = zrv_buffer_at<zrv_ir_instruction>(&entry->instructions, 0);
        // Rotating moves the pushed call from last place to first: [a, b, c, call] becomes [call,
        // a, b, c].
        std::rotate(first, first + entry->instructions.count - 1, first + entry->instructions.count);
        return ZRV_STATUS_OK;
    }
    return ZRV_STATUS_OK;
}

}  // namespace

// Emits, in this order, the bounds and allocation of every module array declared with an upper
// bound, the set-up of initialised module strings, and the DATA prologue. Each array's declarator
// is found again by name in the declaration node saved in `var.value`.
zrv_status lower_entry_prologue(zrv_lowering* ctx) {
    for (size_t i = 0; i < ctx->state->module_vars.size(); ++i) {
        // A copy is taken: `lower_bounds_and_redim` receives the address of this local, not of the
        // vector element.
        const lower_var var = ctx->state->module_vars[i];
        if (!var.type.is_array || var.value == ZRV_NODE_NONE)
            continue;
        const zrv_ast_node* decl = lower_node(ctx, var.value);
        for (size_t j = 0; j < decl->as.var_decl->declarators.count; ++j) {
            const zrv_ast_declarator declarator = *zrv_buffer_at<zrv_ast_declarator>(&decl->as.var_decl->declarators, j);
            if (lower_names_equal(declarator.name, var.name) && declarator.upper != ZRV_NODE_NONE)
                ZRV_TRY(lower_bounds_and_redim(ctx, &var, declarator.lower, declarator.upper, false));
        }
    }
    ZRV_TRY(lower_own_initial_strings(ctx));
    return lower_data_prologue(ctx);
}

zrv_status zrv_ir_lower_module(zrv_lowering* ctx, zrv_node_id root) {
    if (ctx == nullptr || ctx->builder == nullptr || ctx->builder->module == nullptr || ctx->ast == nullptr ||
        ctx->types == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_ir_module* module = ctx->builder->module;
    // The fixed types are added only to a module that has no types yet.
    if (module->types.count == 0)
        ZRV_TRY(zrv_ir_module_add_fixed_types(module));
    // No root leaves a module holding only the fixed types.
    if (root == ZRV_NODE_NONE)
        return ZRV_STATUS_OK;
    const zrv_ast_node* node = lower_node(ctx, root);
    if (node == nullptr || node->kind != ZRV_AST_MODULE)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The state lives on this stack frame. The guard clears `ctx->state` on every return,
    // including early failures from ZRV_TRY, so it never points at a dead frame.
    zrv_lowering_state state{};
    ctx->state = &state;
    zrv_scope_guard detach([&] { ctx->state = nullptr; });
    // The steps run in this order: collect, declare every function, mark taken addresses, lower
    // the bodies, then the DLL entry and the floating-point set-up. Marking needs the declared
    // functions to exist, and must happen before the bodies that call them are lowered.
    ZRV_TRY(collect(ctx, root));
    ZRV_TRY(declare_procedures(ctx));
    find_taken_addresses(ctx);
    ZRV_TRY(lower_procedures(ctx));
    ZRV_TRY(lower_dll_entry(ctx));
    return start_floating_point(ctx);
}
