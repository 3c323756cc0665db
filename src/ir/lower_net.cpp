// TCP and UDP statements: each form calls its runtime entry with its arguments in the entry's
// order; the result goes to the variable after TO when one is written.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// No bounds check: callers pass only i below `form->count`, which `find_form` has matched to the
// written argument count.
zrv_node_id arg_at(const zrv_buffer* args, size_t i) { return *zrv_buffer_at<zrv_node_id>(args, i); }

// One accepted spelling of a TCP/UDP statement: the name the parser gives it and its argument
// count select the runtime entry and how it is called.
struct net_form {
    const char* written;  // the parser's entry name
    uint32_t count;       // arguments written
    const char* entry;    // the entry called
    uint32_t opcode;      // 0: a call of the entry by name
};

// Arguments are strings where the entry takes a string, numbers everywhere else.
constexpr net_form kForms[] = {
    {"__ziva32_tcp_open", 1, "__ziva32_tcp_open", ZRV_IR_OP_TCP_OPEN},
    {"__ziva32_tcp_open", 2, "__ziva32_tcp_open_client", 0},
    {"__ziva32_tcp_accept", 1, "__ziva32_tcp_accept", 0},
    {"__ziva32_tcp_connect", 3, "__ziva32_tcp_connect", 0},
    {"__ziva32_tcp_send", 2, "__ziva32_tcp_send", ZRV_IR_OP_TCP_SEND},
    {"__ziva32_tcp_recv", 2, "__ziva32_tcp_recv", ZRV_IR_OP_TCP_RECV},
    {"__ziva32_tcp_close", 1, "__ziva32_tcp_close", ZRV_IR_OP_TCP_CLOSE},
    {"__ziva32_tcp_notify", 4, "__ziva32_tcp_notify", ZRV_IR_OP_TCP_NOTIFY},
    {"__ziva32_udp_open", 1, "__ziva32_udp_open", ZRV_IR_OP_UDP_OPEN},
    {"__ziva32_udp_send", 4, "__ziva32_udp_send", ZRV_IR_OP_UDP_SEND},
    {"__ziva32_udp_recv", 2, "__ziva32_udp_recv", ZRV_IR_OP_UDP_RECV},
    {"__ziva32_udp_close", 1, "__ziva32_udp_close", ZRV_IR_OP_UDP_CLOSE},
    {"__ziva32_udp_notify", 4, "__ziva32_udp_notify", ZRV_IR_OP_UDP_NOTIFY},
    {"__ziva32_net_timeout", 2, "__ziva32_net_timeout", 0},
};

// Returns the form matching both name and argument count. `name_known` tells a known name with the
// wrong count (an argument-count error) from an unknown name. For example, `__ziva32_tcp_open`
// with 2 arguments picks the client form, called by name, while with 1 it picks the TCP_OPEN
// opcode.
const net_form* find_form(zrv_string_view written, size_t count, bool* name_known) {
    *name_known = false;
    for (const net_form& form : kForms) {
        if (!lower_names_equal(written, zrv_sv(form.written)))
            continue;
        *name_known = true;
        if (form.count == count)
            return &form;
    }
    return nullptr;
}

// Stores a statement's result into the variable named after TO. A name that is not a variable, or
// that names a constant, is reported as not assignable.
zrv_status store_to_named_target(zrv_lowering* ctx, zrv_node_id node, zrv_string_view target, const lower_value& result) {
    const lower_var* var = lower_find_var(ctx, target);
    if (var == nullptr || var->kind == LOWER_VAR_CONST)
        return lower_error(ctx, node, ZRV_SEM_ERR_NOT_ASSIGNABLE, "'%.*s' after TO is not a variable",
                           static_cast<int>(target.length), target.data);
    lower_place place{};
    ZRV_TRY(lower_place_of_var(ctx, var, &place));
    return lower_store_result(ctx, node, &place, result);
}

}  // namespace

zrv_status lower_net_stmt(zrv_lowering* ctx, zrv_node_id id) {
    // The callee is read as an identifier; a callee missing from the tree leaves the name empty.
    const zrv_ast_call_stmt call = *lower_node(ctx, id)->as.call_stmt;
    const zrv_ast_node* callee = lower_node(ctx, call.callee);
    zrv_string_view written = callee != nullptr ? callee->as.identifier_expr.name : zrv_string_view{};
    bool name_known = false;
    const net_form* form = find_form(written, call.args.count, &name_known);
    if (form == nullptr && name_known)
        return lower_error(ctx, id, ZRV_SEM_ERR_ARGUMENT_COUNT, "wrong number of arguments for this TCP/UDP statement");
    if (form == nullptr)
        return lower_not_available(ctx, id, written);
    // The runtime table must agree with the form's argument count, otherwise the entry is reported
    // as not available rather than called with the wrong arguments.
    const zrv_rt_entry* entry = zrv_runtime_entry_lookup(form->entry);
    if (entry == nullptr || entry->param_count != form->count)
        return lower_not_available(ctx, id, zrv_sv(form->entry));
    // Four slots cover the largest argument count in `kForms`.
    zrv_ir_operand operands[4] = {};
    for (uint32_t i = 0; i < form->count; ++i) {
        // Each argument is lowered as a string or a number according to the entry's parameter kind
        // at that position, and is passed as a pointer or an I32 to match.
        bool text = entry->params[i] == ZRV_RT_STR;
        zrv_node_id arg = arg_at(&call.args, i);
        ZRV_TRY(text ? lower_string(ctx, arg, &operands[i].value) : lower_number(ctx, arg, &operands[i].value));
        operands[i].type = text ? ZRV_IR_TYPE_PTR : ZRV_IR_TYPE_I32;
    }
    lower_value result{};
    result.is_string = entry->result == ZRV_RT_STR;
    uint32_t type = result.is_string ? ZRV_IR_TYPE_PTR : ZRV_IR_TYPE_I32;
    zrv_ir_instruction* instruction =
        zrv_ir_emit_instr(ctx->builder, form->opcode != 0 ? form->opcode : ZRV_IR_OP_CALL, type, true);
    if (instruction == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    if (form->opcode == 0)
        instruction->symbol = zrv_sv(entry->name);
    result.id = instruction->result;
    for (uint32_t i = 0; i < form->count; ++i)
        ZRV_TRY(zrv_ir_instruction_add_operand(instruction, operands[i].value, operands[i].type));
    // The operands are released only after all of them have been added to the instruction.
    ZRV_TRY(lower_release_operands(ctx, operands, form->count));
    // A string result is noted as fresh, so it is owned like the statement's other temporary
    // strings.
    if (result.is_string)
        lower_note_fresh_string(ctx, result.id);
    if (call.to_target.length == 0)
        return ZRV_STATUS_OK;  // a string result nobody takes is freed with the statement's temporaries
    return store_to_named_target(ctx, id, call.to_target, result);
}
