#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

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

bool zrv_platform_executable_path(char* buffer, unsigned long capacity) {
    if (buffer == nullptr || capacity < 2)
        return false;
    ssize_t length = readlink("/proc/self/exe", buffer, capacity - 1);
    if (length <= 0)
        return false;
    buffer[length] = '\0';
    return true;
}

std::FILE* zrv_platform_open_file(const char* path, const char* mode) { return std::fopen(path, mode); }

void zrv_platform_remove_file(const char* path) { std::remove(path); }

// Arguments and streams are bytes already.
void zrv_platform_prepare_process(int*, char***) {}

void zrv_platform_prefault(void* start, size_t length) {
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if (page == 0 || (page & (page - 1)) != 0)
        return;
    uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(start) + length) & ~(page - 1);
#ifdef MADV_HUGEPAGE
    // Only large buffers come here: large pages map them in a fraction of the requests (and on
    // virtual machines in a fraction of the time). The whole 2 MB stretches around the range are
    // marked; a part outside the mapping is refused and changes nothing.
    constexpr uintptr_t kLarge = uintptr_t{1} << 21;
    uintptr_t large_first = reinterpret_cast<uintptr_t>(start) & ~(kLarge - 1);
    uintptr_t large_end = (reinterpret_cast<uintptr_t>(start) + length + kLarge - 1) & ~(kLarge - 1);
    madvise(reinterpret_cast<void*>(large_first), large_end - large_first, MADV_HUGEPAGE);
#endif
    // Older kernels refuse the request; the pages are then mapped on first touch as usual.
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)length;
#endif
}
