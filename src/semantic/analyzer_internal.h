// Helpers shared by the analyser's files.
#pragma once
#include <cstdint>

#include "frontend/ast.h"
#include "semantic/analyzer.h"

// The pool an id belongs to: side ids name nodes of the side pool, every other id the main one.
inline const zrv_buffer* zrv_analyzer_pool_of(const zrv_analyzer* analyzer, zrv_node_id id) {
    return zrv_ast_is_side_id(id) ? analyzer->side_nodes : analyzer->nodes;
}

inline zrv_ast_node* zrv_analyzer_node(const zrv_analyzer* analyzer, zrv_node_id id) {
    return const_cast<zrv_ast_node*>(zrv_ast_pool_node(analyzer->nodes, analyzer->side_nodes, id));
}

// Items of a payload list, or an empty range when the list does not hold T.
template <typename T>
struct zrv_list_view {
    const T* items;
    size_t count;
    const T* begin() const { return items; }
    const T* end() const { return items + count; }
};

template <typename T>
inline zrv_list_view<T> zrv_list_of(const zrv_buffer& list) {
    if (!zrv_buffer_holds<T>(&list) || list.data == nullptr)
        return {nullptr, 0};
    return {zrv_buffer_items<T>(&list), list.count};
}

// The type of a written type (a type_ref node), or the fallback when it cannot be resolved.
zrv_type_id zrv_analyzer_resolve_type(zrv_analyzer* analyzer, zrv_node_id type_node, zrv_type_id fallback);

// Walks every child of a node: statements are analysed, expressions typed; written types are left
// to the declarations that resolve them.
zrv_status zrv_analyze_children(zrv_analyzer* analyzer, zrv_node_id id);

// Types an expression that may be absent (all ones); the caller has no use for the type itself.
zrv_status zrv_analyze_optional_expression(zrv_analyzer* analyzer, zrv_node_id id);

// Type of a name from its type suffix (a$ STRING, a% INTEGER, a&& QUAD, ...); 0 when none.
zrv_type_id zrv_analyzer_suffix_type(zrv_string_view name);

// A symbol request with the fields every declaration sets; the rest stays zero.
inline zrv_symbol zrv_analyzer_symbol_request(uint32_t kind, zrv_string_view name, zrv_type_id type,
                                              uint32_t decl_node) {
    zrv_symbol request{};
    request.symbol_kind = kind;
    request.name = name;
    request.type_id = type;
    request.decl_node = decl_node;
    return request;
}

// The symbol of that name seen from the current scope, or null.
const zrv_symbol* zrv_analyzer_find_symbol(const zrv_analyzer* analyzer, zrv_string_view name);

// The symbol entered as outer.member (a member of a named enumeration), or null.
const zrv_symbol* zrv_analyzer_find_qualified(const zrv_analyzer* analyzer, zrv_string_view outer,
                                              zrv_string_view member);

// Inserts a symbol into the current scope; a name already there keeps its first declaration.
zrv_status zrv_analyzer_declare(zrv_analyzer* analyzer, const zrv_symbol* request);
// The same, reporting a name already declared in that scope at the span given (the declaring
// node's span when it is null). A parameter or local may still shadow a global.
zrv_status zrv_analyzer_declare_at(zrv_analyzer* analyzer, const zrv_symbol* request, const zrv_source_span* span);
// Enters a SUB or FUNCTION into the global scope. Two definitions of one name and a name taken by
// a variable or constant are reported; a DECLARE and the definition it announces are one
// procedure, and a procedure named like a built-in takes the name over.
zrv_status zrv_analyzer_declare_procedure(zrv_analyzer* analyzer, const zrv_ast_node* node, const zrv_symbol* request);

// Reports every named type in a written type (a type_ref node, possibly absent) that the type
// table does not know: as declared later in the module (declared_later is then set, when given)
// or as unknown. Type names compare without regard to case.
zrv_status zrv_analyzer_check_type_names(zrv_analyzer* analyzer, zrv_node_id type_node, bool* declared_later);
// The type a named type_ref names, a user type's spelling compared without regard to case;
// unknown (all ones) otherwise.
zrv_type_id zrv_analyzer_find_named_type(const zrv_analyzer* analyzer, zrv_node_id type_node);
// Whether two written types end in the same type_ref (past pointers, arrays, fixed lengths).
bool zrv_analyzer_same_written_type(const zrv_analyzer* analyzer, zrv_node_id a, zrv_node_id b);

// Reports a division by zero inside a constant expression whose value could not be computed.
zrv_status zrv_analyzer_check_constant_division(zrv_analyzer* analyzer, zrv_node_id expr);

// Reports a call (call_expr or a call statement) of a name that is neither a procedure of the
// program, a variable (an array element), a built-in nor a runtime entry.
zrv_status zrv_analyzer_check_call(zrv_analyzer* analyzer, zrv_node_id call);

// Reports, for one procedure, jumps to labels it does not define (GOTO, GOSUB, ON ... GOTO/GOSUB,
// ON ERROR GOTO, RESUME, RESTORE), duplicate labels, and EXIT or ITERATE outside a loop of their
// kind.
zrv_status zrv_analyzer_check_jumps(zrv_analyzer* analyzer, zrv_node_id procedure);

// Variables (DIM, LOCAL, STATIC) and constants declared inside a body, read from the declaration
// that the parser built in the side pool for the directive node.
zrv_status zrv_analyze_local_declaration(zrv_analyzer* analyzer, zrv_node_id node);
