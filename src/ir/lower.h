// Lowering: turns the analysed module into the IR module. Constructs that cannot be compiled
// soundly yet are reported as semantic errors (codes from 2010, beside the analyser's) and stop
// the lowering with ZRV_STATUS_SEMANTIC_ERROR; nothing is dropped silently.
#pragma once
#include <cstdint>

#include "frontend/ast.h"
#include "ir/ir.h"
#include "ir/ir_builder.h"
#include "semantic/symbols.h"
#include "semantic/typesys.h"
#include "support/diagnostics.h"
#include "support/options.h"

struct zrv_lowering_state;

// What lowering reads and writes. The caller fills the references; the state is lowering's own.
struct zrv_lowering {
    const zrv_build_options* options;  // may be null: the entry procedure is then ZRMAIN
    zrv_diag_engine* diagnostics;      // receives the errors; may be null
    zrv_ast_module* ast;
    zrv_type_table* types;
    zrv_symbol_table* symbols;
    zrv_ir_builder* builder;  // through which the module is reached
    uint32_t error_count;
    zrv_lowering_state* state;  // created and released by zrv_ir_lower_module
};

// Lowers the whole module (fixed types, globals, procedures). SEMANTIC_ERROR after a reported
// error; INVALID_ARGUMENT when a reference is missing.
zrv_status zrv_ir_lower_module(zrv_lowering* ctx, zrv_node_id root);

// The value of an integer literal's text by the lexer's rules (radix prefixes, '_' separators,
// a trailing type suffix ignored); saturates to all ones on overflow.
uint64_t parse_int_lexeme(zrv_string_view text);

// True when name is builtin, builtin followed by "$", or builtin with "$" and anything after;
// compared without regard to case.
bool zrv_is_builtin_name(zrv_string_view name, zrv_string_view builtin);
