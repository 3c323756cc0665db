// Collector of diagnostic records for one compilation.
#pragma once
#include <cstdint>
#include <cstdio>

#include "support/memory.h"
#include "support/source_manager.h"
#include "support/strings.h"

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

// A related note attached to a record; copied on report. Neither the formatter nor the emitter
// prints notes.
struct zrv_diag_note {
    zrv_source_span span;
    zrv_string_view message;  // not owned
};

// What a stage reports: every field of a record up to help, plus the notes to copy.
struct zrv_diag_request {
    uint32_t severity;
    uint32_t category;
    uint32_t code;
    zrv_source_span span;
    zrv_string_view message;
    zrv_string_view help;
    const zrv_diag_note* notes;
    uint32_t note_count;
};

zrv_status zrv_diag_engine_init(zrv_diag_engine* engine);
void zrv_diag_engine_release(zrv_diag_engine* engine);

// Appends a record (id = records before it) and counts it: errors and fatal records count as
// errors, warnings as warnings (or errors with warnings_as_errors), notes not at all.
zrv_status zrv_diag_report(zrv_diag_engine* engine, const zrv_diag_request* request);
bool zrv_diag_has_errors(const zrv_diag_engine* engine);
// One record as text: "error[parser] message (code 1006, file 1:3:9)", then "\nhelp: ..." when
// the record has a help text.
zrv_status zrv_diag_format(const zrv_diagnostic* record, zrv_owned_string* out);
// Every record's text followed by a newline, in insertion order.
zrv_status zrv_diag_emit_all(const zrv_diag_engine* engine, std::FILE* stream);
const char* zrv_diag_severity_name(uint32_t severity);
const char* zrv_diag_category_name(uint32_t category);
