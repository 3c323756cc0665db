#include "frontend/ast.h"
#include "frontend/ast_walk.h"

#include <cstdlib>
#include <cstring>

namespace {

bool is_list(const zrv_ast_slot& slot) { return slot.shape != ZRV_AST_SLOT_ID; }

// A record list's records may own lists themselves (case-arm values, attribute arguments).
void release_list(const zrv_ast_slot& slot) {
    auto* buffer = static_cast<zrv_buffer*>(slot.field);
    if (slot.shape == ZRV_AST_SLOT_RECORD_LIST && buffer->element_size == slot.element_size &&
        buffer->data != nullptr) {
        for (size_t i = 0; i < buffer->count; ++i) {
            zrv_ast_slot inner[ZRV_AST_MAX_SLOTS];
            void* record = static_cast<unsigned char*>(buffer->data) + i * buffer->element_size;
            size_t count = zrv_ast_record_slots(slot.record, record, inner);
            for (size_t j = 0; j < count; ++j) {
                if (is_list(inner[j]))
                    zrv_buffer_release(static_cast<zrv_buffer*>(inner[j].field));
            }
        }
    }
    zrv_buffer_release(buffer);
}

constexpr char kEmptyText[] = "";

}  // namespace

// ---- module -----------------------------------------------------------------------

