// The analyser: fills the type table with the user's types and the symbol table with the
// module's names, constants (with their values) and one scope per procedure, and stores the
// type of every expression in its node's type_id. Errors in the program are recorded as
// diagnostics (category semantic); the analysis then ends with ZRV_STATUS_SEMANTIC_ERROR.
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "support/source_manager.h"
#include "support/status.h"
#include "semantic/symbols.h"
#include "semantic/typesys.h"

struct zrv_build_options;
struct zrv_diag_engine;

struct zrv_analyzer {
    const zrv_build_options* options;  // may be absent
    zrv_diag_engine* diag;  // receives the semantic errors; may be absent
    zrv_buffer* nodes;      // the AST node array; expression nodes receive their type_id
    // The AST module's side pool: the declarations inside bodies, which a directive node names by
    // a flagged id (see zrv_ast_module). Without it such declarations are malformed input.
    zrv_buffer* side_nodes;
    zrv_type_table* types;
    zrv_symbol_table* symbols;
    uint32_t current_scope;  // where names are entered and looked up
    uint32_t current_result_type;  // return type of the procedure being walked; 0 outside one
    uint32_t error_count;          // semantic errors reported so far
};

// Diagnostic codes of the analyser.
inline constexpr uint32_t ZRV_SEM_ERR_DUPLICATE_PROCEDURE = 2001;
inline constexpr uint32_t ZRV_SEM_ERR_DUPLICATE_NAME = 2002;       // variable or constant in one scope
inline constexpr uint32_t ZRV_SEM_ERR_UNKNOWN_TYPE = 2003;
inline constexpr uint32_t ZRV_SEM_ERR_CONST_DIVISION = 2004;      // constant division by zero
inline constexpr uint32_t ZRV_SEM_ERR_UNKNOWN_PROCEDURE = 2005;
inline constexpr uint32_t ZRV_SEM_ERR_UNKNOWN_LABEL = 2006;
inline constexpr uint32_t ZRV_SEM_ERR_JUMP_OUTSIDE_LOOP = 2007;   // EXIT or ITERATE outside its loop
inline constexpr uint32_t ZRV_SEM_ERR_TYPE_NOT_DECLARED_YET = 2008;  // a TYPE used before its declaration
inline constexpr uint32_t ZRV_SEM_ERR_DUPLICATE_LABEL = 2009;     // two labels of one name in a procedure
// Codes of the lowering, which reports what it cannot compile soundly yet.
inline constexpr uint32_t ZRV_SEM_ERR_NOT_AVAILABLE = 2010;       // a built-in whose runtime part is not built yet
inline constexpr uint32_t ZRV_SEM_ERR_FLOATING_POINT = 2011;      // SINGLE, DOUBLE, EXTENDED or a fractional literal
inline constexpr uint32_t ZRV_SEM_ERR_NOT_ASSIGNABLE = 2012;      // a target that holds no variable
inline constexpr uint32_t ZRV_SEM_ERR_UNSUPPORTED = 2013;         // a construct the compiler cannot lower yet
inline constexpr uint32_t ZRV_SEM_ERR_ARGUMENT_COUNT = 2014;      // too few or too many arguments

// Records a semantic error at the node's span (message formatted like printf) and counts it.
// Returns OK when the record was kept, so that the analysis can go on and report more; the
// module's analysis ends with ZRV_STATUS_SEMANTIC_ERROR when any error was counted.
zrv_status zrv_analyzer_error(zrv_analyzer* analyzer, uint32_t node, uint32_t code, const char* format, ...)
    ZRV_PRINTF_FORMAT(4, 5);
// The same at a span of its own (a declarator's or a parameter's name, which has no node).
zrv_status zrv_analyzer_error_at(zrv_analyzer* analyzer, const zrv_source_span* span, uint32_t code,
                                 const char* format, ...) ZRV_PRINTF_FORMAT(4, 5);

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
