// Where the children of every node kind are: one table of the payload fields that hold node ids
// or own lists, and the walk over the children built on it.
//
// The table is the only place that spells out a kind's layout. Creating and releasing a node's
// lists, the AST dump, the analyser's walks and constant evaluation all read it, so a new kind or
// a new child field is described once, here; the switch over the kinds has no default, so the
// compiler names a kind that is missing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "frontend/ast.h"

// What a child is to its parent. Consumers that descend only into some children pick them by role.
enum zrv_ast_child_role : uint8_t {
    ZRV_AST_CHILD_ITEM = 0,        // an entry of a declaration or statement sequence; the dump shows these
    ZRV_AST_CHILD_STATEMENT = 1,   // one statement or block: a branch, a loop body, a case arm's body
    ZRV_AST_CHILD_EXPRESSION = 2,  // a value, a target, a callee, an argument
    ZRV_AST_CHILD_TYPE = 3,        // a written type (a type_ref node)
};

// What a slot of a node (or of a record held in one of its lists) is.
enum zrv_ast_slot_shape : uint8_t {
    ZRV_AST_SLOT_ID = 0,           // one zrv_node_id, all ones when absent
    ZRV_AST_SLOT_ID_LIST = 1,      // a zrv_buffer of zrv_node_id
    ZRV_AST_SLOT_RECORD_LIST = 2,  // a zrv_buffer of records whose own slots the record kind gives
    ZRV_AST_SLOT_PLAIN_LIST = 3,   // a zrv_buffer that holds no node ids (tokens, views, separators)
};

// Records held in payload lists.
enum zrv_ast_record_kind : uint8_t {
    ZRV_AST_RECORD_NONE = 0,
    ZRV_AST_RECORD_DECLARATOR,
    ZRV_AST_RECORD_PARAMETER,
    ZRV_AST_RECORD_FIELD,
    ZRV_AST_RECORD_ENUM_MEMBER,
    ZRV_AST_RECORD_CASE_ARM,
    ZRV_AST_RECORD_ATTRIBUTE,
};

struct zrv_ast_slot {
    void* field;      // the zrv_node_id or the zrv_buffer inside the node or record
    uint8_t shape;    // zrv_ast_slot_shape
    uint8_t role;     // zrv_ast_child_role of the ids in the slot
    uint8_t record;   // zrv_ast_record_kind of a record list
    uint32_t element_size;      // lists: the size of one element
    uint32_t initial_capacity;  // lists: the capacity they are created with
};

inline constexpr size_t ZRV_AST_MAX_SLOTS = 4;

// The slots of a node by its kind, in payload order; returns how many were written. Kinds
// without children or lists, and values that name no kind, have none.
size_t zrv_ast_node_slots(zrv_ast_node* node, zrv_ast_slot (&slots)[ZRV_AST_MAX_SLOTS]);
// The slots of one record of a record list, in record order.
size_t zrv_ast_record_slots(uint8_t record_kind, void* record, zrv_ast_slot (&slots)[ZRV_AST_MAX_SLOTS]);

// Where one slot of a kind lies, measured from the start of the payload: the record kept apart
// (zrv_ast_aside_size) or the inline payload.
struct zrv_ast_slot_place {
    uint32_t offset;
    uint8_t shape;   // zrv_ast_slot_shape
    uint8_t role;    // zrv_ast_child_role
    uint8_t record;  // zrv_ast_record_kind of a record list
    uint32_t element_size;
    uint32_t initial_capacity;
};

// What creating, releasing and walking a node of one kind needs, worked out once from
// zrv_ast_node_slots so that no node goes through the switch again.
struct zrv_ast_kind_layout {
    uint32_t aside_size;  // 0 for an inline payload
    uint32_t slot_count;
    uint32_t list_count;  // slots that own a list
    zrv_ast_slot_place slots[ZRV_AST_MAX_SLOTS];
};

// Every kind's layout, then an empty one for values that name no kind. It is filled before main
// runs; read it through zrv_ast_layout_of.
struct zrv_ast_layout_table {
    zrv_ast_kind_layout kinds[ZRV_AST_LAMBDA_EXPR + 2];
};
extern const zrv_ast_layout_table zrv_ast_layouts;

// The layout of a kind; values that name no kind get an empty one.
inline const zrv_ast_kind_layout* zrv_ast_layout_of(uint32_t kind) {
    constexpr uint32_t kNoKind = ZRV_AST_LAMBDA_EXPR + 1;
    return &zrv_ast_layouts.kinds[kind < kNoKind ? kind : kNoKind];
}

// The start of a node's payload, or null for a kind that keeps it apart whose record is not
// made yet.
inline void* zrv_ast_payload_base(const zrv_ast_node* node, const zrv_ast_kind_layout* layout) {
    if (layout->aside_size != 0)
        return node->as.aside;
    return const_cast<void*>(static_cast<const void*>(&node->as));
}

