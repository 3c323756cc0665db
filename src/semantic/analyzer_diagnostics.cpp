// Semantic errors: recorded in the diagnostics engine with the node's span; the message text is
// kept in the symbol table's name storage, which outlives the analyser.
#include <cstdarg>
#include <cstdio>

#include "semantic/analyzer_internal.h"
#include "support/diagnostics.h"

zrv_status zrv_analyzer_error(zrv_analyzer* analyzer, zrv_node_id node, uint32_t code, const char* format, ...) {
    if (analyzer == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    analyzer->error_count += 1;
    if (analyzer->diag == nullptr)
        return ZRV_STATUS_OK;
    char text[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0)
        return ZRV_STATUS_INTERNAL_ERROR;
    size_t kept = static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1;
    zrv_diag_request request{};
    request.severity = ZRV_DIAG_ERROR;
    request.category = ZRV_DIAG_SEMANTIC;
    request.code = code;
    const zrv_ast_node* at = zrv_analyzer_node(analyzer, node);
    if (at != nullptr)
        request.span = at->span;
    ZRV_TRY(zrv_symbol_table_own_name(analyzer->symbols, zrv_sv(text, kept), &request.message));
    return zrv_diag_report(analyzer->diag, &request);
}
