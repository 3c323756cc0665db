/*
 * Describes, for each AST node kind, which payload fields hold child node ids or lists, and walks
 * those children through a caller's visitor. zrv_ast_node_slots and zrv_ast_record_slots name a
 * node's or record's fields as slots with a shape and a role. build_layouts runs the first once
 * per kind on a probe node and stores each slot as an offset from the payload base in
 * zrv_ast_layouts, and zrv_ast_plain_kinds is derived from that table afterwards.
 * zrv_ast_visit_children turns the offsets back into slots for a real node and hands each child id
 * to the visitor in slot order, expanding record lists into their records' own slots.
 */
#include "frontend/ast_walk.h"

#include <cstddef>

// A kind left out of the table would silently lose its children and leak its lists.
#pragma GCC diagnostic error "-Wswitch"

namespace {

// The roles tell a visitor why a child is there; ast_dump's dump_node descends only into slots
// marked kItem, so giving a slot this role makes its children appear in the --emit-ast output one
// level deeper.
constexpr uint8_t kItem = ZRV_AST_CHILD_ITEM;
constexpr uint8_t kStatement = ZRV_AST_CHILD_STATEMENT;
constexpr uint8_t kExpression = ZRV_AST_CHILD_EXPRESSION;
constexpr uint8_t kType = ZRV_AST_CHILD_TYPE;

// The slot points at the field itself, not at its value, so layouts can measure the field's offset
// and a walk reads whatever id the field holds at that moment. The const_cast lets the switch read
// the payload through const references while the slot carries a mutable pointer.
zrv_ast_slot id(const zrv_node_id& field, uint8_t role) {
    return zrv_ast_slot{const_cast<zrv_node_id*>(&field), ZRV_AST_SLOT_ID, role, ZRV_AST_RECORD_NONE, 0, 0};
}

// The element size of one id is recorded so the layout states what each list entry holds.
zrv_ast_slot ids(const zrv_buffer& list, uint8_t role) {
    return zrv_ast_slot{const_cast<zrv_buffer*>(&list), ZRV_AST_SLOT_ID_LIST, role, ZRV_AST_RECORD_NONE,
                        sizeof(zrv_node_id), 0};
}

// The role stays 0 because the roles come from zrv_ast_record_slots for each record; sizeof(T) is
// what visit_slot compares with the buffer's element_size before stepping through it.
template <typename T>
zrv_ast_slot records(const zrv_buffer& list, uint8_t record_kind) {
    return zrv_ast_slot{const_cast<zrv_buffer*>(&list), ZRV_AST_SLOT_RECORD_LIST, 0, record_kind, sizeof(T), 0};
}

// Walks skip these lists, but they still count in list_count; initial_capacity is carried into the
// layout unchanged, e.g. 4 for a DATA statement's items.
template <typename T>
zrv_ast_slot plain(const zrv_buffer& list, uint32_t initial_capacity = 0) {
    return zrv_ast_slot{const_cast<zrv_buffer*>(&list), ZRV_AST_SLOT_PLAIN_LIST, 0, ZRV_AST_RECORD_NONE, sizeof(T),
                        initial_capacity};
}

zrv_ast_slot attributes(const zrv_buffer& list) { return records<zrv_ast_attribute>(list, ZRV_AST_RECORD_ATTRIBUTE); }

// Writes the slots and returns their count.
template <size_t N>
size_t fill(zrv_ast_slot (&out)[ZRV_AST_MAX_SLOTS], const zrv_ast_slot (&slots)[N]) {
    // N is the length of the braced list at the call site, so a kind given more than
    // ZRV_AST_MAX_SLOTS slots fails to compile instead of writing past out.
    static_assert(N <= ZRV_AST_MAX_SLOTS);
    for (size_t i = 0; i < N; ++i)
        out[i] = slots[i];
    return N;
}

// The callback and its opaque context, passed by reference through the recursion over record
// lists.
struct visit_state {
    zrv_ast_child_visitor visit;
    void* context;
};

// Roles are kept as uint8_t in slots and layouts and widened back to the enum only here; a failing
// status from the visitor ends the whole walk through ZRV_TRY.
zrv_status visit_id(const visit_state& state, zrv_node_id child, uint8_t role) {
    return state.visit(state.context, child, static_cast<zrv_ast_child_role>(role));
}

// Declared ahead because a record list's records are walked by visit_slots, which calls visit_slot
// again one level down.
zrv_status visit_slots(const visit_state& state, const zrv_ast_slot* slots, size_t count);

zrv_status visit_slot(const visit_state& state, const zrv_ast_slot& slot) {
    switch (slot.shape) {
    case ZRV_AST_SLOT_ID: {
        // An id field that is all ones is an absent part (no ELSE, no STEP); the walk skips it.
        zrv_node_id child = *static_cast<const zrv_node_id*>(slot.field);
        return child == ZRV_NODE_NONE ? ZRV_STATUS_OK : visit_id(state, child, slot.role);
    }
    case ZRV_AST_SLOT_ID_LIST: {
        // A list entry is never absent: each one is handed on as it is, so that a broken entry
        // fails in the visitor's node lookup instead of vanishing.
        const auto* list = static_cast<const zrv_buffer*>(slot.field);
        // When zrv_buffer_holds rejects the list, the loop ends at once and no entry is visited.
        for (size_t i = 0; zrv_buffer_holds<zrv_node_id>(list) && i < list->count; ++i)
            ZRV_TRY(visit_id(state, *zrv_buffer_at<zrv_node_id>(list, i), slot.role));
        return ZRV_STATUS_OK;
    }
    case ZRV_AST_SLOT_RECORD_LIST: {
        const auto* list = static_cast<const zrv_buffer*>(slot.field);
        // A list whose element size differs from the record type's, or that has no storage yet, is
        // passed over as empty instead of being read with the wrong stride.
        if (list->element_size != slot.element_size || list->data == nullptr)
            return ZRV_STATUS_OK;
        for (size_t i = 0; i < list->count; ++i) {
            // Record slots are rebuilt from each record's address on every walk rather than taken
            // from the layout table, since each record sits at its own place in the list's
            // storage: the third parameter is at data + 2 * element_size.
            zrv_ast_slot inner[ZRV_AST_MAX_SLOTS];
            void* record = static_cast<unsigned char*>(list->data) + i * list->element_size;
            ZRV_TRY(visit_slots(state, inner, zrv_ast_record_slots(slot.record, record, inner)));
        }
        return ZRV_STATUS_OK;
    }
    default:
        return ZRV_STATUS_OK;  // plain lists hold no node ids
    }
}

// Visits in array order and stops at the first failing status, so children reach the visitor in
// the order the kind lists them, e.g. condition, then THEN branch, then ELSE for IF.
zrv_status visit_slots(const visit_state& state, const zrv_ast_slot* slots, size_t count) {
    for (size_t i = 0; i < count; ++i)
        ZRV_TRY(visit_slot(state, slots[i]));
    return ZRV_STATUS_OK;
}

}  // namespace

