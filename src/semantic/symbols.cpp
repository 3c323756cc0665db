/*
 * Keeps named symbols in nested scopes and finds them by name, ignoring case or not. Scopes and
 * symbols live in two growable buffers and are addressed by dense ids. Scope n is element n, with
 * the global scope at 0. Symbol n is element n - 1. Insert appends to the symbol list and to the
 * scope's own id list, then enters the symbol into a shared open-addressing index keyed by scope
 * and case-blind name. Until the first insert builds that index, lookups scan each scope's id
 * list. Lookup climbs parent links outwards from a scope.
 */
#include "semantic/symbols.h"

#include <cstring>

namespace {

// Starting element counts for the global scope's id list and for every other scope's id list; the
// buffers grow past these.
constexpr size_t kGlobalScopeCapacity = 16;
constexpr size_t kScopeCapacity = 8;

// Both buffers must hold their element types before any scope or symbol is read; a released or
// zeroed table fails here.
bool table_usable(const zrv_symbol_table* table) {
    return table != nullptr && zrv_buffer_holds<zrv_scope>(&table->scopes) &&
           zrv_buffer_holds<zrv_symbol>(&table->symbols);
}

// ZRV_SCOPE_NONE is rejected, which ends a parent walk at the global scope, whose parent is all
// ones.
zrv_scope* scope_at(const zrv_symbol_table* table, uint32_t id) {
    if (!table_usable(table) || id == ZRV_SCOPE_NONE || id >= table->scopes.count)
        return nullptr;
    return zrv_buffer_at<zrv_scope>(&table->scopes, id);
}

// Builds the scope's id list first and pushes the scope by value into the table. If that push
// fails, the list is freed here, because no scope owns it yet.
zrv_status push_scope(zrv_symbol_table* table, uint32_t parent, uint32_t owner, size_t capacity, uint32_t id) {
    zrv_scope scope{};
    scope.id = id;
    scope.parent = parent;
    scope.owner = owner;
    ZRV_TRY(zrv_buffer_init_for<uint32_t>(&scope.symbol_ids, capacity));
    zrv_status status = zrv_buffer_push(&table->scopes, scope);
    if (status != ZRV_STATUS_OK)
        zrv_buffer_release(&scope.symbol_ids);
    return status;
}

// ---- the index --------------------------------------------------------------------

// The slot a name starts probing from in a scope, from the name's case-blind hash: a lookup that
// climbs through several scopes hashes the name once.
uint32_t scoped_hash(uint32_t scope_id, uint32_t name_hash) { return name_hash ^ (scope_id * 2654435761u); }

// An index of zero slots counts as absent, so callers fall back to scanning the scope lists.
bool index_usable(const zrv_symbol_table* table) {
    return zrv_buffer_holds<uint32_t>(&table->index) && table->index.count != 0;
}

// The slot that holds the symbol of that name in the scope, or the free slot where it would go.
uint32_t* index_slot(const zrv_symbol_table* table, uint32_t scope_id, zrv_string_view name, uint32_t name_hash) {
    // The slot count is always a power of two (64, then doubled), so masking wraps the probe: with
    // 64 slots, 70 & 63 gives 6.
    size_t mask = table->index.count - 1;
    uint32_t* slots = zrv_buffer_items<uint32_t>(&table->index);
    const zrv_symbol* symbols = zrv_buffer_items<zrv_symbol>(&table->symbols);
    size_t symbol_count = table->symbols.count;
    // Linear probing with no bound: the loop ends only because index_add keeps at least half the
    // slots empty.
    for (size_t at = scoped_hash(scope_id, name_hash) & mask;; at = (at + 1) & mask) {
        uint32_t id = slots[at];
        // Slot value 0 is free; symbol ids start at 1, so no symbol is ever mistaken for an empty
        // slot.
        if (id == 0)
            return &slots[at];
        // Scope and length first: most slots probed hold another scope's or another length's name.
        const zrv_symbol* symbol = id <= symbol_count ? &symbols[id - 1] : nullptr;
        // Matches ignore case, so two names differing only in case share one slot in a scope.
        if (symbol != nullptr && symbol->scope_id == scope_id && zrv_string_view_iequals(symbol->name, name))
            return &slots[at];
    }
}

// Enters the symbol (already in the symbol list) into the index, which keeps at least half of
// its slots free.
zrv_status index_add(zrv_symbol_table* table, uint32_t symbol_id) {
    // The new symbol is already counted, so 33 symbols need 66 slots. The index then grows from 64
    // to 128.
    size_t needed = table->symbols.count * 2;
    if (!index_usable(table) || table->index.count < needed) {
        // The first call builds 64 slots. Later growth keeps doubling the current size until it
        // reaches twice the symbol count.
        size_t slots = index_usable(table) ? table->index.count : 64;
        while (slots < needed)
            slots *= 2;
        zrv_buffer grown{};
        ZRV_TRY(zrv_buffer_init_for<uint32_t>(&grown, slots));
        // Resizing makes every slot counted and readable, so probing can test each one for 0. This
        // relies on the buffer starting out zeroed.
        zrv_status status = zrv_buffer_resize(&grown, slots);
        if (status != ZRV_STATUS_OK) {
            zrv_buffer_release(&grown);
            return status;
        }
        // The table's index is swapped only after the new buffer is ready. A failed allocation
        // leaves the old index in place.
        zrv_buffer old = table->index;
        table->index = grown;
        zrv_buffer_release(&old);
        // Every symbol but the new one goes back in.
        for (uint32_t id = 1; id < symbol_id; ++id) {
            const zrv_symbol* symbol = zrv_symbol_table_get(table, id);
            *index_slot(table, symbol->scope_id, symbol->name, zrv_string_view_ihash(symbol->name)) = id;
        }
    }
    // The new symbol goes in last, in both the growth and the no-growth cases.
    const zrv_symbol* symbol = zrv_symbol_table_get(table, symbol_id);
    *index_slot(table, symbol->scope_id, symbol->name, zrv_string_view_ihash(symbol->name)) = symbol_id;
    return ZRV_STATUS_OK;
}

uint32_t find_in_scope(const zrv_symbol_table* table, const zrv_scope* scope, zrv_string_view name,
                       uint32_t name_hash, bool case_insensitive) {
    // Once the index exists, it is used for every scope; the per-scope lists are then read only
    // before the first insert.
    if (index_usable(table)) {
        // Names are unique in a scope without regard to case, so the one found is the only
        // candidate for a lookup with regard to case too.
        // A filled slot already matched without regard to case; only an exact lookup compares
        // again.
        uint32_t id = *index_slot(table, scope->id, name, name_hash);
        if (id == 0)
            return ZRV_SYMBOL_NONE;
        if (!case_insensitive && !zrv_string_view_equals(zrv_symbol_table_get(table, id)->name, name))
            return ZRV_SYMBOL_NONE;
        return id;
    }
    // Before the first insert, scopes are searched linearly in insertion order, so the first match
    // wins.
    if (!zrv_buffer_holds<uint32_t>(&scope->symbol_ids))
        return ZRV_SYMBOL_NONE;
    for (size_t i = 0; i < scope->symbol_ids.count; ++i) {
        uint32_t id = *zrv_buffer_at<uint32_t>(&scope->symbol_ids, i);
        const zrv_symbol* symbol = zrv_symbol_table_get(table, id);
        if (symbol != nullptr && zrv_symbol_name_matches(symbol->name, name, case_insensitive))
            return id;
    }
    return ZRV_SYMBOL_NONE;
}

}  // namespace

