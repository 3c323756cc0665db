// Paths and whole-file input and output.
#pragma once
#include <cstdint>
#include <cstdio>

#include "support/memory.h"
#include "support/strings.h"

// A whole file in memory; bytes is followed by a NUL sentinel that size does not count.
struct zrv_file_data {
    zrv_owned_string path;
    zrv_blob bytes;
};

zrv_status zrv_path_normalize(zrv_string_view path, zrv_owned_string* out);
// The directory part of a normalised path, through its last '/'; empty when it has none.
zrv_string_view zrv_path_directory(zrv_string_view path);
zrv_status zrv_file_read_all(zrv_string_view path, zrv_file_data* out);
zrv_status zrv_file_write_all(zrv_string_view path, const void* data, uint64_t size);
void zrv_file_data_release(zrv_file_data* data);

// A file written in pieces, for outputs too large to assemble in memory first. Open makes the
// parent directories and the file; each write appends a piece; close reports the first failure
// of the writes or of the final flush, and with keep false (the output is incomplete) removes
// the file. A zero-filled writer is closed.
struct zrv_file_writer {
    std::FILE* stream;
    zrv_status status;         // the first failure of a write
    zrv_owned_string path;     // normalised
};
zrv_status zrv_file_writer_open(zrv_file_writer* writer, zrv_string_view path);
zrv_status zrv_file_writer_write(zrv_file_writer* writer, const void* data, uint64_t size);
zrv_status zrv_file_writer_close(zrv_file_writer* writer, bool keep);
// fopen of a path given as a view (UTF-8 on every host); null with errno set when it fails.
std::FILE* zrv_file_open(zrv_string_view path, const char* mode);
// Removes a file if it exists (outputs of a failed run).
void zrv_file_remove(zrv_string_view path);

zrv_status zrv_fs_ensure_parent_directories(zrv_string_view path);
zrv_status zrv_fs_make_directory(zrv_string_view path);
bool zrv_fs_path_is_directory(zrv_string_view path);
uint64_t zrv_fs_root_prefix_length(zrv_string_view path);
zrv_status zrv_fs_status_from_errno(int error_number);

// Small helpers of the path code.
bool zrv_fs_is_separator(char c);  // '/' or '\\'
bool zrv_fs_is_alpha(char c);
bool zrv_fs_view_equals_cstr(zrv_string_view view, const char* text);
// Segment lists are zrv_buffers of zrv_string_view.
zrv_status zrv_fs_push_segment(zrv_buffer* segments, zrv_string_view segment);
zrv_string_view zrv_fs_last_segment(const zrv_buffer* segments);
void zrv_fs_pop_segment(zrv_buffer* segments);
zrv_status zrv_fs_builder_append_char(zrv_string_builder* builder, char c);
zrv_status zrv_fs_builder_append_chars(zrv_string_builder* builder, const char* chars, uint64_t count);
// Makes sure a NUL byte follows the blob's contents (growing the capacity by one if needed).
zrv_status zrv_fs_blob_ensure_sentinel(zrv_blob* blob);
