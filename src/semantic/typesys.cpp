/*
 * Keeps the analyser's types in one buffer, indexed by id: the type with id n is element n - 1.
 * Init prepares an empty buffer and starts the id counter at 1. Registering the built-ins next
 * gives them ids 1 to 21 in the table's order, so user types added later start at
 * ZRV_TYPE_ID_FIRST_USER. Every record passes through append_record, which takes the next id and
 * hands it back if the push fails, keeping ids dense. Lookup is by id directly or by name with a
 * linear scan. Release frees each record's member list.
 */
#include "semantic/typesys.h"

namespace {

// One row of the built-in table: kind, name, size in bytes and alignment.
struct builtin_type {
    uint32_t kind;
    const char* name;
    uint32_t size;
    uint32_t align;
};

// Registration order fixes the ids 1 to 21. Strings of every kind are 32-bit handles.
constexpr builtin_type kBuiltinTypes[] = {
    {ZRV_TYPE_KIND_VOID, "VOID", 0, 1},
    {ZRV_TYPE_KIND_BIT, "BIT", 1, 1},
    {ZRV_TYPE_KIND_SBIT, "SBIT", 1, 1},
    {ZRV_TYPE_KIND_BYTE, "BYTE", 1, 1},
    {ZRV_TYPE_KIND_WORD, "WORD", 2, 2},
    {ZRV_TYPE_KIND_INTEGER, "INTEGER", 2, 2},
    {ZRV_TYPE_KIND_LONG, "LONG", 4, 4},
    {ZRV_TYPE_KIND_DWORD, "DWORD", 4, 4},
    {ZRV_TYPE_KIND_QUAD, "QUAD", 8, 8},
    {ZRV_TYPE_KIND_BOOLEAN, "BOOLEAN", 4, 4},
    {ZRV_TYPE_KIND_SINGLE, "SINGLE", 4, 4},
    {ZRV_TYPE_KIND_DOUBLE, "DOUBLE", 8, 8},
    {ZRV_TYPE_KIND_EXTENDED, "EXTENDED", 10, 16},
    {ZRV_TYPE_KIND_CURRENCY, "CURRENCY", 8, 8},
    {ZRV_TYPE_KIND_CURRENCYX, "CURRENCYX", 16, 16},
    {ZRV_TYPE_KIND_STRING, "STRING", 4, 4},
    {ZRV_TYPE_KIND_WSTRING, "WSTRING", 4, 4},
    {ZRV_TYPE_KIND_ASCIZ, "ASCIZ", 4, 4},
    {ZRV_TYPE_KIND_FIELD_STRING, "FIELD_STRING", 4, 4},
    {ZRV_TYPE_KIND_VARIANT, "VARIANT", 16, 16},
    {ZRV_TYPE_KIND_GUID, "GUID", 16, 16},
};
// The table must fill exactly ids 1 to 21: 21 rows against ZRV_TYPE_ID_FIRST_USER 22, minus one.
static_assert(sizeof kBuiltinTypes / sizeof kBuiltinTypes[0] == ZRV_TYPE_ID_FIRST_USER - 1);

bool table_usable(const zrv_type_table* table) {
    return table != nullptr && zrv_buffer_holds<zrv_type_record>(&table->types);
}

// A null table is an argument error. A table whose buffer was never set up, or was released, is a
// state error.
zrv_status append_record(zrv_type_table* table, zrv_type_record* record) {
    if (!table_usable(table))
        return table == nullptr ? ZRV_STATUS_INVALID_ARGUMENT : ZRV_STATUS_INVALID_STATE;
    zrv_type_id id = zrv_type_table_allocate_id(table);
    if (id == ZRV_TYPE_ID_UNKNOWN)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    record->id = id;
    zrv_status status = zrv_buffer_push(&table->types, *record);
    if (status != ZRV_STATUS_OK) {
        // Rewinding the counter keeps the id of record n equal to its position n - 1 after a
        // failed push.
        table->next_type_id = id;  // the id was not used
        return status;
    }
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_type_table_init(zrv_type_table* table) {
    if (table == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *table = zrv_type_table{};
    // Ids count from 1, matching the element n - 1 rule used by zrv_type_table_get.
    ZRV_TRY(zrv_buffer_init_for<zrv_type_record>(&table->types, 16));
    table->next_type_id = 1;
    return ZRV_STATUS_OK;
}

// The first failure stops registration, leaving the rows before it in the table.
zrv_status zrv_type_table_register_builtin_types(zrv_type_table* table) {
    for (const builtin_type& type : kBuiltinTypes)
        ZRV_TRY(zrv_type_table_add_builtin(table, type.kind, type.name, type.size, type.align));
    return ZRV_STATUS_OK;
}

// The counter stops at all ones and never wraps to 0, because all ones is the unknown-type marker.
zrv_type_id zrv_type_table_allocate_id(zrv_type_table* table) {
    if (table == nullptr || table->next_type_id == ZRV_TYPE_ID_UNKNOWN)
        return ZRV_TYPE_ID_UNKNOWN;
    return table->next_type_id++;
}

zrv_status zrv_type_table_add_builtin(zrv_type_table* table, uint32_t kind, const char* name, uint32_t size,
                                      uint32_t align) {
    // Built-ins get a zeroed record, so they own no member list and have no underlying type.
    zrv_type_record record{};
    record.type_kind = kind;
    record.name = zrv_sv(name);
    record.size = size;
    record.align = align;
    return append_record(table, &record);
}

zrv_status zrv_type_table_add(zrv_type_table* table, zrv_type_record* record, zrv_type_id* out_id) {
    if (record == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // On success record->id holds the new id; the record is copied into the table by value.
    ZRV_TRY(append_record(table, record));
    if (out_id != nullptr)
        *out_id = record->id;
    return ZRV_STATUS_OK;
}

const zrv_type_record* zrv_type_table_get(const zrv_type_table* table, zrv_type_id id) {
    // Ids 0 and all ones are rejected. With the 21 built-ins only, id 22 exceeds the count and
    // also gives null.
    if (!table_usable(table) || id == ZRV_TYPE_ID_NONE || id == ZRV_TYPE_ID_UNKNOWN || id > table->types.count)
        return nullptr;
    return zrv_buffer_at<zrv_type_record>(&table->types, id - 1);
}

zrv_type_id zrv_type_table_find(const zrv_type_table* table, zrv_string_view name, bool case_insensitive) {
    if (!table_usable(table))
        return ZRV_TYPE_ID_UNKNOWN;
    // This scan covers the built-in records too, so "LONG" finds id 7. The first record with a
    // matching name wins.
    for (size_t i = 0; i < table->types.count; ++i) {
        const zrv_type_record* record = zrv_buffer_at<zrv_type_record>(&table->types, i);
        bool same = case_insensitive ? zrv_string_view_iequals(record->name, name)
                                     : zrv_string_view_equals(record->name, name);
        if (same)
            return record->id;
    }
    return ZRV_TYPE_ID_UNKNOWN;
}

// Member names always compare without regard to case; the first match in field order is returned.
const zrv_type_member* zrv_type_record_find_member(const zrv_type_record* record, zrv_string_view name) {
    if (record == nullptr || !zrv_buffer_holds<zrv_type_member>(&record->members))
        return nullptr;
    for (size_t i = 0; i < record->members.count; ++i) {
        const zrv_type_member* member = zrv_buffer_at<zrv_type_member>(&record->members, i);
        if (zrv_string_view_iequals(member->name, name))
            return member;
    }
    return nullptr;
}

void zrv_type_table_release(zrv_type_table* table) {
    if (table == nullptr)
        return;
    // The per-record lists are freed before the buffer that holds the records.
    if (zrv_buffer_holds<zrv_type_record>(&table->types)) {
        // Only TYPE, UNION and the reserved kind own a list; the others have an empty buffer.
        for (size_t i = 0; i < table->types.count; ++i)
            zrv_buffer_release(&zrv_buffer_at<zrv_type_record>(&table->types, i)->members);
    }
    zrv_buffer_release(&table->types);
    *table = zrv_type_table{};
}