bool zrv_symbol_name_matches(zrv_string_view a, zrv_string_view b, bool case_insensitive) {
    return case_insensitive ? zrv_string_view_iequals(a, b) : zrv_string_view_equals(a, b);
}

// The guard releases whatever was built if any step fails; dismissing it at the end keeps the
// finished table.
zrv_status zrv_symbol_table_init(zrv_symbol_table* table) {
    if (table == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *table = zrv_symbol_table{};
    auto undo = zrv_scope_guard([&] { zrv_symbol_table_release(table); });
    ZRV_TRY(zrv_buffer_init_for<zrv_scope>(&table->scopes, 8));
    // The global scope is pushed with id 0 so that scope ids equal buffer positions from the
    // start.
    ZRV_TRY(push_scope(table, ZRV_SCOPE_NONE, ZRV_SCOPE_NONE, kGlobalScopeCapacity, 0));
    ZRV_TRY(zrv_buffer_init_for<zrv_symbol>(&table->symbols, 32));
    ZRV_TRY(zrv_arena_init(&table->names, 1024));
    table->global_scope = 0;
    table->next_scope_id = 1;
    table->next_symbol_id = 1;
    undo.dismiss();
    return ZRV_STATUS_OK;
}

// The parent must already exist, so a scope never points forward to a later scope.
zrv_status zrv_symbol_table_open_scope(zrv_symbol_table* table, uint32_t parent, uint32_t owner, uint32_t* out_id) {
    if (!table_usable(table) || out_id == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (parent != ZRV_SCOPE_NONE && scope_at(table, parent) == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // All ones is reserved for "no scope", so ids stop one short of it.
    if (table->next_scope_id == ZRV_SCOPE_NONE)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    uint32_t id = table->next_scope_id;
    ZRV_TRY(push_scope(table, parent, owner, kScopeCapacity, id));
    // The counter advances only after the push succeeds, so a failed open does not skip an id.
    table->next_scope_id = id + 1;
    *out_id = id;
    return ZRV_STATUS_OK;
}

// The request's own id and scope_id are overwritten; every other field is copied as given.
zrv_status zrv_symbol_table_insert(zrv_symbol_table* table, uint32_t scope_id, const zrv_symbol* request,
                                   uint32_t* out_id) {
    if (request == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (scope_at(table, scope_id) == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Only the scope itself is checked, so a parameter or local may shadow a global.
    if (zrv_symbol_table_lookup_local(table, scope_id, request->name, true) != ZRV_SYMBOL_NONE)
        return ZRV_STATUS_ALREADY_EXISTS;
    if (table->next_symbol_id == ZRV_SYMBOL_NONE)
        return ZRV_STATUS_LIMIT_EXCEEDED;

    zrv_symbol symbol = *request;
    symbol.id = table->next_symbol_id;
    symbol.scope_id = scope_id;
    // The symbol's list position is id - 1 only because ids are handed out in push order.
    ZRV_TRY(zrv_buffer_push(&table->symbols, symbol));
    // The scope pointer is taken after the push: scopes and symbols are separate buffers, but
    // fetching late keeps this correct should that ever change.
    zrv_scope* scope = scope_at(table, scope_id);
    // On a failure after the symbol push, the steps below undo it in reverse order: the scope's id
    // entry, then the symbol slot.
    zrv_status status = zrv_buffer_push(&scope->symbol_ids, symbol.id);
    if (status == ZRV_STATUS_OK) {
        status = index_add(table, symbol.id);
        if (status != ZRV_STATUS_OK)
            --scope->symbol_ids.count;
    }
    if (status != ZRV_STATUS_OK) {
        --table->symbols.count;
        // The popped slot is zeroed, and next_symbol_id is left as it was, so the next insert
        // reuses the same id.
        std::memset(zrv_buffer_at<zrv_symbol>(&table->symbols, table->symbols.count), 0, sizeof(zrv_symbol));
        return status;
    }
    table->next_symbol_id = symbol.id + 1;
    if (out_id != nullptr)
        *out_id = symbol.id;
    return ZRV_STATUS_OK;
}

uint32_t zrv_symbol_table_lookup_local(const zrv_symbol_table* table, uint32_t scope_id, zrv_string_view name,
                                       bool case_insensitive) {
    const zrv_scope* scope = scope_at(table, scope_id);
    // An empty name never matches, even against a symbol stored with an empty name.
    if (scope == nullptr || name.length == 0)
        return ZRV_SYMBOL_NONE;
    return find_in_scope(table, scope, name, zrv_string_view_ihash(name), case_insensitive);
}

uint32_t zrv_symbol_table_lookup(const zrv_symbol_table* table, uint32_t scope_id, zrv_string_view name,
                                 bool case_insensitive) {
    if (name.length == 0)
        return ZRV_SYMBOL_NONE;
    // The step bound guards against a parent chain that loops.
    size_t steps = table_usable(table) ? table->scopes.count : 0;
    // The name is hashed once here and reused in every scope on the walk outwards.
    uint32_t name_hash = zrv_string_view_ihash(name);
    // At most scopes.count scopes are visited. For example, with three scopes, a walk from scope 2
    // to its parent 1 and then to 0 stops when 0's parent is rejected.
    for (const zrv_scope* scope = scope_at(table, scope_id); scope != nullptr && steps != 0;
         scope = scope_at(table, scope->parent), --steps) {
        uint32_t id = find_in_scope(table, scope, name, name_hash, case_insensitive);
        if (id != ZRV_SYMBOL_NONE)
            return id;
    }
    return ZRV_SYMBOL_NONE;
}

const zrv_symbol* zrv_symbol_table_get(const zrv_symbol_table* table, uint32_t id) {
    // Id 0 is rejected because symbol ids start at 1; the all-ones check is kept as a separate
    // test.
    if (table == nullptr || !zrv_buffer_holds<zrv_symbol>(&table->symbols) || id == 0 || id == ZRV_SYMBOL_NONE ||
        id > table->symbols.count)
        return nullptr;
    return zrv_buffer_at<zrv_symbol>(&table->symbols, id - 1);
}

// Writable access to a stored symbol. Changing its name or scope_id would leave the index pointing
// at the wrong slot.
zrv_symbol* zrv_symbol_table_get_symbol_mutable(zrv_symbol_table* table, uint32_t id) {
    return const_cast<zrv_symbol*>(zrv_symbol_table_get(table, id));
}

const zrv_scope* zrv_symbol_table_get_scope(const zrv_symbol_table* table, uint32_t id) {
    return scope_at(table, id);
}

zrv_status zrv_symbol_table_own_name(zrv_symbol_table* table, zrv_string_view name, zrv_string_view* out) {
    if (table == nullptr || out == nullptr || (name.data == nullptr && name.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (name.length == 0) {
        *out = zrv_sv("");
        return ZRV_STATUS_OK;
    }
    if (name.length >= SIZE_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // One byte more than the name is allocated. The returned view covers only the copied bytes and
    // stays valid until the table is released.
    char* copy = static_cast<char*>(zrv_arena_alloc(&table->names, name.length + 1, 1));
    if (copy == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    std::memcpy(copy, name.data, name.length);
    *out = zrv_sv(copy, name.length);
    return ZRV_STATUS_OK;
}

void zrv_symbol_table_release(zrv_symbol_table* table) {
    if (table == nullptr)
        return;
    // Each scope's id list is freed before the scope buffer that holds it.
    if (zrv_buffer_holds<zrv_scope>(&table->scopes)) {
        for (size_t i = 0; i < table->scopes.count; ++i)
            zrv_buffer_release(&zrv_buffer_at<zrv_scope>(&table->scopes, i)->symbol_ids);
    }
    zrv_buffer_release(&table->scopes);
    zrv_buffer_release(&table->symbols);
    zrv_buffer_release(&table->index);
    zrv_arena_release(&table->names);
    *table = zrv_symbol_table{};
    // After release the table reports no global scope, and table_usable fails on the zeroed
    // buffers.
    table->global_scope = ZRV_SCOPE_NONE;
}