zrv_status zrv_ast_module_init(zrv_ast_module* module) {
    if (module == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *module = zrv_ast_module{};
    module->root = ZRV_NODE_NONE;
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

// Kinds whose payload is inline and holds node ids only: nothing of theirs is on the heap. They
// are most of a tree, and the pool goes as a whole.
bool owns_nothing(uint32_t kind) {
    switch (kind) {
    case ZRV_AST_IDENTIFIER_EXPR: case ZRV_AST_LITERAL_EXPR: case ZRV_AST_UNARY_EXPR: case ZRV_AST_BINARY_EXPR:
    case ZRV_AST_ASSIGN_STMT: case ZRV_AST_MEMBER_EXPR:
        return true;
    default:
        return false;
    }
}

void release_pool(zrv_buffer* nodes) {
    if (zrv_buffer_holds<zrv_ast_node>(nodes)) {
        zrv_ast_node* items = zrv_buffer_items<zrv_ast_node>(nodes);
        for (size_t i = 0; i < nodes->count; ++i)
            if (!owns_nothing(items[i].kind))
                zrv_ast_node_release_contents(&items[i]);
    }
    zrv_buffer_release(nodes);
}

}  // namespace

void zrv_ast_module_release_nodes(zrv_ast_module* module) {
    if (module == nullptr)
        return;
    release_pool(&module->nodes);
    release_pool(&module->side_nodes);
}

void zrv_ast_module_release(zrv_ast_module* module) {
    if (module == nullptr)
        return;
    zrv_ast_module_release_nodes(module);
    if (zrv_buffer_holds<char*>(&module->strings)) {
        for (size_t i = 0; i < module->strings.count; ++i)
            std::free(*zrv_buffer_at<char*>(&module->strings, i));
    }
    zrv_buffer_release(&module->strings);
    *module = zrv_ast_module{};
}

// ---- nodes ------------------------------------------------------------------------

size_t zrv_ast_aside_size(uint32_t kind) {
    switch (kind) {
    case ZRV_AST_MODULE:
        return sizeof(zrv_ast_module_payload);
    case ZRV_AST_TYPE_REF:
        return sizeof(zrv_ast_type_ref);
    case ZRV_AST_VAR_DECL:
        return sizeof(zrv_ast_var_decl);
    case ZRV_AST_PROC_DECL:
        return sizeof(zrv_ast_proc_decl);
    case ZRV_AST_AGGREGATE_DECL:
        return sizeof(zrv_ast_aggregate_decl);
    case ZRV_AST_CONST_DECL:
        return sizeof(zrv_ast_const_decl);
    case ZRV_AST_ENUM_DECL:
        return sizeof(zrv_ast_enum_decl);
    case ZRV_AST_NAMESPACE_DECL:
        return sizeof(zrv_ast_namespace_decl);
    case ZRV_AST_DIRECTIVE_DECL:
        return sizeof(zrv_ast_directive_decl);
    case ZRV_AST_PRINT_STMT:
        return sizeof(zrv_ast_print_stmt);
    case ZRV_AST_CALL_STMT:
    case ZRV_AST_THREAD_STMT:
    case ZRV_AST_DIALOG_STMT:
    case ZRV_AST_CONTROL_STMT:
    case ZRV_AST_GRAPHIC_STMT:
    case ZRV_AST_NET_STMT:
        return sizeof(zrv_ast_call_stmt);
    case ZRV_AST_REDIM_STMT:
        return sizeof(zrv_ast_redim_stmt);
    case ZRV_AST_ASM_STMT:
        return sizeof(zrv_ast_asm_stmt);
    case ZRV_AST_CLOSE_STMT:
        return sizeof(zrv_ast_close_stmt);
    case ZRV_AST_ON_STMT:
        return sizeof(zrv_ast_on_stmt);
    default:
        return 0;
    }
}

zrv_status zrv_ast_node_init_buffers(zrv_ast_node* node) {
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    size_t aside_size = zrv_ast_aside_size(node->kind);
    bool made_aside = false;
    if (aside_size != 0 && node->as.aside == nullptr) {
        node->as.aside = std::calloc(1, aside_size);
        if (node->as.aside == nullptr)
            return ZRV_STATUS_OUT_OF_MEMORY;
        made_aside = true;
    }
    auto drop_aside = [&] {
        if (made_aside) {
            std::free(node->as.aside);
            node->as.aside = nullptr;
        }
    };
    zrv_ast_slot slots[ZRV_AST_MAX_SLOTS];
    size_t count = zrv_ast_node_slots(node, slots);
    for (size_t i = 0; i < count; ++i) {
        if (!is_list(slots[i]))
            continue;
        auto* buffer = static_cast<zrv_buffer*>(slots[i].field);
        zrv_status status = zrv_buffer_init(buffer, slots[i].element_size, slots[i].initial_capacity);
        if (status != ZRV_STATUS_OK) {
            for (size_t j = 0; j < i; ++j) {
                if (is_list(slots[j]))
                    zrv_buffer_release(static_cast<zrv_buffer*>(slots[j].field));
            }
            drop_aside();
            return status;
        }
    }
    return ZRV_STATUS_OK;
}

void zrv_ast_node_release_contents(zrv_ast_node* node) {
    if (node == nullptr)
        return;
    zrv_ast_slot slots[ZRV_AST_MAX_SLOTS];
    size_t count = zrv_ast_node_slots(node, slots);
    for (size_t i = 0; i < count; ++i) {
        if (is_list(slots[i]))
            release_list(slots[i]);
    }
    if (zrv_ast_aside_size(node->kind) != 0)
        std::free(node->as.aside);
    std::memset(&node->as, 0, sizeof node->as);
}

zrv_status zrv_ast_make_node(zrv_buffer* nodes, uint32_t kind, zrv_source_span span, zrv_ast_node** out_node,
                             zrv_node_id* out_id) {
    return zrv_ast_make_node(zrv_ast_pool{nodes, 0}, kind, span, out_node, out_id);
}

zrv_status zrv_ast_make_node(zrv_ast_pool pool, uint32_t kind, zrv_source_span span, zrv_ast_node** out_node,
                             zrv_node_id* out_id) {
    zrv_buffer* nodes = pool.nodes;
    if (!zrv_buffer_holds<zrv_ast_node>(nodes))
        return nodes == nullptr ? ZRV_STATUS_INVALID_ARGUMENT : ZRV_STATUS_INVALID_STATE;
    // The index must leave the pool flag free.
    if (nodes->count >= ZRV_AST_SIDE_ID_FLAG)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    auto* node = static_cast<zrv_ast_node*>(zrv_buffer_push_zero(nodes));
    if (node == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    node->id = static_cast<zrv_node_id>(nodes->count - 1) | pool.id_flag;
    node->kind = kind;
    node->span = span;
    node->type_id = ZRV_AST_TYPE_ID_NONE;
    zrv_status status = zrv_ast_node_init_buffers(node);
    if (status != ZRV_STATUS_OK) {
        *node = zrv_ast_node{};
        nodes->count -= 1;
        return status;
    }
    if (out_node != nullptr)
        *out_node = node;
    if (out_id != nullptr)
        *out_id = node->id;
    return ZRV_STATUS_OK;
}

const zrv_ast_node* zrv_ast_node_const_ptr(const zrv_buffer* nodes, zrv_node_id id) {
    if (!zrv_buffer_holds<zrv_ast_node>(nodes) || id == ZRV_NODE_NONE)
        return nullptr;
    size_t index = id & ~ZRV_AST_SIDE_ID_FLAG;
    if (index >= nodes->count)
        return nullptr;
    const zrv_ast_node* node = zrv_buffer_at<zrv_ast_node>(nodes, index);
    // The id must belong to this pool: a side id never reads a main node, nor the reverse.
    if (((node->id ^ id) & ZRV_AST_SIDE_ID_FLAG) != 0)
        return nullptr;
    return node;
}

const zrv_ast_node* zrv_ast_pool_node(const zrv_buffer* nodes, const zrv_buffer* side_nodes, zrv_node_id id) {
    return zrv_ast_node_const_ptr(zrv_ast_is_side_id(id) ? side_nodes : nodes, id);
}

zrv_ast_node* zrv_ast_node_at(zrv_ast_module* module, zrv_node_id id) {
    if (module == nullptr)
        return nullptr;
    return const_cast<zrv_ast_node*>(zrv_ast_pool_node(&module->nodes, &module->side_nodes, id));
}

const zrv_ast_node* zrv_ast_node_at(const zrv_ast_module* module, zrv_node_id id) {
    return module == nullptr ? nullptr : zrv_ast_pool_node(&module->nodes, &module->side_nodes, id);
}

// ---- interning --------------------------------------------------------------------

zrv_status zrv_ast_intern_string(zrv_ast_module* module, zrv_string_view view, zrv_string_view* out_view) {
    if (module == nullptr || out_view == nullptr || (view.data == nullptr && view.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (view.length == 0) {
        *out_view = zrv_string_view{kEmptyText, 0};
        return ZRV_STATUS_OK;
    }
    if (module->strings.element_size == 0)
        ZRV_TRY(zrv_buffer_init_for<char*>(&module->strings, 8));
    if (!zrv_buffer_holds<char*>(&module->strings))
        return ZRV_STATUS_INVALID_STATE;
    if (view.length >= SIZE_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    char* copy = static_cast<char*>(std::malloc(view.length + 1));
    if (copy == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    std::memcpy(copy, view.data, view.length);
    copy[view.length] = '\0';
    zrv_status status = zrv_buffer_push<char*>(&module->strings, copy);
    if (status != ZRV_STATUS_OK) {
        std::free(copy);
        return status;
    }
    *out_view = zrv_string_view{copy, view.length};
    return ZRV_STATUS_OK;
}

zrv_status zrv_ast_intern_builder(zrv_ast_module* module, const zrv_string_builder* builder,
                                  zrv_string_view* out_view) {
    if (builder == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return zrv_ast_intern_string(module, zrv_sv(*builder), out_view);
}

// ---- type nodes -------------------------------------------------------------------

namespace {

zrv_status make_type_node(zrv_ast_pool pool, uint32_t type_kind, zrv_source_span span, zrv_ast_node** out_node,
                          zrv_node_id* out) {
    if (out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_ast_node* node = nullptr;
    ZRV_TRY(zrv_ast_make_node(pool, ZRV_AST_TYPE_REF, span, &node, out));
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
    return zrv_ast_make_builtin_type_node(zrv_ast_pool{nodes, 0}, builtin_id, span, out);
}

zrv_status zrv_ast_make_named_type_node(zrv_buffer* nodes, zrv_string_view name, zrv_source_span span,
                                        zrv_node_id* out) {
    return zrv_ast_make_named_type_node(zrv_ast_pool{nodes, 0}, name, span, out);
}

zrv_status zrv_ast_make_pointer_type_node(zrv_buffer* nodes, zrv_node_id pointee_id, zrv_source_span span,
                                          zrv_node_id* out) {
    return zrv_ast_make_pointer_type_node(zrv_ast_pool{nodes, 0}, pointee_id, span, out);
}

zrv_status zrv_ast_make_fixed_string_type_node(zrv_buffer* nodes, zrv_node_id base_id, uint32_t length,
                                               zrv_source_span span, zrv_node_id* out) {
    return zrv_ast_make_fixed_string_type_node(zrv_ast_pool{nodes, 0}, base_id, length, span, out);
}

zrv_status zrv_ast_make_array_type_node(zrv_buffer* nodes, zrv_node_id element_id, zrv_node_id lower_id,
                                        zrv_node_id upper_id, uint8_t empty_parens, zrv_source_span span,
                                        zrv_node_id* out) {
    return zrv_ast_make_array_type_node(zrv_ast_pool{nodes, 0}, element_id, lower_id, upper_id, empty_parens, span,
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
    if (zrv_buffer_holds<zrv_ast_case_arm>(arms)) {
        for (size_t i = 0; i < arms->count; ++i)
            zrv_ast_case_arm_release(zrv_buffer_at<zrv_ast_case_arm>(arms, i));
    }
    zrv_buffer_release(arms);
}
