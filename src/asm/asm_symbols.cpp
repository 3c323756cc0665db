/*
 * Builds the COFF names of symbols and labels and finds or adds their symbols in the object being
 * encoded. A candidate name is put together in a 256-byte stack scratch buffer and copied into the
 * context's arena only when a new symbol must keep it. Numbered labels of the function being
 * encoded are cached by kind and number in an open-addressed table whose slots belong to a
 * generation, so starting a function with zrv_asm_begin_function_labels empties it by bumping the
 * generation. The function must be set in the context before that call, and the cache and
 * fresh-label shortcut let most label lookups skip the object's symbol search.
 */
#include "asm/asm_symbols.h"

#include <cstdio>
#include <cstring>

namespace {

// An empty prefix always matches; a name shorter than the prefix never does.
bool starts_with(zrv_string_view name, const char* prefix) {
    size_t length = std::strlen(prefix);
    return name.length >= length && std::memcmp(name.data, prefix, length) == 0;
}

// Copies prefix + name into the arena as a NUL-terminated view.
zrv_status arena_join(zrv_asm_context* context, const char* prefix, size_t prefix_length,
                      zrv_string_view name, zrv_string_view* out) {
    // Guards prefix + name + NUL against size_t overflow before the allocation size is computed.
    if (name.length > SIZE_MAX - prefix_length - 1)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    size_t length = prefix_length + name.length;
    // Alignment 1, since only characters are stored.
    auto* text = static_cast<char*>(zrv_arena_alloc(&context->names, length + 1, 1));
    if (text == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    std::memcpy(text, prefix, prefix_length);
    if (name.length != 0)
        std::memcpy(text + prefix_length, name.data, name.length);
    text[length] = '\0';
    *out = zrv_string_view{text, length};
    return ZRV_STATUS_OK;
}

// A symbol's name and the storage class its operand kind calls for.
struct operand_symbol {
    zrv_string_view name;  // in scratch or in the arena
    uint8_t storage_class;
};

// Room for the names a lookup puts together before it knows whether the name must be kept.
constexpr size_t kScratchName = 256;

// prefix + text in scratch when it fits, else in the arena.
zrv_status join_name(zrv_asm_context* context, const char* prefix, size_t prefix_length, zrv_string_view text,
                     char* scratch, zrv_string_view* out) {
    // The NUL needs room too: with a 1-byte prefix, text of 254 fills 255 + NUL in scratch, while
    // text of 255 goes to the arena.
    if (text.length >= kScratchName - prefix_length)
        return arena_join(context, prefix, prefix_length, text, out);
    std::memcpy(scratch, prefix, prefix_length);
    if (text.length != 0)
        std::memcpy(scratch + prefix_length, text.data, text.length);
    scratch[prefix_length + text.length] = '\0';
    *out = zrv_string_view{scratch, prefix_length + text.length};
    return ZRV_STATUS_OK;
}

// A name about to be kept by a symbol moves from scratch into the arena.
zrv_status keep_name(zrv_asm_context* context, const char* scratch, zrv_string_view* name) {
    // A name already in the arena (long names) is kept as is; only a view into scratch is copied
    // out.
    if (name->data != scratch)
        return ZRV_STATUS_OK;
    return arena_join(context, "", 0, *name, name);
}

// Fills exactly 11 characters, with no NUL: "$L", eight from zrv_format_hex8 for the function id,
// then "$"; labels of different functions thus get different names.
void label_prefix(const zrv_asm_context* context, char (&prefix)[11]) {
    uint32_t function_id = context->function == nullptr ? 0 : context->function->id;
    prefix[0] = '$';
    prefix[1] = 'L';
    zrv_format_hex8(prefix + 2, function_id);
    prefix[10] = '$';
}

// Numbered labels get text formatted from function id, kind and number into a local buffer;
// join_name copies it, so out never points at that buffer.
zrv_status operand_symbol_name(zrv_asm_context* context, const zrv_machine_operand* operand, char* scratch,
                               operand_symbol* out) {
    if (context == nullptr || operand == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_string_view name = zrv_sv(operand->name);
    char numbered[ZRV_LABEL_TEXT_MAX + 1];
    if (operand->kind == ZRV_OPND_LABEL && operand->label_kind != ZRV_LABEL_NAMED) {
        uint32_t function_id = context->function == nullptr ? 0 : context->function->id;
        size_t length = zrv_cg_format_label(function_id, operand->label_kind, operand->label_number, numbered);
        name = zrv_sv(numbered, static_cast<uint64_t>(length));
    }
    if (name.length == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // External symbols get a leading underscore unless they start with "@" or "__imp__", e.g.
    // "printf" becomes "_printf" while "__imp__x" stays.
    if (operand->kind == ZRV_OPND_SYMBOL) {
        out->storage_class = ZRV_COFF_CLASS_EXTERNAL;
        bool keep = starts_with(name, "@") || starts_with(name, "__imp__");
        return join_name(context, "_", keep ? 0 : 1, name, scratch, &out->name);
    }
    if (operand->kind == ZRV_OPND_LABEL) {
        out->storage_class = ZRV_COFF_CLASS_LABEL;
        char prefix[11];
        label_prefix(context, prefix);
        return join_name(context, prefix, sizeof prefix, name, scratch, &out->name);
    }
    return ZRV_STATUS_INVALID_ARGUMENT;
}

// Only inside a function begun with zrv_asm_begin_function_labels (generation 0 keeps nothing).
bool is_numbered_label(const zrv_asm_context* context, const zrv_machine_operand* operand) {
    return context->label_generation != 0 && operand != nullptr && operand->kind == ZRV_OPND_LABEL &&
           operand->label_kind != ZRV_LABEL_NAMED;
}

// Kind in the upper half, number in the lower, e.g. kind 2 number 7 gives 0x200000007.
uint64_t label_key(const zrv_machine_operand* operand) {
    return uint64_t{operand->label_kind} << 32 | operand->label_number;
}

// The slot of the numbered label in this function's generation, or the empty one where it goes.
zrv_asm_label_symbol* label_slot(zrv_asm_context* context, uint64_t key) {
    // The mask needs a power-of-two count, and the probe ends because the table is kept at most
    // half full, so an empty slot always exists.
    auto* slots = zrv_buffer_items<zrv_asm_label_symbol>(&context->label_symbols);
    size_t mask = context->label_symbols.count - 1;
    // A multiplicative hash with its high half folded into the low bits, so the masked index
    // depends on both kind and number.
    uint64_t hash = key * 0x9E3779B97F4A7C15ull;
    for (size_t at = (hash ^ hash >> 32) & mask;; at = (at + 1) & mask) {
        zrv_asm_label_symbol* slot = &slots[at];
        if (slot->generation != context->label_generation || slot->key == key)
            return slot;
    }
}

// A table never allocated has count 0, whose mask would wrap, so it is checked first.
const zrv_asm_label_symbol* find_label(zrv_asm_context* context, const zrv_machine_operand* operand) {
    if (!is_numbered_label(context, operand) || context->label_symbols.count == 0)
        return nullptr;
    const zrv_asm_label_symbol* slot = label_slot(context, label_key(operand));
    return slot->generation == context->label_generation ? slot : nullptr;
}

// Kept at most half full; a larger table takes this generation's slots along.
zrv_status remember_label(zrv_asm_context* context, const zrv_machine_operand* operand, uint32_t symbol) {
    if (!is_numbered_label(context, operand))
        return ZRV_STATUS_OK;
    // Grows before an insert would pass half full: with 64 slots, the 32nd label fits, the 33rd
    // doubles the table to 128. A failed grow restores the old table.
    if (2 * (context->label_count + 1) > context->label_symbols.count) {
        zrv_buffer old = context->label_symbols;
        context->label_symbols = zrv_buffer{};
        size_t size = old.count < 64 ? 64 : old.count * 2;
        zrv_status status = zrv_buffer_init_for<zrv_asm_label_symbol>(&context->label_symbols, size);
        if (status == ZRV_STATUS_OK)
            status = zrv_buffer_resize(&context->label_symbols, size);
        if (status != ZRV_STATUS_OK) {
            zrv_buffer_release(&context->label_symbols);
            context->label_symbols = old;
            return status;
        }
        // Only this generation's entries are rehashed; slots of earlier functions are simply
        // dropped.
        for (size_t i = 0; i < old.count; ++i) {
            const zrv_asm_label_symbol* entry = zrv_buffer_at<zrv_asm_label_symbol>(&old, i);
            if (entry->generation == context->label_generation)
                *label_slot(context, entry->key) = *entry;
        }
        zrv_buffer_release(&old);
    }
    *label_slot(context, label_key(operand)) = {label_key(operand), symbol, context->label_generation};
    ++context->label_count;
    return ZRV_STATUS_OK;
}

// A numbered label first met in a function whose id no earlier function had, before any named
// label of the function: no symbol of its name can exist yet, so it is added without a lookup.
bool is_fresh_label(const zrv_asm_context* context, const zrv_machine_operand* operand) {
    return is_numbered_label(context, operand) && context->label_ids_rising && !context->named_labels_seen;
}

}  // namespace

// The generation bump makes every slot look empty; label_ids_rising holds for the first function
// or when the id exceeds the previous one.
void zrv_asm_begin_function_labels(zrv_asm_context* context) {
    uint32_t id = context->function == nullptr ? 0 : context->function->id;
    context->label_ids_rising = context->label_generation == 0 || id > context->last_function_id;
    context->last_function_id = id;
    context->named_labels_seen = 0;
    ++context->label_generation;
    context->label_count = 0;
    if (context->label_generation == 0) {
        // After four billion functions the generations wrap: the old slots are really emptied.
        for (size_t i = 0; i < context->label_symbols.count; ++i)
            *zrv_buffer_at<zrv_asm_label_symbol>(&context->label_symbols, i) = zrv_asm_label_symbol{};
        context->label_generation = 1;
    }
}

// Decorated names always go to the arena, since callers keep them in symbols, e.g. "main" becomes
// "_main".
zrv_status zrv_decorate_symbol_name(zrv_asm_context* context, zrv_string_view name,
                                    zrv_string_view* out) {
    if (context == nullptr || out == nullptr || (name.data == nullptr && name.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    bool keep = starts_with(name, "@") || starts_with(name, "__imp__");
    return arena_join(context, "_", keep ? 0 : 1, name, out);
}

// Qualifies a label's text with the current function's $L prefix, so it matches names made for
// label operands of that function.
zrv_status zrv_make_local_label_name(zrv_asm_context* context, zrv_string_view label,
                                     zrv_string_view* out) {
    if (context == nullptr || out == nullptr || (label.data == nullptr && label.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    char prefix[11];
    label_prefix(context, prefix);
    return arena_join(context, prefix, sizeof prefix, label, out);
}

namespace {

// Where the operand's symbol is: found (index >= 0) or not yet in the object, with its name.
struct located_symbol {
    operand_symbol symbol;
    int64_t index;
};

// Tries the label cache first, then builds the name; index stays -1 when the symbol is not in the
// object.
zrv_status locate(zrv_asm_context* context, const zrv_machine_operand* operand, char* scratch,
                  located_symbol* out) {
    out->index = -1;
    if (const zrv_asm_label_symbol* known = find_label(context, operand)) {
        out->symbol.storage_class = ZRV_COFF_CLASS_LABEL;
        out->index = known->symbol;
        return ZRV_STATUS_OK;
    }
    ZRV_TRY(operand_symbol_name(context, operand, scratch, &out->symbol));
    // From the first named label on, the fresh-label shortcut is off for the rest of the function
    // and names are looked up.
    if (operand->kind == ZRV_OPND_LABEL && operand->label_kind == ZRV_LABEL_NAMED)
        context->named_labels_seen = 1;
    if (!is_fresh_label(context, operand))
        out->index = zrv_find_symbol_index(context->object, out->symbol.name);
    return ZRV_STATUS_OK;
}

// Called only with an index found by locate, so the cast from a non-negative int64 keeps its
// value; a null symbol means the index was stale.
zrv_status found_symbol(zrv_asm_context* context, int64_t index, zrv_object_symbol** out) {
    *out = zrv_object_symbol_ptr(context->object, static_cast<uint32_t>(index));
    return *out == nullptr ? ZRV_STATUS_INTERNAL_ERROR : ZRV_STATUS_OK;
}

// Caches a numbered label's symbol so later uses in the same function skip the name entirely.
zrv_status finish(zrv_asm_context* context, const zrv_machine_operand* operand, uint32_t index, uint32_t* out_index) {
    ZRV_TRY(remember_label(context, operand, index));
    if (out_index != nullptr)
        *out_index = index;
    return ZRV_STATUS_OK;
}

// A symbol locate did not find: its name is kept and it is added.
zrv_status add_located(zrv_asm_context* context, const zrv_machine_operand* operand, const char* scratch,
                       located_symbol* found, uint32_t value, int16_t section_number, uint16_t symbol_type,
                       uint32_t* out_index) {
    uint32_t index = 0;
    ZRV_TRY(keep_name(context, scratch, &found->symbol.name));
    ZRV_TRY(zrv_add_symbol(context->object, found->symbol.name, value, section_number, symbol_type,
                           found->symbol.storage_class, 0, &index));
    return finish(context, operand, index, out_index);
}

}  // namespace

// Both below do what zrv_get_or_add_symbol and zrv_define_symbol do, but look the name up only
// when a symbol of that name may exist, and keep the name only when a symbol is added.
zrv_status zrv_get_operand_symbol_index(zrv_asm_context* context,
                                        const zrv_machine_operand* operand, uint16_t symbol_type,
                                        uint32_t* out_index) {
    if (context == nullptr || operand == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    char scratch[kScratchName];
    located_symbol found{};
    ZRV_TRY(locate(context, operand, scratch, &found));
    if (found.index < 0)
        return add_located(context, operand, scratch, &found, 0, ZRV_COFF_SECTION_UNDEFINED, symbol_type, out_index);
    zrv_object_symbol* symbol = nullptr;
    ZRV_TRY(found_symbol(context, found.index, &symbol));
    if (symbol->type == 0)
        symbol->type = symbol_type;
    if (symbol->storage_class == 0)
        symbol->storage_class = found.symbol.storage_class;
    return finish(context, operand, static_cast<uint32_t>(found.index), out_index);
}

// An undefined symbol of this name (a forward reference) is turned into the definition; one
// already defined, e.g. a label placed twice, gives ALREADY_EXISTS.
zrv_status zrv_define_label_symbol(zrv_asm_context* context, const zrv_machine_operand* operand,
                                   uint32_t value, int16_t section_number, uint16_t symbol_type,
                                   uint32_t* out_index) {
    if (context == nullptr || operand == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    char scratch[kScratchName];
    located_symbol found{};
    ZRV_TRY(locate(context, operand, scratch, &found));
    if (found.index < 0)
        return add_located(context, operand, scratch, &found, value, section_number, symbol_type, out_index);
    zrv_object_symbol* symbol = nullptr;
    ZRV_TRY(found_symbol(context, found.index, &symbol));
    if (symbol->section_number != ZRV_COFF_SECTION_UNDEFINED)
        return ZRV_STATUS_ALREADY_EXISTS;
    symbol->value = value;
    symbol->section_number = section_number;
    symbol->type = symbol_type;
    symbol->storage_class = found.symbol.storage_class;
    return finish(context, operand, static_cast<uint32_t>(found.index), out_index);
}
