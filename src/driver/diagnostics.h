// Collector of diagnostic records for one compilation.
#pragma once
#include <cstdint>
#include <cstdio>

#include "driver/memory.h"
#include "driver/source_manager.h"
#include "driver/strings.h"

enum zrv_diag_severity : uint32_t {
    ZRV_DIAG_NOTE = 0,
    ZRV_DIAG_WARNING = 1,
    ZRV_DIAG_ERROR = 2,
    ZRV_DIAG_FATAL = 3,
};

// The stage that raised a record.
enum zrv_diag_category : uint32_t {
    ZRV_DIAG_DRIVER = 0,
    ZRV_DIAG_SOURCE = 1,
    ZRV_DIAG_PREPROCESSOR = 2,
    ZRV_DIAG_LEXER = 3,
    ZRV_DIAG_PARSER = 4,
    ZRV_DIAG_SEMANTIC = 5,
    ZRV_DIAG_IR = 6,
    ZRV_DIAG_CODEGEN = 7,
    ZRV_DIAG_ASSEMBLER = 8,
    ZRV_DIAG_LINKER = 9,
};

struct zrv_diagnostic {
    uint32_t id;  // number of records before this one
    uint32_t severity;
    uint32_t category;
    uint32_t code;
    zrv_source_span span;
    zrv_string_view message;  // not owned
    zrv_string_view help;     // not owned; empty when absent
    zrv_buffer notes;         // owned by the record
};

struct zrv_diag_engine {
    zrv_buffer records;
    uint8_t warnings_as_errors;
    uint32_t error_count;
    uint32_t warning_count;
};

zrv_status zrv_diag_engine_init(zrv_diag_engine* engine);
void zrv_diag_engine_release(zrv_diag_engine* engine);
