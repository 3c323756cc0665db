#include <cerrno>
#include <direct.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "support/fs_platform.h"

bool zrv_platform_is_directory(const char* path) {
    struct _stat64i32 info {};
    return _stat64i32(path, &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
}

int zrv_platform_make_directory(const char* path) {
    if (_mkdir(path) == 0)
        return 0;
    return errno;
}

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

bool zrv_platform_executable_path(char* buffer, unsigned long capacity) {
    if (buffer == nullptr || capacity < 2)
        return false;
    DWORD length = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(capacity));
    return length != 0 && length < capacity;
}
