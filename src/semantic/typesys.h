// Type table of the analyser: every type a small numeric id with kind, name, size and alignment.
// The built-in types come first at fixed ids; the user's TYPE, UNION and ENUM declarations follow.
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "support/status.h"
#include "support/strings.h"

// Ids start at 1; 0 means "no type"; all ones is an unknown type where an operation fails.
using zrv_type_id = uint32_t;
inline constexpr zrv_type_id ZRV_TYPE_ID_NONE = 0;
inline constexpr zrv_type_id ZRV_TYPE_ID_UNKNOWN = 0xFFFFFFFFu;

// Fixed ids of the built-in types (registration order).
inline constexpr zrv_type_id ZRV_TYPE_ID_VOID = 1;
inline constexpr zrv_type_id ZRV_TYPE_ID_BIT = 2;
inline constexpr zrv_type_id ZRV_TYPE_ID_SBIT = 3;
inline constexpr zrv_type_id ZRV_TYPE_ID_BYTE = 4;
inline constexpr zrv_type_id ZRV_TYPE_ID_WORD = 5;
inline constexpr zrv_type_id ZRV_TYPE_ID_INTEGER = 6;
inline constexpr zrv_type_id ZRV_TYPE_ID_LONG = 7;
inline constexpr zrv_type_id ZRV_TYPE_ID_DWORD = 8;
inline constexpr zrv_type_id ZRV_TYPE_ID_QUAD = 9;
inline constexpr zrv_type_id ZRV_TYPE_ID_BOOLEAN = 10;
inline constexpr zrv_type_id ZRV_TYPE_ID_SINGLE = 11;
inline constexpr zrv_type_id ZRV_TYPE_ID_DOUBLE = 12;
inline constexpr zrv_type_id ZRV_TYPE_ID_EXTENDED = 13;
inline constexpr zrv_type_id ZRV_TYPE_ID_CURRENCY = 14;
inline constexpr zrv_type_id ZRV_TYPE_ID_CURRENCYX = 15;
inline constexpr zrv_type_id ZRV_TYPE_ID_STRING = 16;
inline constexpr zrv_type_id ZRV_TYPE_ID_WSTRING = 17;
inline constexpr zrv_type_id ZRV_TYPE_ID_ASCIZ = 18;
inline constexpr zrv_type_id ZRV_TYPE_ID_FIELD_STRING = 19;
inline constexpr zrv_type_id ZRV_TYPE_ID_VARIANT = 20;
inline constexpr zrv_type_id ZRV_TYPE_ID_GUID = 21;
inline constexpr zrv_type_id ZRV_TYPE_ID_FIRST_USER = 22;

enum zrv_type_kind : uint32_t {
    ZRV_TYPE_KIND_VOID = 1,
    ZRV_TYPE_KIND_INTEGER = 2,
    ZRV_TYPE_KIND_LONG = 3,
    ZRV_TYPE_KIND_QUAD = 4,
    ZRV_TYPE_KIND_BIT = 5,
    ZRV_TYPE_KIND_SBIT = 6,
    ZRV_TYPE_KIND_BYTE = 7,
    ZRV_TYPE_KIND_WORD = 8,
    ZRV_TYPE_KIND_DWORD = 9,
    ZRV_TYPE_KIND_SINGLE = 10,
    ZRV_TYPE_KIND_DOUBLE = 11,
    ZRV_TYPE_KIND_EXTENDED = 12,
    ZRV_TYPE_KIND_CURRENCY = 13,
    ZRV_TYPE_KIND_CURRENCYX = 14,
    ZRV_TYPE_KIND_STRING = 15,
    ZRV_TYPE_KIND_WSTRING = 16,
    ZRV_TYPE_KIND_ASCIZ = 17,
    ZRV_TYPE_KIND_FIELD_STRING = 18,
    ZRV_TYPE_KIND_VARIANT = 19,
    ZRV_TYPE_KIND_GUID = 20,
    ZRV_TYPE_KIND_BOOLEAN = 21,
    ZRV_TYPE_KIND_ARRAY = 23,     // read by the lowering; nothing here makes it
    ZRV_TYPE_KIND_RESERVED = 24,  // owns one further list (kept in members)
    ZRV_TYPE_KIND_TYPE = 25,
    ZRV_TYPE_KIND_UNION = 26,
    ZRV_TYPE_KIND_ENUM = 27,
};

// One field of a TYPE or UNION.
struct zrv_type_member {
    zrv_string_view name;
    zrv_type_id type_id;
    uint32_t offset;
    uint32_t size;
};

struct zrv_type_record {
    zrv_type_id id;
    uint32_t type_kind;
    zrv_string_view name;  // static text for built-ins, a view into the AST for user types
    uint32_t size;
    uint32_t align;
    uint32_t reserved[2];
    zrv_buffer members;           // TYPE and UNION: zrv_type_member in field order
    zrv_type_id underlying_type;  // ENUM
};

struct zrv_type_table {
    zrv_buffer types;  // zrv_type_record; the record with id n is element n - 1
    uint32_t next_type_id;
};

zrv_status zrv_type_table_init(zrv_type_table* table);
zrv_status zrv_type_table_register_builtin_types(zrv_type_table* table);
// The next id, or all ones for a null table.
zrv_type_id zrv_type_table_allocate_id(zrv_type_table* table);
zrv_status zrv_type_table_add_builtin(zrv_type_table* table, uint32_t kind, const char* name, uint32_t size,
                                      uint32_t align);
// Appends a user type with the next id; the record takes ownership of record->members.
// record->id is set to the new id, which also goes to out_id (optional).
zrv_status zrv_type_table_add(zrv_type_table* table, zrv_type_record* record, zrv_type_id* out_id);
// The record, or null for id 0, all ones, or an id beyond the records.
const zrv_type_record* zrv_type_table_get(const zrv_type_table* table, zrv_type_id id);
// First record with that name (exactly, or ASCII case-insensitively when asked); all ones when none.
zrv_type_id zrv_type_table_find(const zrv_type_table* table, zrv_string_view name, bool case_insensitive);
// The member of a TYPE or UNION record by name (case-insensitive), or null.
const zrv_type_member* zrv_type_record_find_member(const zrv_type_record* record, zrv_string_view name);
// Turns a type_ref node of the AST node array into a type id (0 when node_id is all ones).
zrv_status zrv_type_table_intern_ast_type(zrv_type_table* table, const zrv_buffer* ast_nodes, uint32_t node_id,
                                          zrv_type_id* out_id);
void zrv_type_table_release(zrv_type_table* table);
