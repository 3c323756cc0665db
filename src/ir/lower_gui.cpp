// The DIALOG, CONTROL and GRAPHIC statements. Each form calls its runtime entry with exactly the
// entry's parameters: the written arguments in order, and the documented defaults for the ones
// left out. A target written after TO receives the entry's result. A form the runtime has no
// entry for is reported, never called by the family's name.
#include <cstdio>

#include "ir/lower_internal.h"
#include "ir/opcode_entries.h"
#include "semantic/analyzer.h"

namespace {

constexpr int32_t kForeground = -1;  // a colour left out: the foreground colour
constexpr int32_t kNoFill = -1;
constexpr int32_t kSrcCopy = 0x00CC0020;

// One statement being lowered: its arguments without the TO target, and the target.
struct gui_stmt {
    zrv_lowering* ctx;
    zrv_node_id node;
    const zrv_buffer* args;
    size_t count;
    zrv_node_id target;
    char what[64];  // the statement's words for messages, e.g. "GRAPHIC BOX"
};

// The words of an entry's call, one per parameter.
struct gui_operands {
    zrv_ir_operand items[ZRV_RT_MAX_PARAMS];
    size_t count;
};

zrv_node_id arg_at(const gui_stmt* g, size_t i) { return *zrv_buffer_at<zrv_node_id>(g->args, i); }

zrv_status need_args(const gui_stmt* g, size_t low, size_t high) {
    if (g->count >= low && g->count <= high)
        return ZRV_STATUS_OK;
    if (low == high)
        return lower_error(g->ctx, g->node, ZRV_SEM_ERR_ARGUMENT_COUNT, "%s takes %zu arguments, not %zu", g->what, low,
                           g->count);
    return lower_error(g->ctx, g->node, ZRV_SEM_ERR_ARGUMENT_COUNT, "%s takes %zu to %zu arguments, not %zu", g->what,
                       low, high, g->count);
}

zrv_status push(gui_operands* ops, uint32_t value, uint32_t type) {
    if (ops->count >= ZRV_RT_MAX_PARAMS)
        return ZRV_STATUS_INTERNAL_ERROR;
    ops->items[ops->count++] = zrv_ir_operand{value, type};
    return ZRV_STATUS_OK;
}

zrv_status push_const(gui_stmt* g, gui_operands* ops, int64_t value) {
    uint32_t id = 0;
    ZRV_TRY(lower_const(g->ctx, value, &id));
    return push(ops, id, ZRV_IR_TYPE_I32);
}

zrv_status push_number(gui_stmt* g, gui_operands* ops, size_t index) {
    uint32_t id = 0;
    ZRV_TRY(lower_number(g->ctx, arg_at(g, index), &id));
    return push(ops, id, ZRV_IR_TYPE_I32);
}

zrv_status push_string(gui_stmt* g, gui_operands* ops, size_t index) {
    uint32_t id = 0;
    ZRV_TRY(lower_string(g->ctx, arg_at(g, index), &id));
    return push(ops, id, ZRV_IR_TYPE_PTR);
}

// The argument when it was written, else the default.
zrv_status push_number_or(gui_stmt* g, gui_operands* ops, size_t index, int64_t fallback) {
    return index < g->count ? push_number(g, ops, index) : push_const(g, ops, fallback);
}

zrv_status push_numbers(gui_stmt* g, gui_operands* ops, size_t first, size_t count) {
    for (size_t i = first; i < first + count; ++i)
        ZRV_TRY(push_number(g, ops, i));
    return ZRV_STATUS_OK;
}

// The opcode that stands for the entry, when the IR has one (its dump then names the statement).
uint32_t opcode_of_entry(const char* entry) {
    for (uint32_t opcode = ZRV_IR_LAST_CORE_OPCODE + 1; opcode < ZRV_IR_OPCODE_COUNT; ++opcode) {
        const char* name = zrv_ir_opcode_entry_name(opcode);
        if (name != nullptr && zrv_string_view_equals(zrv_sv(name), zrv_sv(entry)))
            return opcode;
    }
    return ZRV_IR_OP_CALL;
}

// Calls the entry; result (may be null) receives its value, a new string when the entry returns one.
zrv_status emit_entry(gui_stmt* g, const char* entry, const gui_operands* ops, lower_value* result) {
    const zrv_rt_entry* found = zrv_runtime_entry_lookup(entry);
    if (found == nullptr || found->param_count != ops->count)
        return ZRV_STATUS_INTERNAL_ERROR;
    bool has_result = found->result != ZRV_RT_NONE;
    bool is_string = found->result == ZRV_RT_STR;
    uint32_t opcode = opcode_of_entry(entry);
    zrv_ir_instruction* call = zrv_ir_emit_instr(g->ctx->builder, opcode,
                                                 is_string    ? ZRV_IR_TYPE_PTR
                                                 : has_result ? ZRV_IR_TYPE_I32
                                                              : ZRV_IR_TYPE_VOID,
                                                 has_result);
    if (call == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    if (opcode == ZRV_IR_OP_CALL)
        call->symbol = zrv_sv(found->name);
    uint32_t value = has_result ? call->result : 0;
    for (size_t i = 0; i < ops->count; ++i)
        ZRV_TRY(zrv_ir_instruction_add_operand(call, ops->items[i].value, ops->items[i].type));
    ZRV_TRY(lower_release_operands(g->ctx, ops->items, ops->count));
    if (is_string)
        lower_note_fresh_string(g->ctx, value);
    if (result != nullptr)
        *result = lower_value{value, static_cast<uint8_t>(is_string)};
    return ZRV_STATUS_OK;
}

// The result goes to the TO target when there is one (a string result into a string variable,
// a number into a numeric one); a string nobody takes is freed with the statement's temporaries.
zrv_status store_result(gui_stmt* g, const lower_value& result) {
    if (g->target == ZRV_NODE_NONE)
        return ZRV_STATUS_OK;
    lower_place place{};
    ZRV_TRY(lower_place_of(g->ctx, g->target, &place));
    if (place.type.is_array || place.type.is_record || place.type.is_string != result.is_string)
        return lower_error(g->ctx, g->target, ZRV_SEM_ERR_NOT_ASSIGNABLE, "the result of %s needs a %s variable",
                           g->what, result.is_string ? "string" : "numeric");
    if (result.is_string)
        return lower_store_string(g->ctx, &place, result.id);
    return lower_store_place(g->ctx, &place, result.id);
}

zrv_status call_and_store(gui_stmt* g, const char* entry, const gui_operands* ops) {
    lower_value result{};
    ZRV_TRY(emit_entry(g, entry, ops, &result));
    return store_result(g, result);
}

// A statement whose arguments are all numbers, as many as the entry takes.
zrv_status numbers_only(gui_stmt* g, const char* entry) {
    const zrv_rt_entry* found = zrv_runtime_entry_lookup(entry);
    if (found == nullptr)
        return ZRV_STATUS_INTERNAL_ERROR;
    ZRV_TRY(need_args(g, found->param_count, found->param_count));
    gui_operands ops{};
    ZRV_TRY(push_numbers(g, &ops, 0, g->count));
    return call_and_store(g, entry, &ops);
}

// ---- procedures and arrays passed to the runtime ---------------------------------------

// `CALL name`: the address of a CALLBACK FUNCTION of the program. The window procedure reads its
// result (non-zero: the message is handled), so a SUB, which leaves none, cannot serve.
zrv_status push_callback(gui_stmt* g, gui_operands* ops, zrv_node_id arg) {
    const zrv_ast_node* node = lower_node(g->ctx, arg);
    const lower_proc* proc = node != nullptr && node->kind == ZRV_AST_IDENTIFIER_EXPR
                                 ? lower_find_proc(g->ctx, node->as.identifier_expr.name)
                                 : nullptr;
    if (proc == nullptr)
        return lower_error(g->ctx, arg, ZRV_SEM_ERR_UNKNOWN_PROCEDURE, "%s needs the name of a CALLBACK FUNCTION",
                           g->what);
    const zrv_ast_proc_decl& decl = *lower_node(g->ctx, proc->node)->as.proc_decl;
    if (!proc->has_result || decl.params.count > 4 || decl.declare_only)
        return lower_error(g->ctx, arg, ZRV_SEM_ERR_UNSUPPORTED,
                           "%.*s cannot handle messages: it must be a FUNCTION of at most four parameters "
                           "(window, message, wParam, lParam)",
                           static_cast<int>(proc->name.length), proc->name.data);
    uint32_t address = 0;
    ZRV_TRY(lower_emit(g->ctx, ZRV_IR_OP_CODEPTR, ZRV_IR_TYPE_PTR, true, {}, &address, proc->ir_name));
    return push(ops, address, ZRV_IR_TYPE_I32);
}

bool names_procedure(const gui_stmt* g, size_t index) {
    const zrv_ast_node* node = lower_node(g->ctx, arg_at(g, index));
    return node != nullptr && node->kind == ZRV_AST_IDENTIFIER_EXPR &&
           lower_find_var(g->ctx, node->as.identifier_expr.name) == nullptr &&
           lower_find_proc(g->ctx, node->as.identifier_expr.name) != nullptr;
}

// `points()` or `points`: the data of a LONG array variable.
zrv_status push_long_array(gui_stmt* g, gui_operands* ops, size_t index) {
    const zrv_ast_node* node = lower_node(g->ctx, arg_at(g, index));
    if (node != nullptr && node->kind == ZRV_AST_CALL_EXPR && node->as.call_expr.args.count == 0)
        node = lower_node(g->ctx, node->as.call_expr.callee);
    const lower_var* var = node != nullptr && node->kind == ZRV_AST_IDENTIFIER_EXPR
                               ? lower_find_var(g->ctx, node->as.identifier_expr.name)
                               : nullptr;
    if (var == nullptr || !var->type.is_array || var->type.is_string || var->type.element_size != 4)
        return lower_error(g->ctx, arg_at(g, index), ZRV_SEM_ERR_UNSUPPORTED,
                           "%s needs an array of LONG holding x and y of each corner", g->what);
    lower_place place{};
    uint32_t data = 0;
    ZRV_TRY(lower_place_of_var(g->ctx, var, &place));
    ZRV_TRY(lower_load_place(g->ctx, &place, &data));
    return push(ops, data, ZRV_IR_TYPE_PTR);
}

// ---- DIALOG ----------------------------------------------------------------------

// DIALOG NEW parent, title, x, y, width, height [, style [, exstyle]] TO dialog
zrv_status dialog_new(gui_stmt* g) {
    ZRV_TRY(need_args(g, 6, 8));
    gui_operands ops{};
    ZRV_TRY(push_number(g, &ops, 0));
    ZRV_TRY(push_string(g, &ops, 1));
    ZRV_TRY(push_numbers(g, &ops, 2, 4));
    ZRV_TRY(push_number_or(g, &ops, 6, 0));
    ZRV_TRY(push_number_or(g, &ops, 7, 0));
    return call_and_store(g, "__ziva32_dialog_new", &ops);
}

// DIALOG SHOW MODAL dialog [, CALL callback] [TO result]; MODELESS the same without waiting.
// Plain DIALOG SHOW dialog only shows the window, unless a callback is given (then MODELESS).
zrv_status dialog_show(gui_stmt* g, zrv_string_view mode) {
    ZRV_TRY(need_args(g, 1, 2));
    bool modal = lower_names_equal(mode, zrv_sv("MODAL"));
    gui_operands ops{};
    ZRV_TRY(push_number(g, &ops, 0));
    if (!modal && mode.length == 0 && g->count == 1)
        return call_and_store(g, "__ziva32_dialog_show", &ops);
    if (g->count == 2)
        ZRV_TRY(push_callback(g, &ops, arg_at(g, 1)));
    else
        ZRV_TRY(push_const(g, &ops, 0));
    return call_and_store(g, modal ? "__ziva32_dialog_show_modal" : "__ziva32_dialog_show_modeless", &ops);
}

// DIALOG END dialog [, result]: the result is what DIALOG SHOW MODAL gives back.
zrv_status dialog_end(gui_stmt* g) {
    ZRV_TRY(need_args(g, 1, 2));
    gui_operands ops{};
    ZRV_TRY(push_number(g, &ops, 0));
    ZRV_TRY(push_number_or(g, &ops, 1, 0));
    return call_and_store(g, "__ziva32_dialog_end", &ops);
}

// DIALOG SET COLOR dialog, foreground [, background]
zrv_status dialog_set_color(gui_stmt* g) {
    ZRV_TRY(need_args(g, 2, 3));
    gui_operands ops{};
    ZRV_TRY(push_numbers(g, &ops, 0, 2));
    ZRV_TRY(push_number_or(g, &ops, 2, -1));
    return call_and_store(g, "__ziva32_dialog_set_color", &ops);
}

// ---- CONTROL ---------------------------------------------------------------------

// The kinds of CONTROL ADD: the window class and the style that makes the kind.
struct control_kind {
    const char* word;
    const char* window_class;
    int32_t style;
};
constexpr control_kind kControlKinds[] = {
    {"BUTTON", "BUTTON", 0x0},             // BS_PUSHBUTTON
    {"TEXTBOX", "EDIT", 0x00800080},       // WS_BORDER | ES_AUTOHSCROLL
    {"LABEL", "STATIC", 0x0},              // SS_LEFT
    {"CHECKBOX", "BUTTON", 0x3},           // BS_AUTOCHECKBOX
    {"OPTION", "BUTTON", 0x9},             // BS_AUTORADIOBUTTON
    {"FRAME", "BUTTON", 0x7},              // BS_GROUPBOX
    {"LISTBOX", "LISTBOX", 0x00A00001},    // WS_BORDER | WS_VSCROLL | LBS_NOTIFY
    {"COMBOBOX", "COMBOBOX", 0x00200003},  // WS_VSCROLL | CBS_DROPDOWNLIST
    {"LINE", "STATIC", 0x10},              // SS_ETCHEDHORZ
};

const control_kind* find_control_kind(zrv_string_view word) {
    for (const control_kind& kind : kControlKinds)
        if (lower_names_equal(word, zrv_sv(kind.word)))
            return &kind;
    return nullptr;
}

// The first argument: a kind word, or any string naming a window class (with no style of its own).
// A name that is no kind word and no variable is reported.
zrv_status push_control_class(gui_stmt* g, gui_operands* ops, int32_t* style) {
    const zrv_ast_node* node = lower_node(g->ctx, arg_at(g, 0));
    if (node != nullptr && node->kind == ZRV_AST_IDENTIFIER_EXPR &&
        (find_control_kind(node->as.identifier_expr.name) != nullptr ||
         lower_find_var(g->ctx, node->as.identifier_expr.name) == nullptr)) {
        for (const control_kind& kind : kControlKinds) {
            if (!lower_names_equal(node->as.identifier_expr.name, zrv_sv(kind.word)))
                continue;
            uint32_t name = 0;
            ZRV_TRY(lower_string_const(g->ctx, zrv_sv(kind.window_class), &name));
            *style = kind.style;
            return push(ops, name, ZRV_IR_TYPE_PTR);
        }
        return lower_error(g->ctx, arg_at(g, 0), ZRV_SEM_ERR_UNSUPPORTED,
                           "'%.*s' is no kind of control (BUTTON, TEXTBOX, LABEL, CHECKBOX, OPTION, FRAME, LISTBOX, "
                           "COMBOBOX, LINE, or a window class name as a string)",
                           static_cast<int>(node->as.identifier_expr.name.length), node->as.identifier_expr.name.data);
    }
    *style = 0;
    return push_string(g, ops, 0);
}

// CONTROL ADD kind, dialog, id, text, x, y, width, height [, style [, exstyle]] [, CALL callback]
// [TO handle]. The written style adds to the kind's own.
zrv_status control_add(gui_stmt* g) {
    ZRV_TRY(need_args(g, 8, 11));
    size_t count = g->count;
    bool has_callback = count > 8 && names_procedure(g, count - 1);
    size_t plain = has_callback ? count - 1 : count;
    if (plain > 10)
        return need_args(g, 8, 10 + (has_callback ? 1 : 0));
    gui_operands ops{};
    int32_t kind_style = 0;
    ZRV_TRY(push_control_class(g, &ops, &kind_style));
    ZRV_TRY(push_number(g, &ops, 1));
    ZRV_TRY(push_number(g, &ops, 2));
    ZRV_TRY(push_string(g, &ops, 3));
    ZRV_TRY(push_numbers(g, &ops, 4, 4));
    if (plain > 8) {
        uint32_t written = 0, kind = 0, style = 0;
        ZRV_TRY(lower_number(g->ctx, arg_at(g, 8), &written));
        ZRV_TRY(lower_const(g->ctx, kind_style, &kind));
        ZRV_TRY(lower_emit(g->ctx, ZRV_IR_OP_OR, ZRV_IR_TYPE_I32, true,
                           {{written, ZRV_IR_TYPE_I32}, {kind, ZRV_IR_TYPE_I32}}, &style));
        ZRV_TRY(push(&ops, style, ZRV_IR_TYPE_I32));
    } else {
        ZRV_TRY(push_const(g, &ops, kind_style));
    }
    ZRV_TRY(push_number_or(g, &ops, plain > 9 ? 9 : g->count, 0));
    if (has_callback)
        ZRV_TRY(push_callback(g, &ops, arg_at(g, count - 1)));
    else
        ZRV_TRY(push_const(g, &ops, 0));
    return call_and_store(g, "__ziva32_control_add", &ops);
}

// CONTROL SET TEXT dialog, id, text
zrv_status control_set_text(gui_stmt* g) {
    ZRV_TRY(need_args(g, 3, 3));
    gui_operands ops{};
    ZRV_TRY(push_numbers(g, &ops, 0, 2));
    ZRV_TRY(push_string(g, &ops, 2));
    return call_and_store(g, "__ziva32_control_set_text", &ops);
}

// CONTROL GET TEXT dialog, id TO text$ (or the variable as a third argument).
zrv_status control_get_text(gui_stmt* g) {
    ZRV_TRY(need_args(g, 2, g->target == ZRV_NODE_NONE ? 3 : 2));
    if (g->count == 3) {
        g->target = arg_at(g, 2);
        g->count = 2;
    }
    return numbers_only(g, "__ziva32_control_get_text");
}

// ---- GRAPHIC ---------------------------------------------------------------------

// The current DC, for the entries that draw on a DC they are given.
zrv_status push_current_dc(gui_stmt* g, gui_operands* ops) {
    gui_operands none{};
    lower_value dc{};
    ZRV_TRY(emit_entry(g, "__ziva32_graphic_get_dc", &none, &dc));
    return push(ops, dc.id, ZRV_IR_TYPE_I32);
}

// GRAPHIC WINDOW title, x, y, width, height TO window
zrv_status graphic_window(gui_stmt* g) {
    ZRV_TRY(need_args(g, 5, 5));
    gui_operands ops{};
    ZRV_TRY(push_string(g, &ops, 0));
    ZRV_TRY(push_numbers(g, &ops, 1, 4));
    return call_and_store(g, "__ziva32_graphic_window", &ops);
}

// GRAPHIC ATTACH window [, redraw] [TO dc]: the second word is accepted for old programs;
// drawing always reaches the window at its next paint.
zrv_status graphic_attach(gui_stmt* g) {
    ZRV_TRY(need_args(g, 1, 2));
    gui_operands ops{};
    ZRV_TRY(push_number(g, &ops, 0));
    if (g->count == 2) {
        uint32_t ignored = 0;
        ZRV_TRY(lower_number(g->ctx, arg_at(g, 1), &ignored));
    }
    return call_and_store(g, "__ziva32_graphic_attach", &ops);
}

zrv_status graphic_color(gui_stmt* g) {
    ZRV_TRY(need_args(g, 1, 2));
    gui_operands ops{};
    ZRV_TRY(push_number(g, &ops, 0));
    ZRV_TRY(push_number_or(g, &ops, 1, -1));
    return call_and_store(g, "__ziva32_graphic_color", &ops);
}

zrv_status graphic_clear(gui_stmt* g) {
    ZRV_TRY(need_args(g, 0, 1));
    gui_operands ops{};
    ZRV_TRY(push_number_or(g, &ops, 0, -1));
    return call_and_store(g, "__ziva32_graphic_clear", &ops);
}

zrv_status graphic_font(gui_stmt* g) {
    ZRV_TRY(need_args(g, 2, 2));
    gui_operands ops{};
    ZRV_TRY(push_string(g, &ops, 0));
    ZRV_TRY(push_number(g, &ops, 1));
    return call_and_store(g, "__ziva32_graphic_font", &ops);
}

// GRAPHIC PRINT item [, item ...]: the items' text one after another at the graphic position.
zrv_status graphic_print(gui_stmt* g) {
    ZRV_TRY(need_args(g, 1, 32));
    uint32_t text = 0;
    ZRV_TRY(lower_string(g->ctx, arg_at(g, 0), &text));
    for (size_t i = 1; i < g->count; ++i) {
        uint32_t more = 0, joined = 0;
        ZRV_TRY(lower_string(g->ctx, arg_at(g, i), &more));
        ZRV_TRY(lower_runtime_call(g->ctx, "__ziva32_str_concat", {{text, ZRV_IR_TYPE_PTR}, {more, ZRV_IR_TYPE_PTR}},
                                   &joined));
        text = joined;
    }
    gui_operands ops{};
    ZRV_TRY(push(&ops, text, ZRV_IR_TYPE_PTR));
    return call_and_store(g, "__ziva32_graphic_print", &ops);
}

// GRAPHIC LINE x1, y1, x2, y2 [, color]
zrv_status graphic_line(gui_stmt* g) {
    ZRV_TRY(need_args(g, 4, 5));
    gui_operands ops{};
    ZRV_TRY(push_current_dc(g, &ops));
    ZRV_TRY(push_numbers(g, &ops, 0, 4));
    ZRV_TRY(push_number_or(g, &ops, 4, kForeground));
    return call_and_store(g, "__ziva32_graphic_line", &ops);
}

// GRAPHIC CIRCLE cx, cy, radius [, color [, fill]]
zrv_status graphic_circle(gui_stmt* g) {
    ZRV_TRY(need_args(g, 3, 5));
    gui_operands ops{};
    ZRV_TRY(push_current_dc(g, &ops));
    ZRV_TRY(push_numbers(g, &ops, 0, 3));
    ZRV_TRY(push_number_or(g, &ops, 3, kForeground));
    ZRV_TRY(push_number_or(g, &ops, 4, kNoFill));
    return call_and_store(g, "__ziva32_graphic_circle", &ops);
}

// GRAPHIC PSET x, y [, color] and GRAPHIC SET PIXEL x, y [, color]
zrv_status graphic_pset(gui_stmt* g) {
    ZRV_TRY(need_args(g, 2, 3));
    gui_operands ops{};
    ZRV_TRY(push_current_dc(g, &ops));
    ZRV_TRY(push_numbers(g, &ops, 0, 2));
    ZRV_TRY(push_number_or(g, &ops, 2, kForeground));
    return call_and_store(g, "__ziva32_graphic_pset", &ops);
}

// GRAPHIC PAINT x, y [, fill [, border]]
zrv_status graphic_paint(gui_stmt* g) {
    ZRV_TRY(need_args(g, 2, 4));
    gui_operands ops{};
    ZRV_TRY(push_current_dc(g, &ops));
    ZRV_TRY(push_numbers(g, &ops, 0, 2));
    ZRV_TRY(push_number_or(g, &ops, 2, kForeground));
    ZRV_TRY(push_number_or(g, &ops, 3, kForeground));
    return call_and_store(g, "__ziva32_graphic_paint", &ops);
}

// GRAPHIC BOX and ELLIPSE x1, y1, x2, y2 [, color [, fill]]
zrv_status graphic_outline(gui_stmt* g, const char* entry) {
    ZRV_TRY(need_args(g, 4, 6));
    gui_operands ops{};
    ZRV_TRY(push_numbers(g, &ops, 0, 4));
    ZRV_TRY(push_number_or(g, &ops, 4, kForeground));
    ZRV_TRY(push_number_or(g, &ops, 5, kNoFill));
    return call_and_store(g, entry, &ops);
}

// GRAPHIC ARC x1, y1, x2, y2 [, xs, ys, xe, ye] [, color] and GRAPHIC PIE the same with
// [, color [, fill]]. Without the start and end points the whole ellipse is drawn (both points
// at its right edge).
zrv_status graphic_arc_or_pie(gui_stmt* g, bool pie) {
    size_t extras = pie ? 2 : 1;
    ZRV_TRY(need_args(g, 4, 8 + extras));
    bool radials = g->count >= 8;
    if (!radials && g->count > 4 + extras)
        return need_args(g, 4, 4 + extras);
    gui_operands ops{};
    ZRV_TRY(push_numbers(g, &ops, 0, 4));
    if (radials) {
        ZRV_TRY(push_numbers(g, &ops, 4, 4));
    } else {
        for (int i = 0; i < 2; ++i) {
            ZRV_TRY(push(&ops, ops.items[2].value, ZRV_IR_TYPE_I32));
            ZRV_TRY(push(&ops, ops.items[1].value, ZRV_IR_TYPE_I32));
        }
    }
    size_t colour = radials ? 8 : 4;
    ZRV_TRY(push_number_or(g, &ops, colour, kForeground));
    if (pie)
        ZRV_TRY(push_number_or(g, &ops, colour + 1, kNoFill));
    return call_and_store(g, pie ? "__ziva32_graphic_pie" : "__ziva32_graphic_arc", &ops);
}

// GRAPHIC POLYGON points() [, color [, fill]]
zrv_status graphic_polygon(gui_stmt* g) {
    ZRV_TRY(need_args(g, 1, 3));
    gui_operands ops{};
    ZRV_TRY(push_long_array(g, &ops, 0));
    ZRV_TRY(push_number_or(g, &ops, 1, kForeground));
    ZRV_TRY(push_number_or(g, &ops, 2, kNoFill));
    return call_and_store(g, "__ziva32_graphic_polygon", &ops);
}

// GRAPHIC COPY source_dc, x1, y1, x2, y2, dx, dy [, rop] and
// GRAPHIC STRETCH source_dc, x1, y1, x2, y2, dx1, dy1, dx2, dy2 [, rop]
zrv_status graphic_blit(gui_stmt* g, bool stretch) {
    size_t needed = stretch ? 9 : 7;
    ZRV_TRY(need_args(g, needed, needed + 1));
    gui_operands ops{};
    ZRV_TRY(push_numbers(g, &ops, 0, needed));
    ZRV_TRY(push_number_or(g, &ops, needed, kSrcCopy));
    return call_and_store(g, stretch ? "__ziva32_graphic_stretch" : "__ziva32_graphic_copy", &ops);
}

zrv_status one_string(gui_stmt* g, const char* entry) {
    ZRV_TRY(need_args(g, 1, 1));
    gui_operands ops{};
    ZRV_TRY(push_string(g, &ops, 0));
    return call_and_store(g, entry, &ops);
}

// GRAPHIC WAITKEY$, INKEY$ and GET BITS [TO var$] (or the variable as the one argument).
zrv_status string_result(gui_stmt* g, const char* entry) {
    ZRV_TRY(need_args(g, 0, g->target == ZRV_NODE_NONE ? 1 : 0));
    if (g->count == 1) {
        g->target = arg_at(g, 0);
        g->count = 0;
    }
    gui_operands ops{};
    return call_and_store(g, entry, &ops);
}

// GRAPHIC INPUT [prompt,] var$ (or TO var$): the prompt is drawn at the graphic position first.
zrv_status graphic_input(gui_stmt* g) {
    ZRV_TRY(need_args(g, 0, g->target == ZRV_NODE_NONE ? 2 : 1));
    if (g->target == ZRV_NODE_NONE && g->count > 0) {
        g->target = arg_at(g, g->count - 1);
        g->count -= 1;
    }
    if (g->count == 1) {
        gui_operands prompt{};
        ZRV_TRY(push_string(g, &prompt, 0));
        ZRV_TRY(emit_entry(g, "__ziva32_graphic_print", &prompt, nullptr));
    }
    gui_operands ops{};
    return call_and_store(g, "__ziva32_graphic_input", &ops);
}

// ---- dispatch ---------------------------------------------------------------------

using gui_lowerer = zrv_status (*)(gui_stmt*);

struct gui_form {
    uint32_t kind;       // statement kind
    const char* callee;  // the parser's name for the form
    const char* word;    // the word that must have chosen it, or null when the callee alone tells
    gui_lowerer lower;
};

#define NUMBERS(entry) [](gui_stmt* g) { return numbers_only(g, entry); }

const gui_form kForms[] = {
    {ZRV_AST_DIALOG_STMT, "__ziva32_dialog_new", "NEW", dialog_new},
    {ZRV_AST_DIALOG_STMT, "__ziva32_dialog_end", nullptr, dialog_end},
    {ZRV_AST_DIALOG_STMT, "__ziva32_dialog_doevents", nullptr, NUMBERS("__ziva32_dialog_doevents")},
    {ZRV_AST_DIALOG_STMT, "__ziva32_dialog_send", nullptr, NUMBERS("__ziva32_dialog_send")},
    {ZRV_AST_DIALOG_STMT, "__ziva32_dialog_post", nullptr, NUMBERS("__ziva32_dialog_post")},
    {ZRV_AST_DIALOG_STMT, "__ziva32_dialog_redraw", nullptr, NUMBERS("__ziva32_dialog_redraw")},
    {ZRV_AST_DIALOG_STMT, "__ziva32_dialog_set_size", nullptr, NUMBERS("__ziva32_dialog_set_size")},
    {ZRV_AST_CONTROL_STMT, "CONTROL", "ADD", control_add},
    {ZRV_AST_CONTROL_STMT, "__ziva32_control_set_text", nullptr, control_set_text},
    {ZRV_AST_CONTROL_STMT, "__ziva32_control_get_text", nullptr, control_get_text},
    {ZRV_AST_CONTROL_STMT, "__ziva32_control_handle", nullptr, NUMBERS("__ziva32_control_handle")},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_window", "WINDOW", graphic_window},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_attach", nullptr, graphic_attach},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_detach", nullptr, NUMBERS("__ziva32_graphic_detach")},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_get_dc", nullptr, NUMBERS("__ziva32_graphic_get_dc")},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_redraw", nullptr, NUMBERS("__ziva32_graphic_redraw")},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_color", nullptr, graphic_color},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_width", nullptr, NUMBERS("__ziva32_graphic_width")},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_set_pos", nullptr, NUMBERS("__ziva32_graphic_set_pos")},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_clear", nullptr, graphic_clear},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_font", nullptr, graphic_font},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_print", nullptr, graphic_print},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_scale", nullptr, NUMBERS("__ziva32_graphic_scale")},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_line", nullptr, graphic_line},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_circle", nullptr, graphic_circle},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_pset", nullptr, graphic_pset},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_set_pixel", nullptr, graphic_pset},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_paint", nullptr, graphic_paint},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_box", nullptr,
     [](gui_stmt* g) { return graphic_outline(g, "__ziva32_graphic_box"); }},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_ellipse", nullptr,
     [](gui_stmt* g) { return graphic_outline(g, "__ziva32_graphic_ellipse"); }},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_arc", nullptr, [](gui_stmt* g) { return graphic_arc_or_pie(g, false); }},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_pie", nullptr, [](gui_stmt* g) { return graphic_arc_or_pie(g, true); }},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_polygon", nullptr, graphic_polygon},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_get_pixel", nullptr, NUMBERS("__ziva32_graphic_get_pixel")},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_copy", nullptr, [](gui_stmt* g) { return graphic_blit(g, false); }},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_stretch", nullptr, [](gui_stmt* g) { return graphic_blit(g, true); }},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_get_bits", nullptr,
     [](gui_stmt* g) { return string_result(g, "__ziva32_graphic_get_bits"); }},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_set_bits", nullptr,
     [](gui_stmt* g) { return one_string(g, "__ziva32_graphic_set_bits"); }},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_save", nullptr,
     [](gui_stmt* g) { return one_string(g, "__ziva32_graphic_save"); }},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_waitkey", nullptr,
     [](gui_stmt* g) { return string_result(g, "__ziva32_graphic_waitkey"); }},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_inkey", nullptr,
     [](gui_stmt* g) { return string_result(g, "__ziva32_graphic_inkey"); }},
    {ZRV_AST_GRAPHIC_STMT, "__ziva32_graphic_input", nullptr, graphic_input},
};

