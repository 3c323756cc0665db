// PRINT: strings print as text, numbers in decimal; ',' moves to the next print zone, ';' joins,
// and the line ends with CR LF unless the statement ends with a separator.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

zrv_status lower_print_stmt(zrv_lowering* ctx, zrv_node_id id) {
    const zrv_ast_print_stmt stmt = *lower_node(ctx, id)->as.print_stmt;
    // A PRINT to a file number is lowered entirely by lower_print_file_stmt; nothing below runs
    // for it.
    if (stmt.file != ZRV_NODE_NONE)
        return lower_print_file_stmt(ctx, id);
    // Holds the separator written after the most recent item; staying NONE for a PRINT with no
    // items makes it print just CR LF.
    uint32_t last_separator = ZRV_AST_PRINT_SEP_NONE;
    for (size_t i = 0; i < stmt.items.count; ++i) {
        lower_value value{};
        ZRV_TRY(lower_expr(ctx, *zrv_buffer_at<zrv_node_id>(&stmt.items, i), &value));
        uint32_t type = lower_value_type(ctx, value.id);
        if (value.is_string) {
            ZRV_TRY(lower_runtime_call(ctx, "__ziva32_print_str", {{value.id, ZRV_IR_TYPE_PTR}}, nullptr));
        } else if (lower_ir_type_is_float(type)) {
            uint32_t digits = 0;
            // Each floating type gets the digit count lower_float_digits gives for it, passed to
            // the runtime as a constant.
            ZRV_TRY(lower_const(ctx, lower_float_digits(type), &digits));
            ZRV_TRY(lower_runtime_call(ctx, "__ziva32_print_real", {{value.id, type}, {digits, ZRV_IR_TYPE_I32}},
                                       nullptr));
        } else {
            ZRV_TRY(lower_runtime_call(ctx, "__ziva32_print_i32", {{value.id, ZRV_IR_TYPE_I32}}, nullptr));
        }
        // There may be fewer separators than items. In PRINT a; b, the one separator belongs to a,
        // so b finds none and the line ends.
        last_separator = i < stmt.separators.count ? *zrv_buffer_at<uint32_t>(&stmt.separators, i)
                                                   : ZRV_AST_PRINT_SEP_NONE;
        if (last_separator == ZRV_AST_PRINT_SEP_COMMA)
            ZRV_TRY(lower_runtime_call(ctx, "__ziva32_print_zone", {}, nullptr));
    }
    // A trailing ';' or ',' keeps the cursor on the line, so the next PRINT continues there.
    if (last_separator != ZRV_AST_PRINT_SEP_NONE)
        return ZRV_STATUS_OK;
    return lower_runtime_call(ctx, "__ziva32_print_crlf", {}, nullptr);
}