// Called once per child. An id field that is all ones (an absent part) is skipped; the entries of
// an id list are handed on as they are. A status other than OK stops the walk and is returned. The visitor must not create nodes: the walk reads the node in place.
using zrv_ast_child_visitor = zrv_status (*)(void* context, zrv_node_id child, zrv_ast_child_role role);

// Visits the children of a node in payload order: each id field, each element of an id list, and
// the id fields of each record of a record list (declarator initialisers, parameter types and
// defaults, case-arm values then body, ...). Lists keep their order, so the items of a module,
// namespace, procedure body or block come in the order the AST dump prints them.
// An id that names no node → ZRV_STATUS_INVALID_ARGUMENT.
zrv_status zrv_ast_visit_children(const zrv_buffer* nodes, zrv_node_id id, zrv_ast_child_visitor visit,
                                  void* context);

// The same with any callable (child, role) → zrv_status, such as a capturing lambda. The kinds
// that make up most of a tree (names, literals, operators, assignments, IF, FOR and blocks) are
// answered here, with
// the callable called directly; the others go through the table. Both give the children in the
// same order and skip the same absent parts.
template <typename F>
zrv_status zrv_ast_for_each_child(const zrv_buffer* nodes, zrv_node_id id, F&& visit) {
    if (const zrv_ast_node* node = zrv_ast_node_const_ptr(nodes, id)) {
        struct part {
            zrv_node_id id;
            zrv_ast_child_role role;
        };
        auto parts = [&](std::initializer_list<part> list) -> zrv_status {
            for (const part& p : list)
                if (p.id != ZRV_NODE_NONE)
                    ZRV_TRY(visit(p.id, p.role));
            return ZRV_STATUS_OK;
        };
        constexpr zrv_ast_child_role kExpression = ZRV_AST_CHILD_EXPRESSION, kStatement = ZRV_AST_CHILD_STATEMENT;
        const auto& p = node->as;
        switch (node->kind) {
        case ZRV_AST_IDENTIFIER_EXPR:
        case ZRV_AST_LITERAL_EXPR:
            return ZRV_STATUS_OK;
        case ZRV_AST_UNARY_EXPR:
            return parts({{p.unary_expr.operand, kExpression}});
        case ZRV_AST_BINARY_EXPR:
            return parts({{p.binary_expr.left, kExpression}, {p.binary_expr.right, kExpression}});
        case ZRV_AST_ASSIGN_STMT:
            return parts({{p.assign_stmt.target, kExpression}, {p.assign_stmt.value, kExpression}});
        case ZRV_AST_IF_STMT:
            return parts({{p.if_stmt.condition, kExpression}, {p.if_stmt.then_branch, kStatement},
                          {p.if_stmt.else_branch, kStatement}});
        case ZRV_AST_FOR_STMT:
            return parts({{p.for_stmt.start, kExpression}, {p.for_stmt.end, kExpression}, {p.for_stmt.step, kExpression},
                          {p.for_stmt.body, kStatement}});
        case ZRV_AST_BLOCK_STMT: {
            const zrv_buffer* statements = &p.block_stmt.statements;
            for (size_t i = 0; zrv_buffer_holds<zrv_node_id>(statements) && i < statements->count; ++i)
                ZRV_TRY(visit(*zrv_buffer_at<zrv_node_id>(statements, i), ZRV_AST_CHILD_ITEM));
            return ZRV_STATUS_OK;
        }
        default:
            break;
        }
    }
    using visitor_type = std::remove_reference_t<F>;
    return zrv_ast_visit_children(
        nodes, id,
        [](void* context, zrv_node_id child, zrv_ast_child_role role) {
            return (*static_cast<visitor_type*>(context))(child, role);
        },
        const_cast<void*>(static_cast<const void*>(&visit)));
}

// Calls visit(child) for each child of a node that is a statement or an entry of a statement
// list (the roles ITEM and STATEMENT), in the order zrv_ast_for_each_child gives them. The walks
// that look for labels, jumps, TRYs, handlers and DATA go through every statement of a program:
// assignments and calls, which hold expressions only, are passed over at once.
template <typename F>
zrv_status zrv_ast_for_each_statement_child(const zrv_buffer* nodes, zrv_node_id id, F&& visit) {
    if (const zrv_ast_node* node = zrv_ast_node_const_ptr(nodes, id))
        if (node->kind == ZRV_AST_ASSIGN_STMT || node->kind == ZRV_AST_CALL_STMT)
            return ZRV_STATUS_OK;  // expressions only
    return zrv_ast_for_each_child(nodes, id, [&](zrv_node_id child, zrv_ast_child_role role) {
        return role == ZRV_AST_CHILD_STATEMENT || role == ZRV_AST_CHILD_ITEM ? visit(child) : ZRV_STATUS_OK;
    });
}
