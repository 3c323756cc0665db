/*
 * Turns driver failures into diagnostic records: each report copies its message into a text the
 * context owns, then files an error-severity request with the context's engine, which keeps only a
 * view of that text. File failures are phrased with a short reason for their status.
 */
#include "driver/messages.h"

#include "driver/compiler.h"

// Only statuses that file operations commonly end with get words; any other status falls back to
// its own name.
const char* zrv_driver_status_reason(zrv_status status) {
    switch (status) {
    case ZRV_STATUS_NOT_FOUND:
        return "not found";
    case ZRV_STATUS_IO_ERROR:
        return "input/output error";
    case ZRV_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case ZRV_STATUS_LIMIT_EXCEEDED:
        return "too large or name too long";
    case ZRV_STATUS_ALREADY_EXISTS:
        return "a file is in the way";  // creating a directory of the path
    case ZRV_STATUS_INVALID_ARGUMENT:
        return "invalid path";
    default:
        return zrv_status_name(status);
    }
}

zrv_status zrv_compiler_report(zrv_compiler* context, uint32_t code, zrv_string_view message) {
    return zrv_compiler_report_at(context, ZRV_DIAG_DRIVER, code, nullptr, message);
}

zrv_status zrv_compiler_report_at(zrv_compiler* context, uint32_t category, uint32_t code,
                                  const zrv_source_span* span, zrv_string_view message) {
    if (context == nullptr || (message.data == nullptr && message.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The texts buffer is created on the first report; an element size of zero with no items marks
    // one that was never set up.
    zrv_buffer* texts = &context->messages;
    if (texts->element_size == 0 && texts->count == 0)
        ZRV_TRY(zrv_buffer_init_for<zrv_owned_string>(texts, 4));
    zrv_owned_string text{};
    auto release_text = zrv_scope_guard([&] { zrv_owned_string_release(&text); });
    ZRV_TRY(zrv_owned_string_assign(&text, message));
    ZRV_TRY(zrv_buffer_push(texts, text));
    release_text.dismiss();  // the context owns it now; its bytes stay where they are
    // Every record filed here is an error; a zero-initialised request has file id 0, which means
    // no location, unless a span is given.
    zrv_diag_request request{};
    request.severity = ZRV_DIAG_ERROR;
    request.category = category;
    request.code = code;
    if (span != nullptr)
        request.span = *span;
    request.message = zrv_sv(text);
    return zrv_diag_report(&context->diag, &request);
}

zrv_status zrv_compiler_fail_on_file(zrv_compiler* context, uint32_t code, const char* what, zrv_string_view path,
                                     zrv_status failure) {
    zrv_string_builder text{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&text); });
    zrv_status status = zrv_string_builder_appendf(&text, "%s '", what);
    if (status == ZRV_STATUS_OK)
        status = zrv_string_builder_append(&text, path.data != nullptr ? path : zrv_sv(""));
    if (status == ZRV_STATUS_OK)
        status = zrv_string_builder_appendf(&text, "': %s", zrv_driver_status_reason(failure));
    // Out of memory here leaves the run with its own status and the status line.
    if (status == ZRV_STATUS_OK)
        zrv_compiler_report(context, code, zrv_sv(text));
    // The report's own status is dropped, so a failed report still leaves failure as the result.
    return failure;
}
