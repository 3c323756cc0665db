/*
 * Builds and frees syntax-tree nodes kept in growable pools, guided by a per-kind layout that says
 * which payload slots are lists and whether the payload record is kept apart from the node. Making
 * a node starts its header, then creates any aside record (in the module's record arena or on the
 * heap) and its lists; releasing walks the same layout, also freeing lists nested in record lists.
 * The module also owns interned string copies and a second node pool. Type-reference nodes come
 * from thin makers over one shared helper.
 */
#include "frontend/ast.h"
#include "frontend/ast_walk.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Every shape other than a single id is a list, backed by a zrv_buffer at the slot's offset.
bool is_list(const zrv_ast_slot_place& place) { return place.shape != ZRV_AST_SLOT_ID; }

// A record list's records may own lists themselves (case-arm values, attribute arguments).
void release_list(const zrv_ast_slot_place& place, zrv_buffer* buffer) {
    // The element-size check skips the nested lists of a buffer that was never set up for these
    // records, but the outer buffer is still released.
    if (place.shape == ZRV_AST_SLOT_RECORD_LIST && buffer->element_size == place.element_size &&
        buffer->data != nullptr) {
        for (size_t i = 0; i < buffer->count; ++i) {
            zrv_ast_slot inner[ZRV_AST_MAX_SLOTS];
            void* record = static_cast<unsigned char*>(buffer->data) + i * buffer->element_size;
            // zrv_ast_record_slots fills inner with the record's slots; each slot that is not an
            // id is a nested buffer, released one level deep only.
            size_t count = zrv_ast_record_slots(place.record, record, inner);
            for (size_t j = 0; j < count; ++j) {
                if (inner[j].shape != ZRV_AST_SLOT_ID)
                    zrv_buffer_release(static_cast<zrv_buffer*>(inner[j].field));
            }
        }
    }
    zrv_buffer_release(buffer);
}

// A payload record kept apart is preceded by a word that says who owns it: zero for a record in
// a module's record arena (arena memory comes zeroed), one for a record on the heap, which goes
// with its node. The word keeps the record's alignment.
struct alignas(std::max_align_t) aside_header {
    uint32_t on_heap;
};

void* make_aside(zrv_arena* records, size_t size) {
    if (records != nullptr) {
        // The arena is set up on first use, with 32 * 1024 passed to zrv_arena_init; a block list
        // with element size zero means it is not set up yet.
        if (records->blocks.element_size == 0 && zrv_arena_init(records, 32 * 1024) != ZRV_STATUS_OK)
            return nullptr;
        void* memory = zrv_arena_alloc(records, sizeof(aside_header) + size, alignof(aside_header));
        // The pointer handed out is just past the header, so drop_aside finds the header by
        // stepping back one.
        return memory == nullptr ? nullptr : static_cast<aside_header*>(memory) + 1;
    }
    // calloc zeroes the record as well as the header, so a heap record starts zeroed like an arena
    // one.
    auto* header = static_cast<aside_header*>(std::calloc(1, sizeof(aside_header) + size));
    if (header == nullptr)
        return nullptr;
    header->on_heap = 1;
    return header + 1;
}

void drop_aside(void* aside) {
    // aside must come from make_aside; an arena record is left in place here and goes when the
    // module's arena is released.
    aside_header* header = static_cast<aside_header*>(aside) - 1;
    if (header->on_heap != 0)
        std::free(header);
}

zrv_buffer* list_at(unsigned char* base, const zrv_ast_slot_place& place) {
    return reinterpret_cast<zrv_buffer*>(base + place.offset);
}

// Creates the lists of a node whose payload is zeroed. On failure the lists made are released.
zrv_status init_lists(unsigned char* base, const zrv_ast_kind_layout* layout) {
    // element_size is set even when nothing is reserved, so the list's element size is known
    // before its first push and matches release_list's check.
    for (uint32_t i = 0; i < layout->slot_count; ++i) {
        const zrv_ast_slot_place& place = layout->slots[i];
        if (!is_list(place))
            continue;
        zrv_buffer* buffer = list_at(base, place);
        buffer->element_size = place.element_size;
        if (place.initial_capacity == 0)
            continue;
        zrv_status status = zrv_buffer_reserve(buffer, place.initial_capacity);
        if (status != ZRV_STATUS_OK) {
            for (uint32_t j = 0; j < i; ++j) {
                if (is_list(layout->slots[j]))
                    zrv_buffer_release(list_at(base, layout->slots[j]));
            }
            return status;
        }
    }
    return ZRV_STATUS_OK;
}

