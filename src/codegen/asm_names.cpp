// Operand names of inline assembly resolved against the procedure being translated. A jump
// target is looked for in the block's own labels first, then among the procedure's BASIC labels,
// then among the module's procedures; a variable is a slot that lowering named after it.
#include "codegen/asm_names.h"

#include <cctype>

#include "codegen/select_internal.h"
#include "ir/ir_opcodes.h"

namespace {

// All name matching here is case-insensitive, in keeping with BASIC's case-insensitive
// identifiers.
bool same(zrv_string_view a, zrv_string_view b) { return zrv_string_view_iequals(a, b); }

// Every named slot of the function that has a frame address by now.
zrv_status collect_variables(zrv_cg_asm_scope* scope) {
    // Runs once, at scope initialization: only ALLOCA instructions that carry a symbol name are
    // considered, so a slot that gets its frame address later is not seen by this scope.
    const zrv_ir_function* function = scope->ctx->ir_function;
    for (size_t b = 0; b < function->blocks.count; ++b) {
        const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&function->blocks, b);
        for (size_t i = 0; i < block->instructions.count; ++i) {
            const zrv_ir_instruction* instr = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i);
            if (instr->opcode != ZRV_IR_OP_ALLOCA || instr->symbol.length == 0)
                continue;
            // A slot without a location, or one not held as a stack address, is skipped; its name
            // then resolves as unknown (FALSE) in find_variable.
            const zrv_value_location* location = zrv_cg_loc(scope->ctx, instr->result);
            if (location == nullptr || location->kind != ZRV_LOC_STACK_ADDR)
                continue;
            // Lookups take the first slot of a name, as the variable's; later ones are inner
            // declarations of the same name.
            ZRV_TRY(zrv_buffer_push(&scope->variables,
                                    zrv_cg_asm_variable{instr->symbol, location->extra - location->offset}));
        }
    }
    return ZRV_STATUS_OK;
}

// First match wins, which per collect_variables is the outermost declaration. FALSE, not an error,
// tells the parser that the name is not a variable.
zrv_status find_variable(void* context, zrv_string_view name, int32_t* displacement) {
    const zrv_cg_asm_scope* scope = static_cast<const zrv_cg_asm_scope*>(context);
    for (size_t v = 0; v < scope->variables.count; ++v) {
        const zrv_cg_asm_variable* variable = zrv_buffer_at<zrv_cg_asm_variable>(&scope->variables, v);
        if (same(variable->name, name)) {
            *displacement = variable->displacement;
            return ZRV_STATUS_OK;
        }
    }
    return ZRV_STATUS_FALSE;
}

bool defines_label(const zrv_cg_asm_scope* scope, zrv_string_view name) {
    for (size_t i = 0; i < scope->labels.count; ++i)
        if (same(*zrv_buffer_at<zrv_string_view>(&scope->labels, i), name))
            return true;
    return false;
}

// A block of a BASIC label. The entry block (always first) is no label, whatever its name.
const zrv_ir_block* find_block(const zrv_ir_function* function, zrv_string_view name) {
    // Starts at 1 to skip the entry block, so a label named like the entry block never resolves to
    // it.
    for (size_t b = 1; b < function->blocks.count; ++b) {
        const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&function->blocks, b);
        if (same(block->name, name))
            return block;
    }
    return nullptr;
}

// The order gives precedence: a label defined in this asm block shadows a BASIC label of the same
// name, which in turn shadows a procedure. Procedures become 32-bit symbol operands under their
// machine name; FALSE if no source knows the name.
zrv_status find_target(void* context, zrv_string_view name, zrv_machine_operand* out) {
    zrv_cg_asm_scope* scope = static_cast<zrv_cg_asm_scope*>(context);
    if (defines_label(scope, name))
        return zrv_cg_asm_label_operand(scope, name, out);
    zrv_cg_function_ctx* ctx = scope->ctx;
    if (const zrv_ir_block* block = find_block(ctx->ir_function, name)) {
        *out = zrv_cg_op_label(ZRV_LABEL_BLOCK, block->id);
        return ZRV_STATUS_OK;
    }
    if (const zrv_cg_callee* callee = zrv_cg_find_callee(ctx->codegen, name))
        return zrv_cg_op_symbol_copy(zrv_sv(callee->machine_name), 32, out);
    return ZRV_STATUS_FALSE;
}

}  // namespace

// Null arguments return INVALID_ARGUMENT and leave the scope untouched. Any later failure releases
// what was already set up, so the caller never has to release a scope whose initialization failed.
zrv_status zrv_cg_asm_scope_init(zrv_cg_asm_scope* scope, zrv_cg_function_ctx* ctx) {
    if (scope == nullptr || ctx == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *scope = zrv_cg_asm_scope{};
    scope->ctx = ctx;
    zrv_status status = zrv_cg_make_temp_name(ctx, "__ziva32_asm_", &scope->prefix);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_string_view>(&scope->labels, 4);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_cg_asm_variable>(&scope->variables, 8);
    if (status == ZRV_STATUS_OK)
        status = collect_variables(scope);
    if (status != ZRV_STATUS_OK)
        zrv_cg_asm_scope_release(scope);
    return status;
}

// Null is ignored; afterwards the scope is back to its zeroed state.
void zrv_cg_asm_scope_release(zrv_cg_asm_scope* scope) {
    if (scope == nullptr)
        return;
    zrv_owned_string_release(&scope->prefix);
    zrv_buffer_release(&scope->labels);
    zrv_buffer_release(&scope->variables);
    *scope = zrv_cg_asm_scope{};
}

// Duplicates, compared case-insensitively, return FALSE and add nothing, which lets the caller
// report ZRV_ASM_DUPLICATE_LABEL.
zrv_status zrv_cg_asm_scope_add_label(zrv_cg_asm_scope* scope, zrv_string_view name) {
    if (defines_label(scope, name))
        return ZRV_STATUS_FALSE;
    return zrv_buffer_push(&scope->labels, name);
}

// Builds the prefix, "_" and the lowercased name; with prefix P, "Loop1" becomes "P_loop1".
// Lowercasing makes "LOOP" and "loop" one label, consistent with defines_label, and the per-scope
// prefix keeps these labels apart from other asm blocks and the procedure's own labels.
zrv_status zrv_cg_asm_label_operand(const zrv_cg_asm_scope* scope, zrv_string_view name, zrv_machine_operand* out) {
    zrv_string_builder text{};
    zrv_status status = zrv_string_builder_append(&text, zrv_sv(scope->prefix));
    if (status == ZRV_STATUS_OK)
        status = zrv_string_builder_append_cstr(&text, "_");
    for (uint64_t i = 0; status == ZRV_STATUS_OK && i < name.length; ++i) {
        char folded = static_cast<char>(std::tolower(static_cast<unsigned char>(name.data[i])));
        status = zrv_string_builder_append(&text, zrv_sv(&folded, 1));
    }
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_op_label_copy(zrv_sv(text), out);
    zrv_string_builder_release(&text);
    return status;
}

// The callbacks read and extend the scope through the context pointer, so the scope must outlive
// every use of the returned table.
zrv_asm_names zrv_cg_asm_names(zrv_cg_asm_scope* scope) {
    zrv_asm_names names{};
    names.context = scope;
    names.variable = find_variable;
    names.target = find_target;
    return names;
}