// This switch is the one description of each kind's children: the layouts, the plain-kind mask and
// the walks in this file all come from it, so a new payload field holding an id or a list is never
// visited unless it is added here.
size_t zrv_ast_node_slots(zrv_ast_node* node, zrv_ast_slot (&out)[ZRV_AST_MAX_SLOTS]) {
    // A kind whose payload is kept apart has no slots until that record exists.
    if (node == nullptr || (zrv_ast_aside_size(node->kind) != 0 && node->as.aside == nullptr))
        return 0;
    const auto& p = node->as;
    switch (static_cast<zrv_ast_kind>(node->kind)) {
    case ZRV_AST_MODULE:
        return fill(out, {ids(p.module->children, kItem)});
    case ZRV_AST_TYPE_REF:
        return fill(out, {id(p.type_ref->target, kType), id(p.type_ref->lower, kExpression),
                          id(p.type_ref->upper, kExpression), ids(p.type_ref->items, kType)});
    case ZRV_AST_VAR_DECL:
        return fill(out, {id(p.var_decl->type, kType),
                          records<zrv_ast_declarator>(p.var_decl->declarators, ZRV_AST_RECORD_DECLARATOR),
                          attributes(p.var_decl->attributes)});
    case ZRV_AST_CONST_DECL:
        return fill(out, {id(p.const_decl->type, kType), id(p.const_decl->value, kExpression),
                          attributes(p.const_decl->attributes)});
    case ZRV_AST_PROC_DECL:
        return fill(out, {id(p.proc_decl->return_type, kType),
                          records<zrv_ast_parameter>(p.proc_decl->params, ZRV_AST_RECORD_PARAMETER),
                          ids(p.proc_decl->body, kItem), attributes(p.proc_decl->attributes)});
    case ZRV_AST_AGGREGATE_DECL:
        return fill(out, {records<zrv_ast_field>(p.aggregate_decl->fields, ZRV_AST_RECORD_FIELD),
                          attributes(p.aggregate_decl->attributes)});
    case ZRV_AST_ENUM_DECL:
        return fill(out, {records<zrv_ast_enum_member>(p.enum_decl->members, ZRV_AST_RECORD_ENUM_MEMBER),
                          attributes(p.enum_decl->attributes)});
    case ZRV_AST_NAMESPACE_DECL:
        return fill(out, {ids(p.namespace_decl->children, kItem)});
    case ZRV_AST_DIRECTIVE_DECL:
        return fill(out, {plain<zrv_token>(p.directive_decl->tokens)});
    case ZRV_AST_BLOCK_STMT:
        return fill(out, {ids(p.block_stmt.statements, kItem)});
    case ZRV_AST_LABEL_STMT:
        return 0;
    case ZRV_AST_ASSIGN_STMT:
        return fill(out, {id(p.assign_stmt.target, kExpression), id(p.assign_stmt.value, kExpression)});
    case ZRV_AST_CALL_STMT:
    // These kinds all read their payload as call_stmt: a callee id followed by a list of argument
    // ids.
    case ZRV_AST_THREAD_STMT:
    case ZRV_AST_DIALOG_STMT:
    case ZRV_AST_CONTROL_STMT:
    case ZRV_AST_GRAPHIC_STMT:
    case ZRV_AST_NET_STMT:
        return fill(out, {id(p.call_stmt->callee, kExpression), ids(p.call_stmt->args, kExpression)});
    case ZRV_AST_IF_STMT:
        return fill(out, {id(p.if_stmt.condition, kExpression), id(p.if_stmt.then_branch, kStatement),
                          id(p.if_stmt.else_branch, kStatement)});
    case ZRV_AST_SELECT_STMT:
        return fill(out, {id(p.select_stmt.subject, kExpression),
                          records<zrv_ast_case_arm>(p.select_stmt.arms, ZRV_AST_RECORD_CASE_ARM)});
    case ZRV_AST_FOR_STMT:
        return fill(out, {id(p.for_stmt.start, kExpression), id(p.for_stmt.end, kExpression),
                          id(p.for_stmt.step, kExpression), id(p.for_stmt.body, kStatement)});
    case ZRV_AST_DO_STMT:
        return fill(out, {id(p.do_stmt.condition, kExpression), id(p.do_stmt.body, kStatement)});
    case ZRV_AST_WHILE_STMT:
        return fill(out, {id(p.while_stmt.condition, kExpression), id(p.while_stmt.body, kStatement)});
    case ZRV_AST_JUMP_STMT:
        return fill(out, {id(p.jump_stmt.value, kExpression)});
    case ZRV_AST_TRY_STMT:
        // reserved is walked like the two blocks and is skipped only when it holds ZRV_NODE_NONE.
        return fill(out, {id(p.try_stmt.try_block, kStatement), id(p.try_stmt.catch_block, kStatement),
                          id(p.try_stmt.reserved, kStatement)});
    case ZRV_AST_REDIM_STMT:
        return fill(out, {id(p.redim_stmt->type, kType), ids(p.redim_stmt->bounds, kExpression)});
    case ZRV_AST_ASM_STMT:
        // Neither list holds ids, so an ASM statement gives a walk no children but still counts
        // two lists.
        return fill(out, {plain<zrv_string_view>(p.asm_stmt->lines), plain<zrv_ast_asm_line>(p.asm_stmt->line_marks)});
    case ZRV_AST_PRINT_STMT:
        return fill(out, {id(p.print_stmt->file, kExpression), ids(p.print_stmt->items, kExpression),
                          plain<uint32_t>(p.print_stmt->separators)});
    case ZRV_AST_SLEEP_STMT:
        return fill(out, {id(p.sleep_stmt.duration, kExpression)});
    case ZRV_AST_MSGBOX_STMT:
        return fill(out, {id(p.msgbox_stmt.message, kExpression)});
    case ZRV_AST_OPEN_STMT:
        return fill(out, {id(p.open_stmt.path, kExpression), id(p.open_stmt.file, kExpression)});
    case ZRV_AST_CLOSE_STMT:
        return fill(out, {id(p.close_stmt->file, kExpression), ids(p.close_stmt->more, kExpression)});
    case ZRV_AST_INPUT_STMT:
        return fill(out, {id(p.input_stmt.prompt, kExpression), id(p.input_stmt.target, kExpression)});
    case ZRV_AST_ON_STMT:
        return fill(out, {id(p.on_stmt->selector, kExpression), plain<zrv_string_view>(p.on_stmt->labels)});
    case ZRV_AST_DATA_STMT:
        return fill(out, {plain<zrv_token>(p.data_stmt.items, 4)});
    case ZRV_AST_READ_STMT:
        return fill(out, {id(p.read_stmt.target, kExpression)});
    // No slots means a list_count of 0, so only the aside size decides whether these kinds count
    // as plain.
    case ZRV_AST_RESTORE_STMT:
    case ZRV_AST_IDENTIFIER_EXPR:
    case ZRV_AST_LITERAL_EXPR:
        return 0;
    case ZRV_AST_UNARY_EXPR:
        return fill(out, {id(p.unary_expr.operand, kExpression)});
    case ZRV_AST_BINARY_EXPR:
        return fill(out, {id(p.binary_expr.left, kExpression), id(p.binary_expr.right, kExpression)});
    case ZRV_AST_CALL_EXPR:
    case ZRV_AST_INDEX_EXPR:
    case ZRV_AST_TYPE_INIT_EXPR:
        return fill(out, {id(p.call_expr.callee, kExpression), ids(p.call_expr.args, kExpression)});
    case ZRV_AST_MEMBER_EXPR:
        return fill(out, {id(p.member_expr.object, kExpression)});
    case ZRV_AST_CAST_EXPR:
        return fill(out, {id(p.cast_expr.type, kType), id(p.cast_expr.operand, kExpression)});
    case ZRV_AST_LAMBDA_EXPR:
        return fill(out, {records<zrv_ast_parameter>(p.lambda_expr.params, ZRV_AST_RECORD_PARAMETER)});
    }
    return 0;  // 9 to 11 and values past the last kind name no kind
}

