// The names one ASM block may use: the labels it defines (private to the block), the
// procedure's variables (their frame slots), its BASIC labels and the module's procedures.
#pragma once
#include <cstdint>

#include "codegen/asm_front.h"
#include "codegen/machine_context.h"
#include "support/memory.h"
#include "support/strings.h"

struct zrv_cg_asm_scope {
    zrv_cg_function_ctx* ctx;
    zrv_owned_string prefix;  // machine names of the block's labels: prefix + folded name
    zrv_buffer labels;        // zrv_string_view: the labels the block defines
    zrv_buffer variables;     // zrv_cg_asm_variable: the procedure's named slots
};

struct zrv_cg_asm_variable {
    zrv_string_view name;
    int32_t displacement;  // from EBP
};

// A scope for the next ASM block of the function: its own label prefix and the variables that
// have slots so far.
zrv_status zrv_cg_asm_scope_init(zrv_cg_asm_scope* scope, zrv_cg_function_ctx* ctx);
void zrv_cg_asm_scope_release(zrv_cg_asm_scope* scope);

// Notes a label the block defines; FALSE when the block already defines it.
zrv_status zrv_cg_asm_scope_add_label(zrv_cg_asm_scope* scope, zrv_string_view name);
// The label operand of a label of the block.
zrv_status zrv_cg_asm_label_operand(const zrv_cg_asm_scope* scope, zrv_string_view name, zrv_machine_operand* out);

// The resolver the assembler front uses, over this scope.
zrv_asm_names zrv_cg_asm_names(zrv_cg_asm_scope* scope);