#undef NUMBERS

const char* family_name(uint32_t kind) {
    switch (kind) {
        case ZRV_AST_DIALOG_STMT: return "DIALOG";
        case ZRV_AST_CONTROL_STMT: return "CONTROL";
        default: return "GRAPHIC";
    }
}

void describe(gui_stmt* g, uint32_t kind, const zrv_ast_command_form& form) {
    std::snprintf(g->what, sizeof g->what, "%s%s%.*s%s%.*s", family_name(kind), form.word.length ? " " : "",
                  static_cast<int>(form.word.length > 20 ? 20 : form.word.length), form.word.data,
                  form.second_word.length ? " " : "",
                  static_cast<int>(form.second_word.length > 20 ? 20 : form.second_word.length), form.second_word.data);
}

// DIALOG SET and DIALOG SHOW decide by their second word; every other form by the callee.
zrv_status lower_dialog_special(gui_stmt* g, zrv_string_view callee, const zrv_ast_command_form& form, bool* handled) {
    *handled = true;
    if (lower_names_equal(callee, zrv_sv("__ziva32_dialog_show")))
        return dialog_show(g, form.second_word);
    if (lower_names_equal(callee, zrv_sv("__ziva32_dialog_set_color")) &&
        lower_names_equal(form.second_word, zrv_sv("COLOR")))
        return dialog_set_color(g);
    *handled = false;
    return ZRV_STATUS_OK;
}

}  // namespace

