/*
 * Sets up an engine with an empty record buffer and tears it down, freeing each record's owned
 * notes before the record array, then zeroing the engine.
 */
#include "driver/diagnostics.h"

zrv_status zrv_diag_engine_init(zrv_diag_engine* engine) {
    if (engine == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *engine = zrv_diag_engine{};
    return zrv_buffer_init_for<zrv_diagnostic>(&engine->records, 8);
}

void zrv_diag_engine_release(zrv_diag_engine* engine) {
    if (engine == nullptr)
        return;
    // Notes are freed only when the buffer holds diagnostics, so an engine that was never set up
    // releases no records.
    if (zrv_buffer_holds<zrv_diagnostic>(&engine->records)) {
        for (size_t i = 0; i < engine->records.count; ++i)
            zrv_buffer_release(&zrv_buffer_at<zrv_diagnostic>(&engine->records, i)->notes);
    }
    zrv_buffer_release(&engine->records);
    *engine = zrv_diag_engine{};
}
