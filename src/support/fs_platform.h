// The only place that talks to the host's file system beyond standard streams.
#pragma once

// True when the NUL-terminated path names an existing directory.
bool zrv_platform_is_directory(const char* path);
// Creates one directory; returns 0 or the errno of the failure.
int zrv_platform_make_directory(const char* path);
// Writes the full path of the running executable into buffer (NUL-terminated); false when unknown.
bool zrv_platform_executable_path(char* buffer, unsigned long capacity);
