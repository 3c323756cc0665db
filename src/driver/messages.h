// What the driver itself could not do (read the input, find the runtime object, write an output),
// recorded as driver diagnostics so that main prints them before the status line.
#pragma once
#include <cstdint>

#include "support/source_manager.h"
#include "support/status.h"
#include "support/strings.h"

struct zrv_compiler;

enum zrv_driver_code : uint32_t {
    ZRV_DRIVER_INPUT_UNREADABLE = 1,
    ZRV_DRIVER_RUNTIME_OBJECT_MISSING = 2,
    ZRV_DRIVER_RUNTIME_OBJECT_INVALID = 3,
    ZRV_DRIVER_OUTPUT_UNWRITABLE = 4,
    ZRV_DRIVER_STAGE_MISSING = 5,
    ZRV_DRIVER_IR_INVALID = 6,  // the lowered program failed the IR check: a fault of the compiler
    ZRV_DRIVER_CODEGEN_FAILED = 7,  // a procedure could not be translated to machine code
    ZRV_DRIVER_ENCODE_FAILED = 8,   // the machine code could not be encoded into an object
    ZRV_DRIVER_DLL_WITHOUT_EXPORTS = 9,  // --dll of a program that EXPORTs nothing
};

// The cause of a failed file operation in words ("not found", "input/output error", ...).
const char* zrv_driver_status_reason(zrv_status status);

// Records an error of the driver category without a span. The engine does not own message texts,
// so the text is copied into the context, which keeps it until it is released.
zrv_status zrv_compiler_report(zrv_compiler* context, uint32_t code, zrv_string_view message);
// The same for a stage's error at a place in the source (printed with its excerpt).
zrv_status zrv_compiler_report_at(zrv_compiler* context, uint32_t category, uint32_t code,
                                  const zrv_source_span* span, zrv_string_view message);

// Records "<what> '<path>': <reason of failure>" and returns failure unchanged: the message adds
// words to a failing run, it never changes its status.
zrv_status zrv_compiler_fail_on_file(zrv_compiler* context, uint32_t code, const char* what, zrv_string_view path,
                                     zrv_status failure);
