// Recorded diagnostics as a person reads them: each record's line, then where it points.
#pragma once
#include <cstdio>

#include "support/diagnostics.h"
#include "support/source_manager.h"
#include "support/strings.h"

// The excerpt of one location, each line ending in a newline:
//   "  --> path:line:col", then the source line and a caret under the column, both indented by
// four spaces. Empty when the span has no file or the file or line is unknown.
zrv_status zrv_diag_build_excerpt(const zrv_source_manager* sources, const zrv_source_span* span,
                                  zrv_string_builder* out);

// Every record in insertion order: its zrv_diag_format text, a newline, then its excerpt.
zrv_status zrv_diag_print_with_excerpts(const zrv_diag_engine* engine, const zrv_source_manager* sources,
                                        std::FILE* stream);
