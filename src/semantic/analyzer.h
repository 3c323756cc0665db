// The analyser: fills the type table with the user's types and the symbol table with the
// module's names, constants (with their values) and one scope per procedure, and stores the
// type of every expression in its node's type_id. It records no diagnostics.
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "support/status.h"
#include "semantic/symbols.h"
#include "semantic/typesys.h"

struct zrv_build_options;
struct zrv_diag_engine;

struct zrv_analyzer {
    const zrv_build_options* options;  // may be absent
    zrv_diag_engine* diag;  // stored, not used
    zrv_buffer* nodes;      // the AST node array; expression nodes receive their type_id
    zrv_type_table* types;
    zrv_symbol_table* symbols;
    uint32_t current_scope;  // where names are entered and looked up
    uint32_t current_result_type;  // return type of the procedure being walked; 0 outside one
};

zrv_status zrv_analyzer_init(zrv_analyzer* analyzer, const zrv_build_options* options, zrv_diag_engine* diag,
                             zrv_buffer* ast_nodes, zrv_type_table* types, zrv_symbol_table* symbols);
void zrv_analyzer_release(zrv_analyzer* analyzer);

// MSGBOX, PRINT and LEN as procedures of the global scope.
zrv_status zrv_analyzer_register_builtins(zrv_analyzer* analyzer);

// The declarations pass, then the bodies pass.
zrv_status zrv_analyze_module(zrv_analyzer* analyzer, uint32_t root);
zrv_status zrv_analyze_declarations_pass(zrv_analyzer* analyzer, uint32_t root);
zrv_status zrv_analyze_bodies_pass(zrv_analyzer* analyzer, uint32_t root);

zrv_status zrv_analyze_declaration(zrv_analyzer* analyzer, uint32_t node);
zrv_status zrv_analyze_procedure(zrv_analyzer* analyzer, uint32_t node);
zrv_status zrv_analyze_statement(zrv_analyzer* analyzer, uint32_t node);
// Computes the expression's type (7 when nothing better is known), stores it in the node and in
// every sub-expression, and returns it in out_type.
zrv_status zrv_analyze_expression(zrv_analyzer* analyzer, uint32_t node, uint32_t* out_type);

// Value of a constant expression; out_value is zeroed first and stays zero on failure.
zrv_status zrv_const_eval_expression(zrv_analyzer* analyzer, uint32_t node, zrv_const_value* out_value);
