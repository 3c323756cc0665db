// Semantic errors: recorded in the diagnostics engine with the node's span; the message text is
// kept in the symbol table's name storage, which outlives the analyser.
#include <cstdarg>
#include <cstdio>

#include "semantic/analyzer_internal.h"
#include "support/diagnostics.h"

namespace {

zrv_status report(zrv_analyzer* analyzer, zrv_source_span span, uint32_t code, const char* format, va_list args) {
    // The count rises before the engine check, so an analyser with no diagnostics engine still
    // counts its errors without formatting any text.
    analyzer->error_count += 1;
    if (analyzer->diag == nullptr)
        return ZRV_STATUS_OK;
    char text[512];
    int length = std::vsnprintf(text, sizeof text, format, args);
    if (length < 0)
        return ZRV_STATUS_INTERNAL_ERROR;
    // vsnprintf returns the full length it wanted, so a message of 600 characters keeps 511 and
    // leaves room for the terminator.
    size_t kept = static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1;
    zrv_diag_request request{};
    request.severity = ZRV_DIAG_ERROR;
    request.category = ZRV_DIAG_SEMANTIC;
    request.code = code;
    request.span = span;
    // The text lives in this stack frame, so it has to be stored in the symbol table before the
    // request carrying it is reported.
    ZRV_TRY(zrv_symbol_table_own_name(analyzer->symbols, zrv_sv(text, kept), &request.message));
    return zrv_diag_report(analyzer->diag, &request);
}

}  // namespace

zrv_status zrv_analyzer_error(zrv_analyzer* analyzer, zrv_node_id node, uint32_t code, const char* format, ...) {
    if (analyzer == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // A node id that resolves to no node reports with an all-zero span instead of failing.
    zrv_source_span span{};
    const zrv_ast_node* at = zrv_analyzer_node(analyzer, node);
    if (at != nullptr)
        span = at->span;
    va_list args;
    va_start(args, format);
    zrv_status status = report(analyzer, span, code, format, args);
    va_end(args);
    return status;
}

zrv_status zrv_analyzer_error_at(zrv_analyzer* analyzer, const zrv_source_span* span, uint32_t code,
                                 const char* format, ...) {
    // A null span is rejected before anything is counted.
    if (analyzer == nullptr || span == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    va_list args;
    va_start(args, format);
    zrv_status status = report(analyzer, *span, code, format, args);
    va_end(args);
    return status;
}
