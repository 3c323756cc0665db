#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

namespace {

#if defined(__GLIBC__)
// The end of the heap already marked for large pages (zrv_platform_heap_grew).
uintptr_t heap_marked_end = 0;
#endif

}  // namespace

// Arguments and streams are bytes already. The allocator is told to keep what a compile frees:
// each stage allocates and frees the same working memory again and again (code generation does
// it function after function), and memory given back to the system is mapped again page by page,
// each page cleared by the system first. Allocations of up to 32 MB come from the heap, so the
// heap's large pages serve them (zrv_platform_heap_grew).
void zrv_platform_prepare_process(int*, char***) {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    // The heap is started here, so that the stretch it takes first is marked before anything
    // touches it (untouched pages cost nothing).
    heap_marked_end = reinterpret_cast<uintptr_t>(sbrk(0));
    std::free(std::malloc(1));
    zrv_platform_heap_grew();
#endif
}

void zrv_platform_heap_grew() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // The heap grows by at least the top pad at a time; the part added since the last call is
    // marked for large pages, so it is mapped 2 MB per request instead of 4 KB. Pages touched
    // before the mark stay as they are; the hint changes nothing else.
    if (heap_marked_end == 0)
        return;
    auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    constexpr uintptr_t kLarge = uintptr_t{1} << 21;
    uintptr_t first = (heap_marked_end + kLarge - 1) & ~(kLarge - 1);
    uintptr_t last = end & ~(kLarge - 1);
    if (last <= first)
        return;
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    heap_marked_end = last;
#endif
}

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
