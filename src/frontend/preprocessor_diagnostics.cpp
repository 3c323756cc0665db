// Errors of the preprocessor. The engine keeps views of message texts, so each text is copied into
// a list that lives at least as long as the engine's records are printed.
#include <cstdarg>
#include <cstdio>

#include "frontend/preprocessor.h"

namespace {

zrv_buffer* text_list(zrv_preprocessor* pp) {
    return pp->message_texts != nullptr ? pp->message_texts : &pp->own_texts;
}

// Copies the text into the list and returns a view of the copy (its bytes never move).
zrv_status keep_text(zrv_buffer* texts, zrv_string_view text, zrv_string_view* out) {
    if (texts->element_size == 0 && texts->count == 0)
        ZRV_TRY(zrv_buffer_init_for<zrv_owned_string>(texts, 4));
    zrv_owned_string copy{};
    auto release_copy = zrv_scope_guard([&] { zrv_owned_string_release(&copy); });
    ZRV_TRY(zrv_owned_string_assign(&copy, text));
    ZRV_TRY(zrv_buffer_push(texts, copy));
    release_copy.dismiss();
    *out = zrv_sv(copy);
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_pp_fail(zrv_preprocessor* pp, const zrv_source_span* span, uint32_t code, zrv_status failure,
                       const char* format, ...) {
    if (pp == nullptr || pp->diag == nullptr)
        return failure;
    char text[1024];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0)
        return failure;
    size_t kept = static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1;
    zrv_diag_request request{};
    request.severity = ZRV_DIAG_ERROR;
    request.category = ZRV_DIAG_PREPROCESSOR;
    request.code = code;
    if (span != nullptr)
        request.span = *span;
    ZRV_TRY(keep_text(text_list(pp), zrv_sv(text, kept), &request.message));
    ZRV_TRY(zrv_diag_report(pp->diag, &request));
    return failure;
}
