#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#include "support/fs_platform.h"

bool zrv_platform_is_directory(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int zrv_platform_make_directory(const char* path) {
    if (mkdir(path, 0777) == 0)
        return 0;
    return errno;
}

#include <unistd.h>

bool zrv_platform_executable_path(char* buffer, unsigned long capacity) {
    if (buffer == nullptr || capacity < 2)
        return false;
    ssize_t length = readlink("/proc/self/exe", buffer, capacity - 1);
    if (length <= 0)
        return false;
    buffer[length] = '\0';
    return true;
}
