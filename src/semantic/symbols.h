// Scoped symbol table of the analyser: variables, constants, procedures and parameters with their
// type ids, in a global scope and one scope per procedure.
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "support/status.h"
#include "support/strings.h"
#include "frontend/token.h"

inline constexpr uint32_t ZRV_SCOPE_NONE = 0xFFFFFFFFu;
inline constexpr uint32_t ZRV_SYMBOL_NONE = 0xFFFFFFFFu;

enum zrv_symbol_kind : uint32_t {
    ZRV_SYMBOL_VARIABLE = 1,
    ZRV_SYMBOL_CONSTANT = 2,
    ZRV_SYMBOL_PROCEDURE = 3,
    ZRV_SYMBOL_PARAMETER = 4,
};

// Value of a constant. value_kind is the token kind of the literal it came from (integer 7,
// real 8, string 9, wide string 10) or 0 when no value was computed.
struct zrv_const_value {
    uint32_t value_kind;
    uint64_t reserved;
    union {
        int64_t integer;
        zrv_extended real;
        zrv_string_view string;  // the literal's content between the quotes, undecoded
    } payload;
};

struct zrv_symbol {
    uint32_t id;  // from 1
    uint32_t symbol_kind;
    zrv_string_view name;  // not owned: the AST, static text, or the table's own names
    uint32_t type_id;
    uint32_t scope_id;
    uint32_t decl_node;  // declaring AST node; all ones for built-ins, 0 for parameters
    uint32_t spare;
    zrv_const_value value;  // constants only; zero otherwise
};

struct zrv_scope {
    uint32_t id;
    uint32_t parent;  // all ones for the global scope
    uint32_t owner;
    zrv_buffer symbol_ids;  // u32 in insertion order
};

struct zrv_symbol_table {
    zrv_buffer scopes;   // zrv_scope; the scope with id n is element n
    zrv_buffer symbols;  // zrv_symbol; the symbol with id n is element n - 1
    uint32_t global_scope;
    uint32_t next_scope_id;
    uint32_t next_symbol_id;
    zrv_arena names;  // names made by the analyser (such as Enum.Member)
    // u32 symbol ids by scope and name without regard to case, open addressing (0 is a free
    // slot), so that a lookup does not walk a scope of thousands of globals. Made by the first
    // insert; a table without it is searched scope by scope.
    zrv_buffer index;
};

zrv_status zrv_symbol_table_init(zrv_symbol_table* table);
zrv_status zrv_symbol_table_open_scope(zrv_symbol_table* table, uint32_t parent, uint32_t owner, uint32_t* out_id);
// Adds a copy of the request (kind, name, type, declaring node, spare word, value) to the scope.
// A name already in that same scope gives ZRV_STATUS_ALREADY_EXISTS; names of enclosing scopes
// may be shadowed.
zrv_status zrv_symbol_table_insert(zrv_symbol_table* table, uint32_t scope, const zrv_symbol* request,
                                   uint32_t* out_id);
// Innermost symbol of that name from the scope outwards, or all ones.
uint32_t zrv_symbol_table_lookup(const zrv_symbol_table* table, uint32_t scope, zrv_string_view name,
                                 bool case_insensitive);
// The symbol of that name in the scope itself (no enclosing scopes), or all ones.
uint32_t zrv_symbol_table_lookup_local(const zrv_symbol_table* table, uint32_t scope, zrv_string_view name,
                                       bool case_insensitive);
const zrv_symbol* zrv_symbol_table_get(const zrv_symbol_table* table, uint32_t id);
zrv_symbol* zrv_symbol_table_get_symbol_mutable(zrv_symbol_table* table, uint32_t id);
const zrv_scope* zrv_symbol_table_get_scope(const zrv_symbol_table* table, uint32_t id);
// Copies a name into storage the table owns, for names that exist in no source text.
zrv_status zrv_symbol_table_own_name(zrv_symbol_table* table, zrv_string_view name, zrv_string_view* out);
bool zrv_symbol_name_matches(zrv_string_view a, zrv_string_view b, bool case_insensitive);
void zrv_symbol_table_release(zrv_symbol_table* table);
