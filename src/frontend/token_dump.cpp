// The token dump written by --emit-tokens.
#include <cstdio>

#include "frontend/lexer.h"

namespace {

// Room for the fixed part of a line: index, padded kind name, span and the back quotes.
constexpr uint64_t kLineOverhead = 96;

zrv_status append_token_line(zrv_string_builder* out, size_t index, const zrv_token& token) {
    char prefix[160];
    int length = std::snprintf(prefix, sizeof prefix, "%04zu %-28s [%u:%u-%u:%u] `", index,
                               zrv_token_kind_name(token.kind), token.span.start_line, token.span.start_column,
                               token.span.end_line, token.span.end_column);
    if (length < 0 || static_cast<size_t>(length) >= sizeof prefix)
        return ZRV_STATUS_INTERNAL_ERROR;
    ZRV_TRY(zrv_string_builder_append(out, zrv_sv(prefix, static_cast<uint64_t>(length))));
    ZRV_TRY(zrv_string_builder_append(out, token.text));
    return zrv_string_builder_append(out, zrv_sv("`\n", 2));
}

}  // namespace

zrv_status zrv_compiler_dump_tokens(const zrv_arena* tokens, zrv_owned_string* out) {
    if (tokens == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_buffer* list = &tokens->blocks;
    if (!zrv_buffer_holds<zrv_token>(list))
        return ZRV_STATUS_INVALID_STATE;
    const zrv_token* items = zrv_buffer_items<zrv_token>(list);

    // The builder grows exactly to each append, so size it for the whole dump up front.
    uint64_t estimate = 1024;
    for (size_t i = 0; i < list->count; ++i)
        estimate += kLineOverhead + items[i].text.length;
    zrv_string_builder text{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&text); });
    ZRV_TRY(zrv_string_builder_init(&text, estimate));
    for (size_t i = 0; i < list->count; ++i)
        ZRV_TRY(append_token_line(&text, i, items[i]));

    // Handed over whole rather than copied: a NUL byte in the source is a token of its own and
    // must not cut the dump short.
    zrv_owned_string_release(out);
    out->data = text.data;
    out->length = text.length;
    out->capacity = text.capacity;
    cleanup.dismiss();
    return ZRV_STATUS_OK;
}