// Fills a node whose payload is zeroed: its payload record kept apart, then its lists.
zrv_status init_payload(zrv_ast_node* node, const zrv_ast_kind_layout* layout, zrv_arena* records) {
    bool made_aside = false;
    // An aside that is already set is kept, and made_aside records whether this call created the
    // record and so must undo it.
    if (layout->aside_size != 0 && node->as.aside == nullptr) {
        node->as.aside = make_aside(records, layout->aside_size);
        if (node->as.aside == nullptr)
            return ZRV_STATUS_OUT_OF_MEMORY;
        made_aside = true;
    }
    if (layout->list_count == 0)
        return ZRV_STATUS_OK;
    zrv_status status = init_lists(static_cast<unsigned char*>(zrv_ast_payload_base(node, layout)), layout);
    // Only an aside made by this call is dropped on failure; one that was there before stays with
    // the node.
    if (status != ZRV_STATUS_OK && made_aside) {
        drop_aside(node->as.aside);
        node->as.aside = nullptr;
    }
    return status;
}

// One shared empty text serves every zero-length intern, so empty views get a non-null pointer
// without any allocation.
constexpr char kEmptyText[] = "";

}  // namespace

// ---- module -----------------------------------------------------------------------

zrv_status zrv_ast_module_init(zrv_ast_module* module) {
    if (module == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *module = zrv_ast_module{};
    module->root = ZRV_NODE_NONE;
    // If the node pool fails, nothing else exists yet, so ZRV_TRY can return at once; the later
    // failures release what came before.
    ZRV_TRY(zrv_buffer_init_for<zrv_ast_node>(&module->nodes, 64));
    zrv_status status = zrv_buffer_init_for<char*>(&module->strings, 8);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_ast_node>(&module->side_nodes, 0);
    if (status != ZRV_STATUS_OK) {
        zrv_buffer_release(&module->strings);
        zrv_buffer_release(&module->nodes);
    }
    return status;
}

namespace {

// Kinds whose payload is inline and holds node ids and views only own nothing: they are most of
// a tree, and the pool goes as a whole.
void release_pool(zrv_buffer* nodes) {
    if (zrv_buffer_holds<zrv_ast_node>(nodes)) {
        zrv_ast_node* items = zrv_buffer_items<zrv_ast_node>(nodes);
        for (size_t i = 0; i < nodes->count; ++i) {
            const zrv_ast_kind_layout* layout = zrv_ast_layout_of(items[i].kind);
            // zrv_ast_node_release_contents also clears each payload, but the pool is released
            // right after, so only the freeing matters here.
            if (layout->list_count != 0 || layout->aside_size != 0)
                zrv_ast_node_release_contents(&items[i]);
        }
    }
    zrv_buffer_release(nodes);
}

}  // namespace

// Frees the tree but keeps the interned strings, so views into interned text stay valid
// afterwards.
void zrv_ast_module_release_nodes(zrv_ast_module* module) {
    if (module == nullptr)
        return;
    // Both pools go before the arena, because releasing a node reads its aside header, which for
    // an arena record lives in that arena.
    release_pool(&module->nodes);
    release_pool(&module->side_nodes);
    zrv_arena_release(&module->records);
}

void zrv_ast_module_release(zrv_ast_module* module) {
    if (module == nullptr)
        return;
    // Nodes go first, then every copy that zrv_ast_intern_string made with malloc, then the buffer
    // of pointers; the module is zeroed last.
    zrv_ast_module_release_nodes(module);
    if (zrv_buffer_holds<char*>(&module->strings)) {
        for (size_t i = 0; i < module->strings.count; ++i)
            std::free(*zrv_buffer_at<char*>(&module->strings, i));
    }
    zrv_buffer_release(&module->strings);
    *module = zrv_ast_module{};
}

// ---- nodes ------------------------------------------------------------------------

zrv_status zrv_ast_node_init_buffers(zrv_ast_node* node) {
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // With no arena passed, any aside record goes on the heap, and drop_aside frees it with the
    // node.
    return init_payload(node, zrv_ast_layout_of(node->kind), nullptr);
}

void zrv_ast_node_release_contents(zrv_ast_node* node) {
    if (node == nullptr)
        return;
    const zrv_ast_kind_layout* layout = zrv_ast_layout_of(node->kind);
    // When the payload base is null, neither lists nor aside are touched and only the payload
    // bytes are cleared.
    if (auto* base = static_cast<unsigned char*>(zrv_ast_payload_base(node, layout))) {
        for (uint32_t i = 0; i < layout->slot_count; ++i) {
            if (is_list(layout->slots[i]))
                release_list(layout->slots[i], list_at(base, layout->slots[i]));
        }
        // Lists go first, then the aside: a heap aside is freed, while an arena one stays until
        // the module's arena is released.
        if (layout->aside_size != 0)
            drop_aside(node->as.aside);
    }
    // The header is kept, so the node keeps its kind and id while owning nothing.
    std::memset(&node->as, 0, sizeof node->as);
}

zrv_status zrv_ast_make_node(zrv_buffer* nodes, uint32_t kind, zrv_source_span span, zrv_ast_node** out_node,
                             zrv_node_id* out_id) {
    return zrv_ast_append_node(zrv_ast_pool{nodes, 0, nullptr}, kind, span, out_node, out_id);
}

zrv_status zrv_ast_append_node(zrv_ast_pool pool, uint32_t kind, const zrv_source_span& span, zrv_ast_node** out_node,
                               zrv_node_id* out_id) {
    zrv_buffer* nodes = pool.nodes;
    if (!zrv_buffer_holds<zrv_ast_node>(nodes))
        return nodes == nullptr ? ZRV_STATUS_INVALID_ARGUMENT : ZRV_STATUS_INVALID_STATE;
    // The index must leave the pool flag free.
    const size_t index = nodes->count;
    if (index >= ZRV_AST_SIDE_ID_FLAG)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // The pool grows only when it is full, to the capacity zrv_round_up_capacity gives for index +
    // 1.
    if (index == nodes->capacity)
        ZRV_TRY(zrv_buffer_reserve(nodes, zrv_round_up_capacity(nodes->capacity, index + 1)));
    // Only the payload is cleared: the header is written whole.
    zrv_ast_node* node = zrv_ast_start_node(nodes, index, pool, kind, span);
    // Names, literals, operators and assignments, most of a tree, own nothing.
    const zrv_ast_kind_layout* layout = zrv_ast_layout_of(kind);
    if (layout->aside_size != 0 || layout->list_count != 0)
        ZRV_TRY(init_payload(node, layout, pool.records));
    // count rises only after the payload is made, so a failed payload leaves the started slot
    // outside the pool.
    nodes->count = index + 1;
    // The pool maps its memory ahead a stretch at a time; only a node that enters a new stretch
    // needs to ask.
    constexpr size_t kStretch = ZRV_BUFFER_PREFAULT_STRETCH;
    // zrv_buffer_grew is called for the first node and for each node whose end crosses a stretch
    // boundary, e.g. with 64-byte nodes and a 4096-byte stretch, index 63 (bytes 4032 to 4096)
    // calls it and index 64 does not.
    if (index == 0 || (index * sizeof(zrv_ast_node)) / kStretch != ((index + 1) * sizeof(zrv_ast_node)) / kStretch)
        zrv_buffer_grew(nodes, index);
    if (out_node != nullptr)
        *out_node = node;
    if (out_id != nullptr)
        *out_id = node->id;
    return ZRV_STATUS_OK;
}

// ---- interning --------------------------------------------------------------------

zrv_status zrv_ast_intern_string(zrv_ast_module* module, zrv_string_view view, zrv_string_view* out_view) {
    if (module == nullptr || out_view == nullptr || (view.data == nullptr && view.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Empty input, even with a null pointer, gets the shared empty text and allocates nothing.
    if (view.length == 0) {
        *out_view = zrv_string_view{kEmptyText, 0};
        return ZRV_STATUS_OK;
    }
    // A module that was zeroed without zrv_ast_module_init gets its strings buffer here.
    if (module->strings.element_size == 0)
        ZRV_TRY(zrv_buffer_init_for<char*>(&module->strings, 8));
    if (!zrv_buffer_holds<char*>(&module->strings))
        return ZRV_STATUS_INVALID_STATE;
    // length + 1 must not wrap around, so SIZE_MAX itself is refused.
    if (view.length >= SIZE_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // Each call makes a fresh NUL-terminated copy; equal strings are not shared, so every intern
    // adds one entry.
    char* copy = static_cast<char*>(std::malloc(view.length + 1));
    if (copy == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    std::memcpy(copy, view.data, view.length);
    copy[view.length] = '\0';
    zrv_status status = zrv_buffer_push<char*>(&module->strings, copy);
    // A copy the buffer could not take is freed here, since release frees only the pointers held
    // in strings.
    if (status != ZRV_STATUS_OK) {
        std::free(copy);
        return status;
    }
    *out_view = zrv_string_view{copy, view.length};
    return ZRV_STATUS_OK;
}

zrv_status zrv_ast_intern_builder(zrv_ast_module* module, const zrv_string_builder* builder,
                                  zrv_string_view* out_view) {
    // A null builder is refused here; module and out_view are checked by zrv_ast_intern_string.
    if (builder == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return zrv_ast_intern_string(module, zrv_sv(*builder), out_view);
}

// ---- type nodes -------------------------------------------------------------------

namespace {

// Every type maker goes through here: it makes a TYPE_REF node and sets its type kind, its span
// and its three node-id links to ZRV_NODE_NONE before the caller fills in the fields of its own
// kind.
zrv_status make_type_node(zrv_ast_pool pool, uint32_t type_kind, zrv_source_span span, zrv_ast_node** out_node,
                          zrv_node_id* out) {
    if (out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_ast_make_node(pool, ZRV_AST_TYPE_REF, span, &node, out));
    // type_ref is dereferenced at once, so this relies on the node maker having set that pointer.
    zrv_ast_type_ref& type = *node->as.type_ref;
    type.type_kind = type_kind;
    type.type_span = span;
    type.target = ZRV_NODE_NONE;
    type.lower = ZRV_NODE_NONE;
    type.upper = ZRV_NODE_NONE;
    *out_node = node;
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_ast_make_builtin_type_node(zrv_ast_pool pool, uint32_t builtin_id, zrv_source_span span,
                                          zrv_node_id* out) {
    zrv_ast_node* node = nullptr;
    ZRV_TRY(make_type_node(pool, ZRV_AST_TYPE_BUILTIN, span, &node, out));
    node->as.type_ref->builtin_id = builtin_id;
    return ZRV_STATUS_OK;
}

zrv_status zrv_ast_make_named_type_node(zrv_ast_pool pool, zrv_string_view name, zrv_source_span span,
                                        zrv_node_id* out) {
    zrv_ast_node* node = nullptr;
    ZRV_TRY(make_type_node(pool, ZRV_AST_TYPE_NAMED, span, &node, out));
    node->as.type_ref->name = name;
    return ZRV_STATUS_OK;
}

zrv_status zrv_ast_make_pointer_type_node(zrv_ast_pool pool, zrv_node_id pointee_id, zrv_source_span span,
                                          zrv_node_id* out) {
    zrv_ast_node* node = nullptr;
    ZRV_TRY(make_type_node(pool, ZRV_AST_TYPE_POINTER, span, &node, out));
    node->as.type_ref->target = pointee_id;
    return ZRV_STATUS_OK;
}

zrv_status zrv_ast_make_fixed_string_type_node(zrv_ast_pool pool, zrv_node_id base_id, uint32_t length,
                                               zrv_source_span span, zrv_node_id* out) {
    zrv_ast_node* node = nullptr;
    ZRV_TRY(make_type_node(pool, ZRV_AST_TYPE_FIXED_STRING, span, &node, out));
    node->as.type_ref->target = base_id;
    node->as.type_ref->fixed_length = length;
    return ZRV_STATUS_OK;
}

zrv_status zrv_ast_make_array_type_node(zrv_ast_pool pool, zrv_node_id element_id, zrv_node_id lower_id,
                                        zrv_node_id upper_id, uint8_t empty_parens, zrv_source_span span,
                                        zrv_node_id* out) {
    zrv_ast_node* node = nullptr;
    ZRV_TRY(make_type_node(pool, ZRV_AST_TYPE_ARRAY, span, &node, out));
    zrv_ast_type_ref& type = *node->as.type_ref;
    type.target = element_id;
    type.lower = lower_id;
    type.upper = upper_id;
    type.empty_parens = empty_parens;
    return ZRV_STATUS_OK;
}

// The buffer forms build into the main pool.

zrv_status zrv_ast_make_builtin_type_node(zrv_buffer* nodes, uint32_t builtin_id, zrv_source_span span,
                                          zrv_node_id* out) {
    // Each buffer form wraps the buffer in the same pool value that zrv_ast_make_node builds.
    return zrv_ast_make_builtin_type_node(zrv_ast_pool{nodes, 0, nullptr}, builtin_id, span, out);
}

zrv_status zrv_ast_make_named_type_node(zrv_buffer* nodes, zrv_string_view name, zrv_source_span span,
                                        zrv_node_id* out) {
    return zrv_ast_make_named_type_node(zrv_ast_pool{nodes, 0, nullptr}, name, span, out);
}

zrv_status zrv_ast_make_pointer_type_node(zrv_buffer* nodes, zrv_node_id pointee_id, zrv_source_span span,
                                          zrv_node_id* out) {
    return zrv_ast_make_pointer_type_node(zrv_ast_pool{nodes, 0, nullptr}, pointee_id, span, out);
}

zrv_status zrv_ast_make_fixed_string_type_node(zrv_buffer* nodes, zrv_node_id base_id, uint32_t length,
                                               zrv_source_span span, zrv_node_id* out) {
    return zrv_ast_make_fixed_string_type_node(zrv_ast_pool{nodes, 0, nullptr}, base_id, length, span, out);
}

zrv_status zrv_ast_make_array_type_node(zrv_buffer* nodes, zrv_node_id element_id, zrv_node_id lower_id,
                                        zrv_node_id upper_id, uint8_t empty_parens, zrv_source_span span,
                                        zrv_node_id* out) {
    return zrv_ast_make_array_type_node(zrv_ast_pool{nodes, 0, nullptr}, element_id, lower_id, upper_id, empty_parens, span,
                                        out);
}

// ---- record release ---------------------------------------------------------------

void zrv_ast_attribute_release(zrv_ast_attribute* attribute) {
    if (attribute == nullptr)
        return;
    zrv_buffer_release(&attribute->arguments);
    *attribute = zrv_ast_attribute{};
}

void zrv_ast_attribute_buffer_release(zrv_buffer* attributes) {
    if (attributes == nullptr)
        return;
    // Each attribute's argument list is freed before the array that holds the attributes, and
    // every attribute is zeroed; a buffer of another element type is only released as a whole.
    if (zrv_buffer_holds<zrv_ast_attribute>(attributes)) {
        for (size_t i = 0; i < attributes->count; ++i)
            zrv_ast_attribute_release(zrv_buffer_at<zrv_ast_attribute>(attributes, i));
    }
    zrv_buffer_release(attributes);
}

void zrv_ast_case_arm_release(zrv_ast_case_arm* arm) {
    if (arm == nullptr)
        return;
    zrv_buffer_release(&arm->values);
    *arm = zrv_ast_case_arm{};
}

void zrv_ast_case_arm_buffer_release(zrv_buffer* arms) {
    if (arms == nullptr)
        return;
    // Works as for attributes: each arm's value list is freed first, then the arm array; a
    // mismatched buffer is released whole without visiting any arm.
    if (zrv_buffer_holds<zrv_ast_case_arm>(arms)) {
        for (size_t i = 0; i < arms->count; ++i)
            zrv_ast_case_arm_release(zrv_buffer_at<zrv_ast_case_arm>(arms, i));
    }
    zrv_buffer_release(arms);
}