// Gives the slots inside one record of a record list, pointing into that record, so that
// visit_slot walks a declarator's initialiser or a case arm's values and body like a node's own
// fields; RECORD_NONE and a null record give none.
size_t zrv_ast_record_slots(uint8_t record_kind, void* record, zrv_ast_slot (&out)[ZRV_AST_MAX_SLOTS]) {
    if (record == nullptr)
        return 0;
    switch (static_cast<zrv_ast_record_kind>(record_kind)) {
    case ZRV_AST_RECORD_NONE:
        return 0;
    case ZRV_AST_RECORD_DECLARATOR:
        return fill(out, {id(static_cast<zrv_ast_declarator*>(record)->init, kExpression)});
    case ZRV_AST_RECORD_PARAMETER: {
        const auto* parameter = static_cast<zrv_ast_parameter*>(record);
        return fill(out, {id(parameter->type, kType), id(parameter->default_value, kExpression)});
    }
    case ZRV_AST_RECORD_FIELD:
        return fill(out, {id(static_cast<zrv_ast_field*>(record)->type, kType)});
    case ZRV_AST_RECORD_ENUM_MEMBER:
        return fill(out, {id(static_cast<zrv_ast_enum_member*>(record)->value, kExpression)});
    case ZRV_AST_RECORD_CASE_ARM: {
        const auto* arm = static_cast<zrv_ast_case_arm*>(record);
        return fill(out, {ids(arm->values, kExpression), id(arm->body, kStatement)});
    }
    case ZRV_AST_RECORD_ATTRIBUTE:
        return fill(out, {ids(static_cast<zrv_ast_attribute*>(record)->arguments, kExpression)});
    }
    return 0;
}

