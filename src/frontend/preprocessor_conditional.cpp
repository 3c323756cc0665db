// IF conditions. Only forms with one clear meaning are accepted: a name (true when it names a
// macro), a number (true when it is not 0), each optionally preceded by NOT. Anything else is an
// error rather than a guess, since a wrong guess would compile the wrong lines.
#include "frontend/preprocessor.h"

namespace {

// The tokens of the condition without comments and the line end; at most four are looked at.
size_t condition_tokens(const zrv_token* tokens, size_t count, const zrv_token** out, size_t room) {
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t kind = tokens[i].kind;
        if (kind == ZRV_TOK_EOL || kind == ZRV_TOK_EOF)
            break;
        if (kind == ZRV_TOK_COMMENT)
            continue;
        if (used < room)
            out[used] = &tokens[i];
        ++used;
    }
    return used;
}

}  // namespace

// Stores at most three condition tokens, which is enough: any count other than 1 or 2 is an error
// anyway. For "NOT A B", used is 3 and operand stays null, so the line is rejected.
zrv_status zrv_pp_eval_conditional(zrv_preprocessor* pp, const zrv_token* tokens, size_t count, bool* out_true) {
    if (pp == nullptr || out_true == nullptr || (tokens == nullptr && count != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token* items[3] = {};
    size_t used = condition_tokens(tokens, count, items, 3);
    // "NOT DEBUG" gives used 2, so negate is set and the operand is items[1]; a plain "DEBUG"
    // gives used 1 and the operand is items[0].
    bool negate = used == 2 && items[0]->kind == ZRV_TOK_KW_NOT;
    const zrv_token* operand = used == 1 ? items[0] : negate ? items[1] : nullptr;
    if (operand != nullptr && operand->kind == ZRV_TOK_IDENTIFIER) {
        *out_true = (zrv_pp_find_macro(pp, operand->text) != nullptr) != negate;
        return ZRV_STATUS_OK;
    }
    if (operand != nullptr && operand->kind == ZRV_TOK_INTEGER_LITERAL) {
        *out_true = (operand->value.integer != 0) != negate;
        return ZRV_STATUS_OK;
    }
    // The error points at the first condition token. If there is none, it points at the line end,
    // and with no tokens at all it uses an empty span.
    zrv_source_span span = used != 0 ? items[0]->span : count != 0 ? tokens[0].span : zrv_source_span{};
    return zrv_pp_fail(pp, &span, ZRV_PP_ERR_CONDITION, ZRV_STATUS_PARSE_ERROR,
                       "unsupported condition: write a macro name or a number, optionally after NOT");
}

bool zrv_pp_conditions_active(const zrv_pp_conditions* conditions) {
    // With no open IF block, every line is kept.
    if (conditions == nullptr || conditions->frames.count == 0)
        return true;
    const auto* top = zrv_buffer_at<zrv_pp_condition_frame>(&conditions->frames, conditions->frames.count - 1);
    return top->active != 0;
}

zrv_status zrv_pp_conditions_apply(zrv_preprocessor* pp, zrv_pp_conditions* conditions, const zrv_token* line,
                                   size_t count) {
    if (pp == nullptr || conditions == nullptr || line == nullptr || count == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_buffer* frames = &conditions->frames;
    const zrv_token& directive = line[0];
    if (directive.kind == ZRV_TOK_HASH_IF) {
        // The frame list is created at the first IF; an element_size of 0 marks it as not yet set
        // up.
        if (frames->element_size == 0)
            ZRV_TRY(zrv_buffer_init_for<zrv_pp_condition_frame>(frames, 4));
        zrv_pp_condition_frame frame{};
        frame.span = directive.span;
        // This reads the enclosing state before the new frame is pushed, so a nested IF inherits
        // whether its surroundings are kept.
        frame.parent_active = zrv_pp_conditions_active(conditions) ? 1 : 0;
        bool taken = false;
        // Conditions inside skipped lines are not evaluated: they may name what is not defined.
        if (frame.parent_active)
            ZRV_TRY(zrv_pp_eval_conditional(pp, line + 1, count - 1, &taken));
        // A branch is kept only when both its parent and its condition allow it; a skipped parent
        // disables both branches.
        frame.active = frame.parent_active && taken ? 1 : 0;
        return zrv_buffer_push(frames, frame);
    }
    // An ELSE or ENDIF with no open frame has no IF to pair with.
    if (frames->count == 0)
        return zrv_pp_fail(pp, &directive.span, ZRV_PP_ERR_CONDITIONAL_NESTING, ZRV_STATUS_PARSE_ERROR,
                           "%.*s without a matching #IF", static_cast<int>(directive.text.length),
                           directive.text.data);
    auto* top = zrv_buffer_at<zrv_pp_condition_frame>(frames, frames->count - 1);
    if (directive.kind == ZRV_TOK_HASH_ELSE) {
        if (top->else_seen)
            return zrv_pp_fail(pp, &directive.span, ZRV_PP_ERR_CONDITIONAL_NESTING, ZRV_STATUS_PARSE_ERROR,
                               "a second #ELSE in the same #IF block");
        top->else_seen = 1;
        // ELSE keeps its lines only when the parent is kept and the IF branch was not. For
        // example, a kept parent with a false IF gives 0, and the ELSE gives 1.
        top->active = top->parent_active && !top->active ? 1 : 0;
        return ZRV_STATUS_OK;
    }
    if (directive.kind == ZRV_TOK_HASH_ENDIF)
        return zrv_buffer_resize(frames, frames->count - 1);
    // Any other directive is not a conditional and is refused.
    return ZRV_STATUS_INVALID_ARGUMENT;
}

zrv_status zrv_pp_conditions_finish(zrv_preprocessor* pp, const zrv_pp_conditions* conditions) {
    if (conditions == nullptr || conditions->frames.count == 0)
        return ZRV_STATUS_OK;
    // Only the innermost IF left open is reported, at its own directive's span.
    const auto* open = zrv_buffer_at<zrv_pp_condition_frame>(&conditions->frames, conditions->frames.count - 1);
    return zrv_pp_fail(pp, &open->span, ZRV_PP_ERR_CONDITIONAL_NESTING, ZRV_STATUS_PARSE_ERROR,
                       "#IF without a matching #ENDIF in its file");
}

void zrv_pp_conditions_release(zrv_pp_conditions* conditions) {
    if (conditions == nullptr)
        return;
    zrv_buffer_release(&conditions->frames);
}