bool lower_gui_names_control_kind(const zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_node* node = lower_node(ctx, id);
    if (node == nullptr || node->kind != ZRV_AST_CONTROL_STMT || node->as.call_stmt->args.count == 0 ||
        !lower_names_equal(node->as.call_stmt->form.word, zrv_sv("ADD")))
        return false;
    const zrv_ast_node* first = lower_node(ctx, *zrv_buffer_at<zrv_node_id>(&node->as.call_stmt->args, 0));
    return first != nullptr && first->kind == ZRV_AST_IDENTIFIER_EXPR;
}

zrv_status lower_gui_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_node* node = lower_node(ctx, id);
    const zrv_ast_call_stmt& stmt = *node->as.call_stmt;
    gui_stmt g{ctx, id, &stmt.args, stmt.args.count, ZRV_NODE_NONE, {}};
    if (stmt.form.target_last && g.count > 0) {
        g.target = arg_at(&g, g.count - 1);
        g.count -= 1;
    }
    describe(&g, node->kind, stmt.form);
    const zrv_ast_node* callee = lower_node(ctx, stmt.callee);
    zrv_string_view name = callee != nullptr && callee->kind == ZRV_AST_IDENTIFIER_EXPR
                               ? callee->as.identifier_expr.name
                               : zrv_string_view{};
    if (node->kind == ZRV_AST_DIALOG_STMT) {
        bool handled = false;
        ZRV_TRY(lower_dialog_special(&g, name, stmt.form, &handled));
        if (handled)
            return ZRV_STATUS_OK;
    }
    for (const gui_form& form : kForms) {
        if (form.kind != node->kind || !lower_names_equal(name, zrv_sv(form.callee)))
            continue;
        if (form.word != nullptr && !lower_names_equal(stmt.form.word, zrv_sv(form.word)))
            break;
        return form.lower(&g);
    }
    return lower_error(ctx, id, ZRV_SEM_ERR_UNSUPPORTED, "%s is not a %s statement", g.what, family_name(node->kind));
}