namespace {

// Every value up to the last kind gets a layout entry, including 9 to 11, which name no kind and
// so end with zero slots.
constexpr uint32_t kKindCount = ZRV_AST_LAMBDA_EXPR + 1;

// Room for the largest payload record kept apart, so that a probe node can point at it.
constexpr size_t kLargestAside = [] {
    size_t largest = 0;
    // Taken at compile time from zrv_ast_aside_size, so the scratch record follows any change in a
    // kind's payload size.
    for (uint32_t kind = 0; kind < kKindCount; ++kind)
        largest = zrv_ast_aside_size(kind) > largest ? zrv_ast_aside_size(kind) : largest;
    return largest;
}();

// Measures every kind's slots on a probe node whose payload record, when kept apart, is a
// scratch record: the offsets are the same for every node of the kind.
zrv_ast_layout_table build_layouts() {
    zrv_ast_layout_table table{};
    // Static so that its address stays valid for every probe; it is never read, since the slot
    // builders only take field addresses.
    alignas(std::max_align_t) static unsigned char scratch[kLargestAside];
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
        zrv_ast_kind_layout& layout = table.kinds[kind];
        layout.aside_size = static_cast<uint32_t>(zrv_ast_aside_size(kind));
        // A zeroed probe with only its kind set; the slot offsets are measured against whatever
        // zrv_ast_payload_base returns for it.
        zrv_ast_node probe{};
        probe.kind = kind;
        if (layout.aside_size != 0)
            probe.as.aside = scratch;
        const auto* base = static_cast<const unsigned char*>(zrv_ast_payload_base(&probe, &layout));
        zrv_ast_slot slots[ZRV_AST_MAX_SLOTS];
        size_t count = zrv_ast_node_slots(&probe, slots);
        layout.slot_count = static_cast<uint32_t>(count);
        for (size_t i = 0; i < count; ++i) {
            const zrv_ast_slot& slot = slots[i];
            // The offset is the field's distance from the payload base: a field 8 bytes into the
            // payload is stored as 8 and found again in a real node at base + 8.
            layout.slots[i] = zrv_ast_slot_place{
                static_cast<uint32_t>(static_cast<const unsigned char*>(slot.field) - base),
                slot.shape, slot.role, slot.record, slot.element_size, slot.initial_capacity};
            // Every slot that is not a single id counts here, plain lists included, and
            // plain_kinds_of reads the total.
            if (slot.shape != ZRV_AST_SLOT_ID)
                layout.list_count += 1;
        }
    }
    return table;
}

}  // namespace

