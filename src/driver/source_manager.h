// Loads source files once each, numbers them and maps offsets to lines and columns.
#pragma once
#include <cstdint>

#include "driver/memory.h"
#include "driver/strings.h"

struct zrv_compiler;

// A location; lines and columns from 1, end exclusive, file id 0 = no location.
struct zrv_source_span {
    uint32_t file_id;
    uint32_t start_line;
    uint32_t start_column;
    uint32_t start_offset;
    uint32_t end_line;
    uint32_t end_column;
    uint32_t end_offset;
};

struct zrv_source_manager {
    zrv_buffer files;
    zrv_buffer include_dirs;
    uint32_t next_file_id;
};

void zrv_source_manager_release(zrv_source_manager* manager);
