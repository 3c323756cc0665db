// Turning a written type (a type_ref node) into a type id of the table.
#include "frontend/ast.h"
#include "semantic/typesys.h"

namespace {

// Indexed by the AST built-in id; 18 and 24 name no written type but still map, so that every
// id below the table's end has a type.
constexpr zrv_type_id kBuiltinMapping[] = {
    ZRV_TYPE_ID_VOID,      // 0 VOID
    ZRV_TYPE_ID_LONG,      // 1 ANY
    ZRV_TYPE_ID_INTEGER,   // 2 INTEGER
    ZRV_TYPE_ID_LONG,      // 3 LONG
    ZRV_TYPE_ID_QUAD,      // 4 QUAD
    ZRV_TYPE_ID_BIT,       // 5 BIT
    ZRV_TYPE_ID_SBIT,      // 6 SBIT
    ZRV_TYPE_ID_BYTE,      // 7 BYTE
    ZRV_TYPE_ID_WORD,      // 8 WORD
    ZRV_TYPE_ID_DWORD,     // 9 DWORD
    ZRV_TYPE_ID_SINGLE,    // 10 SINGLE
    ZRV_TYPE_ID_DOUBLE,    // 11 DOUBLE
    ZRV_TYPE_ID_EXTENDED,  // 12 EXTENDED
    ZRV_TYPE_ID_CURRENCY,  // 13 CURRENCY
    ZRV_TYPE_ID_CURRENCYX, // 14 CURRENCYX
    ZRV_TYPE_ID_STRING,    // 15 STRING
    ZRV_TYPE_ID_WSTRING,   // 16 WSTRING
    ZRV_TYPE_ID_ASCIZ,     // 17 ASCIIZ
    ZRV_TYPE_ID_FIELD_STRING, // 18
    ZRV_TYPE_ID_VARIANT,   // 19 VARIANT
    ZRV_TYPE_ID_GUID,      // 20 GUID
    ZRV_TYPE_ID_LONG,      // 21 IUNKNOWN: interfaces are 32-bit pointers
    ZRV_TYPE_ID_LONG,      // 22 IDISPATCH
    ZRV_TYPE_ID_LONG,      // 23 IAUTOMATION
    ZRV_TYPE_ID_LONG,      // 24
    ZRV_TYPE_ID_BOOLEAN,   // 25 BOOL, BOOLEAN
};

constexpr size_t kBuiltinCount = sizeof kBuiltinMapping / sizeof kBuiltinMapping[0];

// A user type (TYPE, UNION, ENUM) of exactly that name. The built-in records are not searched:
// their names label the table, they are not names a program writes.
zrv_type_id find_user_type(const zrv_type_table* table, zrv_string_view name) {
    for (zrv_type_id id = ZRV_TYPE_ID_FIRST_USER;; ++id) {
        const zrv_type_record* record = zrv_type_table_get(table, id);
        if (record == nullptr)
            return ZRV_TYPE_ID_UNKNOWN;
        if (zrv_string_view_equals(record->name, name))
            return id;
    }
}

}  // namespace

zrv_status zrv_type_table_intern_ast_type(zrv_type_table* table, const zrv_buffer* ast_nodes, uint32_t node_id,
                                          zrv_type_id* out_id) {
    if (out_id == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out_id = ZRV_TYPE_ID_UNKNOWN;
    if (node_id == ZRV_NODE_NONE) {
        *out_id = ZRV_TYPE_ID_NONE;  // no type was written
        return ZRV_STATUS_OK;
    }
    const zrv_ast_node* node = zrv_ast_node_const_ptr(ast_nodes, node_id);
    if (table == nullptr || node == nullptr || node->kind != ZRV_AST_TYPE_REF)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_type_ref& ref = *node->as.type_ref;
    switch (ref.type_kind) {
    case ZRV_AST_TYPE_BUILTIN:
        if (ref.builtin_id >= kBuiltinCount)
            return ZRV_STATUS_INVALID_ARGUMENT;
        *out_id = kBuiltinMapping[ref.builtin_id];
        return ZRV_STATUS_OK;
    case ZRV_AST_TYPE_NAMED: {
        // The parser makes built-in names built-in nodes; a hand-made tree may still name one.
        int32_t builtin = zrv_ast_builtin_from_name(ref.name);
        if (builtin >= 0) {
            *out_id = kBuiltinMapping[builtin];
            return ZRV_STATUS_OK;
        }
        zrv_type_id id = find_user_type(table, ref.name);
        if (id == ZRV_TYPE_ID_UNKNOWN)
            return ZRV_STATUS_NOT_FOUND;
        *out_id = id;
        return ZRV_STATUS_OK;
    }
    case ZRV_AST_TYPE_POINTER:
        *out_id = ZRV_TYPE_ID_LONG;  // pointers are 32-bit
        return ZRV_STATUS_OK;
    case ZRV_AST_TYPE_FIXED_STRING:
        *out_id = ZRV_TYPE_ID_STRING;
        return ZRV_STATUS_OK;
    case ZRV_AST_TYPE_ARRAY:
    case ZRV_AST_TYPE_RESERVED:
        return ZRV_STATUS_UNIMPLEMENTED;
    default:
        return ZRV_STATUS_INVALID_ARGUMENT;
    }
}
