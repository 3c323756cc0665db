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

// Takes the module's functions as soon as they are final, so that a large program's IR need not
// be alive all at once. Every procedure is declared (name, parameters, result, convention,
// whether its address is taken) before the first call; `ready` then says that functions
// [0, count) will not change any more and may be consumed (their blocks released). A function
// that lowering may still change (the entry procedure, which learns at the end whether it must
// set up the x87 first, and everything after it) is held until lowering returns, when every
// function is final. A failing `ready` stops the lowering with its status.
struct zrv_lowering_sink {
    void* data;
    zrv_status (*ready)(void* data, size_t count);
};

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
    const zrv_lowering_sink* sink;  // may be null: the whole module is built first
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
