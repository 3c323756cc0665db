// Finding a symbol of an object by name without scanning the list: an object of a large program
// has a symbol per label, and every reference looks its symbol up.
#include "asm/object_file.h"

#include <cstring>

namespace {

// Eight bytes at a time: generated names (labels, runtime entries) run to thirty characters.
uint64_t name_hash(zrv_string_view name) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t hash = name.length * kMultiplier;
    uint64_t i = 0;
    for (; i + 8 <= name.length; i += 8) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, name.data + i, 8);
        hash = (hash ^ chunk) * kMultiplier;
        hash ^= hash >> 29;
    }
    uint64_t tail = 0;
    if (i < name.length)
        std::memcpy(&tail, name.data + i, name.length - i);
    hash = (hash ^ tail) * kMultiplier;
    return hash ^ (hash >> 32);
}

const zrv_object_symbol* symbol_at(const zrv_object_file* file, size_t index) {
    return zrv_buffer_at<zrv_object_symbol>(&file->symbols, index);
}

// The slot holding the first symbol of that name, or the empty slot where it would go.
uint32_t* probe(zrv_object_file* file, zrv_string_view name) {
    auto* slots = zrv_buffer_items<uint32_t>(&file->symbol_slots);
    size_t mask = file->symbol_slots.count - 1;
    for (size_t at = name_hash(name) & mask;; at = (at + 1) & mask) {
        if (slots[at] == 0 || zrv_string_view_equals(symbol_at(file, slots[at] - 1)->name, name))
            return &slots[at];
    }
}

// A table at most half full once `symbols` names are in it; the positions are entered again.
zrv_status rebuild(zrv_object_file* file, size_t symbols) {
    size_t size = 16;
    while (size < 2 * symbols + 2) {
        if (size > SIZE_MAX / 4)
            return ZRV_STATUS_LIMIT_EXCEEDED;
        size *= 2;
    }
    if (file->symbol_slots.element_size == 0)
        ZRV_TRY(zrv_buffer_init_for<uint32_t>(&file->symbol_slots, 0));
    ZRV_TRY(zrv_buffer_resize(&file->symbol_slots, 0));
    ZRV_TRY(zrv_buffer_resize(&file->symbol_slots, size));
    file->indexed_symbols = 0;
    return ZRV_STATUS_OK;
}

// Local labels of the encoder: most of a large object's symbols, and looked up by name only in
// rare cases (a function with labels of its own names). No other name starts with '$'.
bool is_label_name(zrv_string_view name) { return name.length != 0 && name.data[0] == '$'; }

// Enters the symbols added since the last lookup; an equal name already present keeps the
// earlier position, as a scan from the start would find it. Labels are entered only once a
// label's name is asked for: until then no lookup could find one, and entering them all cost
// more than the rest of the lookups together.
zrv_status catch_up(zrv_object_file* file, bool want_labels) {
    size_t count = file->symbols.count;
    if (count > UINT32_MAX - 1)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    bool start_labels = want_labels && file->labels_indexed == 0;
    if (start_labels || count < file->indexed_symbols || !zrv_buffer_holds<uint32_t>(&file->symbol_slots) ||
        2 * count + 2 > file->symbol_slots.count)
        ZRV_TRY(rebuild(file, count < 64 ? 64 : count * 2));
    if (start_labels)
        file->labels_indexed = 1;
    for (size_t i = file->indexed_symbols; i < count; ++i) {
        zrv_string_view name = symbol_at(file, i)->name;
        if (file->labels_indexed == 0 && is_label_name(name))
            continue;
        uint32_t* slot = probe(file, name);
        if (*slot == 0)
            *slot = static_cast<uint32_t>(i + 1);
    }
    file->indexed_symbols = count;
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_object_symbol_index_find(zrv_object_file* file, zrv_string_view name, int64_t* out) {
    if (file == nullptr || out == nullptr || !zrv_buffer_holds<zrv_object_symbol>(&file->symbols))
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(catch_up(file, is_label_name(name)));
    uint32_t slot = *probe(file, name);
    *out = slot == 0 ? -1 : static_cast<int64_t>(slot) - 1;
    return ZRV_STATUS_OK;
}
