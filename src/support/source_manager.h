// Loads source files once each, numbers them and maps offsets to lines and columns.
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "support/strings.h"

struct zrv_build_options;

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

// One loaded file. The text blob is followed by a NUL byte that its size does not count.
struct zrv_source_file {
    uint32_t id;
    zrv_owned_string requested_path;   // as the caller gave it
    zrv_owned_string normalized_path;  // the identity of the file
    zrv_blob text;
    zrv_buffer line_offsets;  // u32 offset of each line start; only line feeds start lines
    uint8_t is_main;
    uint8_t is_generated;  // recorded for callers that add files of their own; read by nothing
};

// Line and column (0 when unknown) of a byte offset.
struct zrv_source_location {
    uint32_t line;
    uint32_t column;
    uint32_t offset;
};

struct zrv_source_manager {
    zrv_buffer files;         // zrv_source_file, in the order added
    zrv_buffer include_dirs;  // zrv_owned_string, normalised -I directories
    uint32_t next_file_id;
};

// Takes the -I directories from the options when they are given.
zrv_status zrv_source_manager_init(zrv_source_manager* manager, const zrv_build_options* options);
// Loads a file once per normalised path; out_id (may be null) receives its id.
zrv_status zrv_source_manager_add_file(zrv_source_manager* manager, zrv_string_view path, uint8_t is_main,
                                       uint8_t is_generated, uint32_t* out_id);
const zrv_source_file* zrv_source_manager_get(const zrv_source_manager* manager, uint32_t id);
zrv_source_location zrv_source_manager_line_col(const zrv_source_manager* manager, uint32_t id, uint32_t offset);
// The normalised path of the first readable candidate: the name itself, beside the including
// file, then in each -I directory.
zrv_status zrv_source_manager_resolve_include(const zrv_source_manager* manager, uint32_t including_id,
                                              zrv_string_view name, zrv_owned_string* out_path);
zrv_status zrv_source_build_line_offsets(zrv_source_file* file);
void zrv_source_manager_release(zrv_source_manager* manager);
