// Macro expansion. A use is replaced by the macro's body, with each parameter replaced by the
// tokens of its argument; the result is scanned again for further macros, except the ones whose
// expansion is in progress (so a macro that names itself stops there). Substituted tokens go to
// the scratch list at its end, and ranges are read by index, because nested expansions add to
// the same list.
#include "frontend/preprocessor.h"

namespace {

struct token_range {
    size_t begin;
    size_t end;
};

// Arguments of one use, as index ranges of the source list; at most this many are kept.
constexpr size_t kMaxArguments = 256;

struct argument_list {
    token_range items[kMaxArguments];
    size_t count;   // arguments written (0 for "()")
    size_t close;   // index of the closing parenthesis
};

const zrv_token& token_at(const zrv_buffer* source, size_t index) {
    return *zrv_buffer_at<zrv_token>(source, index);
}

bool is_line_end(uint32_t kind) { return kind == ZRV_TOK_EOL || kind == ZRV_TOK_EOF; }

int name_length(const zrv_macro* macro) { return static_cast<int>(macro->name.length); }

// The arguments between the parenthesis at open and its partner, split at commas outside
// nested parentheses. The list must close before the line ends.
zrv_status collect_arguments(zrv_preprocessor* pp, const zrv_buffer* source, size_t open, size_t end,
                             const zrv_token& use, const zrv_macro* macro, argument_list* args) {
    args->count = 0;
    size_t depth = 0;
    size_t start = open + 1;
    for (size_t i = open + 1; i < end; ++i) {
        uint32_t kind = token_at(source, i).kind;
        if (is_line_end(kind))
            break;
        if (kind == ZRV_TOK_LPAREN) {
            ++depth;
        } else if (kind == ZRV_TOK_RPAREN && depth != 0) {
            --depth;
        } else if ((kind == ZRV_TOK_COMMA && depth == 0) || kind == ZRV_TOK_RPAREN) {
            bool empty_list = kind == ZRV_TOK_RPAREN && args->count == 0 && start == i;
            if (!empty_list) {
                if (args->count == kMaxArguments)
                    return zrv_pp_fail(pp, &use.span, ZRV_PP_ERR_MACRO_ARGUMENTS, ZRV_STATUS_LIMIT_EXCEEDED,
                                       "macro '%.*s' is given more than %zu arguments", name_length(macro),
                                       macro->name.data, kMaxArguments);
                args->items[args->count++] = token_range{start, i};
            }
            start = i + 1;
            if (kind == ZRV_TOK_RPAREN) {
                args->close = i;
                return ZRV_STATUS_OK;
            }
        }
    }
    return zrv_pp_fail(pp, &use.span, ZRV_PP_ERR_MACRO_UNCLOSED, ZRV_STATUS_PARSE_ERROR,
                       "the arguments of macro '%.*s' are not closed with ')' on this line", name_length(macro),
                       macro->name.data);
}

zrv_status check_argument_count(zrv_preprocessor* pp, const zrv_macro* macro, const zrv_token& use,
                                size_t given, bool parenthesised) {
    size_t params = macro->params.count;
    // "()" passes one empty argument to a macro of one parameter; no parentheses pass none.
    bool fits = macro->variadic ? given + 1 >= params
                                : given == params || (parenthesised && params == 1 && given == 0);
    if (fits)
        return ZRV_STATUS_OK;
    size_t needed = macro->variadic ? params - 1 : params;
    return zrv_pp_fail(pp, &use.span, ZRV_PP_ERR_MACRO_ARGUMENTS, ZRV_STATUS_PARSE_ERROR,
                       "macro '%.*s' takes %s%zu argument%s but is given %zu", name_length(macro), macro->name.data,
                       macro->variadic ? "at least " : "", needed, needed == 1 ? "" : "s", given);
}

// A body token keeps its own span, so that errors in it point at the definition; built-in
// bodies have no place of their own and take the use's.
zrv_status push_body_token(zrv_buffer* out, const zrv_token& token, const zrv_token& use) {
    if (token.span.file_id != 0)
        return zrv_buffer_push(out, token);
    zrv_token copy = token;
    copy.span = use.span;
    copy.flags = (copy.flags & ~ZRV_TOKEN_FLAG_LINE_START) | (use.flags & ZRV_TOKEN_FLAG_LINE_START);
    return zrv_buffer_push(out, copy);
}

zrv_status push_range(zrv_buffer* out, const zrv_buffer* source, token_range range) {
    for (size_t i = range.begin; i < range.end; ++i) {
        zrv_token token = token_at(source, i);  // a copy: out may be the source and move
        ZRV_TRY(zrv_buffer_push(out, token));
    }
    return ZRV_STATUS_OK;
}

// The argument that replaces parameter index; the variadic last one runs to the last argument.
token_range argument_for(const zrv_macro* macro, const argument_list* args, uint32_t index) {
    if (index >= args->count)
        return token_range{0, 0};
    token_range range = args->items[index];
    if (macro->variadic && index + 1 == macro->params.count)
        range.end = args->items[args->count - 1].end;
    return range;
}

// The body with parameters replaced, appended to the scratch list.
zrv_status substitute(zrv_preprocessor* pp, const zrv_macro* macro, const zrv_token& use, const zrv_buffer* source,
                      const argument_list* args) {
    for (size_t i = 0; i < macro->body.count; ++i) {
        const zrv_token& token = *zrv_buffer_at<zrv_token>(&macro->body, i);
        uint32_t index = 0;
        if (args != nullptr && token.kind == ZRV_TOK_IDENTIFIER && zrv_pp_find_param(macro, token.text, &index))
            ZRV_TRY(push_range(&pp->scratch, source, argument_for(macro, args, index)));
        else
            ZRV_TRY(push_body_token(&pp->scratch, token, use));
    }
    return ZRV_STATUS_OK;
}

zrv_status expand_range(zrv_preprocessor* pp, const zrv_buffer* source, size_t begin, size_t end, zrv_buffer* out);

// Substitutes one use into the scratch list, rescans it into out and drops it again.
// *next receives the index after the use.
zrv_status expand_use(zrv_preprocessor* pp, zrv_macro* macro, const zrv_buffer* source, size_t at, size_t end,
                      zrv_buffer* out, size_t* next) {
    zrv_token use = token_at(source, at);
    if (pp->expansion_depth >= ZRV_PP_MAX_EXPANSION_DEPTH)
        return zrv_pp_fail(pp, &use.span, ZRV_PP_ERR_EXPANSION_DEPTH, ZRV_STATUS_LIMIT_EXCEEDED,
                           "macro '%.*s' is replaced inside more than %u nested replacements", name_length(macro),
                           macro->name.data, ZRV_PP_MAX_EXPANSION_DEPTH);
    size_t mark = pp->scratch.count;
    bool with_arguments = macro->macro_kind == ZRV_MACRO_FUNCTION && at + 1 < end &&
                          token_at(source, at + 1).kind == ZRV_TOK_LPAREN;
    *next = at + 1;
    if (with_arguments) {
        argument_list args;
        ZRV_TRY(collect_arguments(pp, source, at + 1, end, use, macro, &args));
        ZRV_TRY(check_argument_count(pp, macro, use, args.count, true));
        ZRV_TRY(substitute(pp, macro, use, source, &args));
        *next = args.close + 1;
    } else {
        if (macro->macro_kind == ZRV_MACRO_FUNCTION)
            ZRV_TRY(check_argument_count(pp, macro, use, 0, false));
        ZRV_TRY(substitute(pp, macro, use, source, nullptr));
    }
    macro->expanding = 1;
    pp->expansion_depth += 1;
    // The macro table does not change during expansion, so the pointer stays valid.
    zrv_status status = expand_range(pp, &pp->scratch, mark, pp->scratch.count, out);
    pp->expansion_depth -= 1;
    macro->expanding = 0;
    ZRV_TRY(status);
    return zrv_buffer_resize(&pp->scratch, mark);
}

zrv_status expand_range(zrv_preprocessor* pp, const zrv_buffer* source, size_t begin, size_t end, zrv_buffer* out) {
    size_t i = begin;
    while (i < end) {
        const zrv_token& token = token_at(source, i);
        zrv_macro* macro = token.kind == ZRV_TOK_IDENTIFIER ? zrv_pp_find_macro(pp, token.text) : nullptr;
        if (macro == nullptr || macro->expanding) {
            zrv_token copy = token;
            ZRV_TRY(zrv_buffer_push(out, copy));
            ++i;
            continue;
        }
        ZRV_TRY(expand_use(pp, macro, source, i, end, out, &i));
    }
    return ZRV_STATUS_OK;
}

zrv_status prepare_output(zrv_buffer* output) {
    if (output->element_size == 0 && output->data == nullptr)
        return zrv_buffer_init_for<zrv_token>(output, 64);
    return zrv_buffer_holds<zrv_token>(output) ? ZRV_STATUS_OK : ZRV_STATUS_INVALID_ARGUMENT;
}

}  // namespace

zrv_status zrv_pp_expand_tokens(zrv_preprocessor* pp, const zrv_token* tokens, size_t count, zrv_buffer* output) {
    if (pp == nullptr || output == nullptr || (tokens == nullptr && count != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(prepare_output(output));
    if (!zrv_buffer_holds<zrv_token>(&pp->scratch))
        ZRV_TRY(zrv_buffer_init_for<zrv_token>(&pp->scratch, 64));
    // A read-only view of the caller's tokens, so that they are read by index like the scratch.
    zrv_buffer source{const_cast<zrv_token*>(tokens), count, count, sizeof(zrv_token)};
    return expand_range(pp, &source, 0, count, output);
}

zrv_status zrv_pp_expand_token_stream(zrv_preprocessor* pp, const zrv_buffer* input, zrv_buffer* output) {
    if (pp == nullptr || output == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(prepare_output(output));
    if (input == nullptr || !zrv_buffer_holds<zrv_token>(input))
        return ZRV_STATUS_OK;
    return zrv_pp_expand_tokens(pp, zrv_buffer_items<zrv_token>(input), input->count, output);
}