// Built before main runs, so that the lookup, made for every node, needs no first-use test. No
// initialiser that runs before main makes or walks nodes.
const zrv_ast_layout_table zrv_ast_layouts = build_layouts();

namespace {

// Sets bit k for each kind k with no aside record and no list of any shape; kinds from 64 on
// cannot fit in the mask and stay unmarked. For example, kind 16 (IF) has three id slots and no
// list, so if its aside size is 0 it sets 1 << 16 = 65536.
uint64_t plain_kinds_of(const zrv_ast_layout_table& table) {
    uint64_t plain = 0;
    for (uint32_t kind = 0; kind < kKindCount && kind < 64; ++kind) {
        const zrv_ast_kind_layout& layout = table.kinds[kind];
        if (layout.aside_size == 0 && layout.list_count == 0)
            plain |= uint64_t{1} << kind;
    }
    return plain;
}

}  // namespace

// After the layouts: initialisers in one file run in the order they are written.
const uint64_t zrv_ast_plain_kinds = plain_kinds_of(zrv_ast_layouts);

// Turns each stored offset back into a slot at base + offset and visits it, so the kind switch is
// not run for each node; only record lists still call zrv_ast_record_slots per record. A null
// visitor or an id with no node gives INVALID_ARGUMENT, while child ids are passed on without
// being checked.
zrv_status zrv_ast_visit_children(const zrv_buffer* nodes, zrv_node_id id, zrv_ast_child_visitor visit,
                                  void* context) {
    if (visit == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_node* node = zrv_ast_node_const_ptr(nodes, id);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_kind_layout* layout = zrv_ast_layout_of(node->kind);
    auto* base = static_cast<unsigned char*>(zrv_ast_payload_base(node, layout));
    if (base == nullptr)
        return ZRV_STATUS_OK;  // a kind kept apart has no slots until its record exists
    const visit_state state{visit, context};
    for (uint32_t i = 0; i < layout->slot_count; ++i) {
        const zrv_ast_slot_place& place = layout->slots[i];
        // Rebuilt as a slot over this node's own payload; the walk only reads through its pointer.
        const zrv_ast_slot slot{base + place.offset, place.shape, place.role, place.record, place.element_size,
                                place.initial_capacity};
        ZRV_TRY(visit_slot(state, slot));
    }
    return ZRV_STATUS_OK;
}
