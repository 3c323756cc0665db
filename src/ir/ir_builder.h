// Appending functions, blocks, instructions and globals to an IR module. The builder keeps the
// cursor lowering works at: the current function, the block instructions go into, and the
// labels of the current function. Its function and block references point into lists that move
// when they grow; the builder's own operations re-find them, and code that appends to those
// lists directly calls the refresh operations afterwards.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "ir/ir.h"
#include "support/options.h"

struct zrv_ir_label_target {
    zrv_string_view name;
    uint32_t block_id;
};

struct zrv_ir_builder {
    const zrv_build_options* options;  // may be null
    zrv_ir_module* module;
    zrv_ir_function* function;  // current function, or null
    zrv_ir_block* block;        // active block, or null
    uint32_t function_id;       // ids the two references are re-found by
    uint32_t block_id;
    zrv_buffer label_targets;  // zrv_ir_label_target of the current function
};

zrv_status zrv_ir_builder_init(zrv_ir_builder* builder, const zrv_build_options* options, zrv_ir_module* module);
void zrv_ir_builder_release(zrv_ir_builder* builder);

// ---- functions and blocks -------------------------------------------------------

// Appends a function with the next function id, return type, one type-5 entry per parameter
// and its entry block; the parameters get consecutive value ids (first_param_value). The new
// function becomes current with its entry block active and an empty label list. Convention,
// alias, library and the flags are left for the caller to set on *out.
zrv_status zrv_ir_add_function(zrv_ir_builder* builder, zrv_string_view name, uint32_t return_type,
                               uint32_t param_count, zrv_ir_function** out);
// The same in two steps, so that every procedure of a program can be known (name, parameters,
// result, convention) before any body is lowered: declare appends the record with its id and
// parameter types but no blocks and no parameter values; open gives a declared function its
// entry block and parameter values and makes it current, exactly as zrv_ir_add_function would
// have at that point (so ids do not depend on when the function was declared).
zrv_status zrv_ir_declare_function(zrv_ir_builder* builder, zrv_string_view name, uint32_t return_type,
                                   uint32_t param_count, size_t* out_index);
zrv_status zrv_ir_open_function(zrv_ir_builder* builder, size_t index, zrv_ir_function** out);
// Leaves the current function: its label list is released, nothing is current or active.
void zrv_ir_end_function(zrv_ir_builder* builder);

// New block of the current function (the id is taken even when creation then fails); the name
// view is kept. Does not change the active block. Null without a current function.
zrv_ir_block* zrv_ir_add_block(zrv_ir_builder* builder, zrv_string_view name);
zrv_ir_block* zrv_ir_lookup_block(zrv_ir_builder* builder, zrv_string_view name);
zrv_ir_block* zrv_ir_lookup_block_by_id(zrv_ir_builder* builder, uint32_t id);
// Nothing changes when the current function has no such block.
void zrv_ir_set_active_block_by_name(zrv_ir_builder* builder, zrv_string_view name);
void zrv_ir_set_active_block(zrv_ir_builder* builder, uint32_t block_id);
void zrv_ir_refresh_current_function(zrv_ir_builder* builder);
void zrv_ir_refresh_active_block(zrv_ir_builder* builder);

// ---- values and instructions ------------------------------------------------------

// The next value id (0 without a module).
uint32_t zrv_ir_alloc_value_id(zrv_ir_builder* builder);
// Appends a zeroed instruction to the active block, with a fresh result id when has_result.
// The pointer is valid until the next instruction is appended to the block. Null without an
// active block or when the list cannot grow.
zrv_ir_instruction* zrv_ir_emit_instr(zrv_ir_builder* builder, uint32_t opcode, uint32_t type, bool has_result);
zrv_ir_instruction* zrv_ir_emit_instr_noresult(zrv_ir_builder* builder, uint32_t opcode, uint32_t type);

// One call for a whole instruction; out_result (may be null) receives the result id, 0 when
// there is none. INVALID_STATE without an active block.
struct zrv_ir_emit_fields {
    zrv_string_view symbol;
    int64_t immediate;
};
zrv_status zrv_ir_emit(zrv_ir_builder* builder, uint32_t opcode, uint32_t type, bool has_result,
                       std::initializer_list<zrv_ir_operand> operands, zrv_ir_emit_fields fields,
                       uint32_t* out_result);
// `const` of a string literal placed in the pool: type 10, symbol its name, immediate
// offset << 32 | length.
zrv_status zrv_ir_emit_string_const(zrv_ir_builder* builder, zrv_string_view bytes, uint32_t* out_result);

// ---- variables, globals and labels ----------------------------------------------------

// Result of the `alloca` with exactly this symbol, searching the current function's blocks
// from the last to the first; 0 when none or the name is empty.
uint32_t zrv_ir_find_local_var(zrv_ir_builder* builder, zrv_string_view name);
bool zrv_ir_find_global_var(zrv_ir_builder* builder, zrv_string_view name);
// Public initialised global of size zero bytes (alignment: the size up to 4, else 4). out (may
// be null) receives the new record, valid until the next global is added.
zrv_status zrv_ir_register_global(zrv_ir_builder* builder, zrv_string_view name, uint32_t size,
                                  zrv_ir_global** out);
zrv_status zrv_ir_add_label_target(zrv_ir_builder* builder, zrv_string_view name, uint32_t block_id);
// Block id recorded for the label in the current function, or 0.
uint32_t zrv_ir_find_label_target(zrv_ir_builder* builder, zrv_string_view name);
