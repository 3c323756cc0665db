#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "support/fs_platform.h"

namespace {

// A UTF-8 text as UTF-16 for the wide API; null (errno set) when it is not valid UTF-8 or memory
// runs out. The caller frees it.
wchar_t* widen(const char* text) {
    int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (count <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    wchar_t* wide = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * static_cast<size_t>(count)));
    if (wide == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, count);
    return wide;
}

// A UTF-16 text as UTF-8 (malloc'd); null when memory runs out.
char* narrow(const wchar_t* wide) {
    int count = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        return nullptr;
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(count)));
    if (text != nullptr)
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, count, nullptr, nullptr);
    return text;
}

}  // namespace

bool zrv_platform_is_directory(const char* path) {
    wchar_t* wide = widen(path);
    if (wide == nullptr)
        return false;
    struct _stat64 info {};
    bool directory = _wstat64(wide, &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
    std::free(wide);
    return directory;
}

int zrv_platform_make_directory(const char* path) {
    wchar_t* wide = widen(path);
    if (wide == nullptr)
        return errno;
    int result = _wmkdir(wide) == 0 ? 0 : errno;
    std::free(wide);
    return result;
}

bool zrv_platform_executable_path(char* buffer, unsigned long capacity) {
    if (buffer == nullptr || capacity < 2)
        return false;
    wchar_t wide[32768];
    DWORD length = GetModuleFileNameW(nullptr, wide, sizeof wide / sizeof wide[0]);
    if (length == 0 || length >= sizeof wide / sizeof wide[0])
        return false;
    int count = WideCharToMultiByte(CP_UTF8, 0, wide, -1, buffer, static_cast<int>(capacity), nullptr, nullptr);
    return count > 0;
}

std::FILE* zrv_platform_open_file(const char* path, const char* mode) {
    wchar_t* wide_path = widen(path);
    wchar_t* wide_mode = widen(mode);
    std::FILE* stream = wide_path != nullptr && wide_mode != nullptr ? _wfopen(wide_path, wide_mode) : nullptr;
    std::free(wide_path);
    std::free(wide_mode);
    return stream;
}

void zrv_platform_remove_file(const char* path) {
    wchar_t* wide = widen(path);
    if (wide != nullptr)
        _wremove(wide);
    std::free(wide);
}

void zrv_platform_prepare_process(int* argc, char*** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count <= 0)
        return;  // keep the code-page arguments the C runtime made
    // Lives as long as the process, like the C runtime's own argv.
    char** utf8 = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    for (int i = 0; utf8 != nullptr && i < count; ++i) {
        utf8[i] = narrow(wide[i]);
        if (utf8[i] == nullptr) {
            LocalFree(wide);
            return;
        }
    }
    LocalFree(wide);
    if (utf8 == nullptr)
        return;
    *argc = count;
    *argv = utf8;
}

// Committed pages are mapped on first touch; there is no cheaper way to ask for them in advance.
void zrv_platform_prefault(void*, size_t) {}
void zrv_platform_heap_grew() {}
