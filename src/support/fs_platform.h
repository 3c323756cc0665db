// The only place that talks to the host's file system, process start-up and memory beyond the
// standard library. Paths are UTF-8 on every host; the Windows side converts them for the
// wide-character API, so names that are not ASCII work there too.
#pragma once
#include <cstddef>
#include <cstdio>

// True when the NUL-terminated path names an existing directory.
bool zrv_platform_is_directory(const char* path);
// Creates one directory; returns 0 or the errno of the failure.
int zrv_platform_make_directory(const char* path);
// Writes the full path of the running executable into buffer (NUL-terminated); false when unknown.
bool zrv_platform_executable_path(char* buffer, unsigned long capacity);
// fopen by a UTF-8 path; errno tells why it failed.
std::FILE* zrv_platform_open_file(const char* path, const char* mode);
// Removes a file; a missing file is not an error the callers care about.
void zrv_platform_remove_file(const char* path);
// Called first by every program's main: makes argv UTF-8 (on Windows from the wide command line,
// whatever the code page) and standard output and error byte streams (no CR added before LF), so
// the tools print the same bytes on every host. Also sets up the allocator for a compile's
// pattern of use where the host allows it.
void zrv_platform_prepare_process(int* argc, char*** argv);
// Called by the growing containers after they allocated: a heap that grew since the last call
// gets its new part mapped in large pages where the host has them. Only a hint.
void zrv_platform_heap_grew();
// Maps the whole pages inside [start, start + length) of memory the process owns and is about to
// write, in one request instead of one page fault per page (a large array filled front to back
// spends much of its time in those faults). Only a hint: a host without it does nothing.
void zrv_platform_prefault(void* start, size_t length);
