// File-system commands: KILL, NAME, FILECOPY, MKDIR, CHDIR, RMDIR, CURDIR$, DIR$, GETATTR and
// SETATTR. A command that fails raises a run-time error (so programs can catch it); on success
// the commands return 0.
#include "runtime.h"
#include "win32.h"

// Raises error when the call failed (or a path is missing); 0 on success.
static int rt_fs_result(BOOL ok, int error) {
    if (ok)
        return 0;
    __ziva32_error(error);
    return -1;
}

static int rt_fs_path_given(const char* path) { return path && *path; }

ZIVA32_ENTRY int __ziva32_kill(const char* path) {
    if (!rt_fs_path_given(path))
        return rt_fs_result(0, RT_ERR_BAD_FILE_NAME);
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return rt_fs_result(0, RT_ERR_FILE_NOT_FOUND);
    return rt_fs_result(DeleteFileA(path), RT_ERR_PERMISSION_DENIED);
}

// NAME old AS new: the old file must exist and the new name must be free.
ZIVA32_ENTRY int __ziva32_name_rename(const char* from, const char* to) {
    if (!rt_fs_path_given(from) || !rt_fs_path_given(to))
        return rt_fs_result(0, RT_ERR_BAD_FILE_NAME);
    if (GetFileAttributesA(from) == INVALID_FILE_ATTRIBUTES)
        return rt_fs_result(0, RT_ERR_FILE_NOT_FOUND);
    if (GetFileAttributesA(to) != INVALID_FILE_ATTRIBUTES)
        return rt_fs_result(0, RT_ERR_FILE_EXISTS);
    return rt_fs_result(MoveFileA(from, to), RT_ERR_PATH_ACCESS);
}

// FILECOPY from, to: an existing target is overwritten.
ZIVA32_ENTRY int __ziva32_filecopy(const char* from, const char* to) {
    if (!rt_fs_path_given(from) || !rt_fs_path_given(to))
        return rt_fs_result(0, RT_ERR_BAD_FILE_NAME);
    if (GetFileAttributesA(from) == INVALID_FILE_ATTRIBUTES)
        return rt_fs_result(0, RT_ERR_FILE_NOT_FOUND);
    return rt_fs_result(CopyFileA(from, to, 0), RT_ERR_PATH_ACCESS);
}

ZIVA32_ENTRY int __ziva32_mkdir(const char* path) {
    if (!rt_fs_path_given(path))
        return rt_fs_result(0, RT_ERR_BAD_FILE_NAME);
    return rt_fs_result(CreateDirectoryA(path, 0), RT_ERR_PATH_ACCESS);
}

ZIVA32_ENTRY int __ziva32_chdir(const char* path) {
    if (!rt_fs_path_given(path))
        return rt_fs_result(0, RT_ERR_BAD_FILE_NAME);
    return rt_fs_result(SetCurrentDirectoryA(path), RT_ERR_PATH_NOT_FOUND);
}

ZIVA32_ENTRY int __ziva32_rmdir(const char* path) {
    if (!rt_fs_path_given(path))
        return rt_fs_result(0, RT_ERR_BAD_FILE_NAME);
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return rt_fs_result(0, RT_ERR_PATH_NOT_FOUND);
    return rt_fs_result(RemoveDirectoryA(path), RT_ERR_PATH_ACCESS);
}

// CURDIR$: the current directory, however long.
ZIVA32_ENTRY char* __ziva32_curdir(void) {
    char small[RT_MAX_PATH];
    DWORD length = GetCurrentDirectoryA(RT_MAX_PATH, small);
    if (length == 0)
        return __ziva32_error(RT_ERR_DEVICE_IO), rt_str_new(0);
    if (length < RT_MAX_PATH)
        return rt_str_from(small, length);
    // Too long for the small buffer: length is the size needed, its NUL included.
    char* large = (char*)rt_malloc(length);
    if (!large)
        return 0;
    DWORD got = GetCurrentDirectoryA(length, large);
    char* text = got && got < length ? rt_str_from(large, got) : rt_str_new(0);
    rt_free(large);
    return text;
}

ZIVA32_ENTRY int __ziva32_getattr(const char* path) {
    if (!rt_fs_path_given(path))
        return rt_fs_result(0, RT_ERR_BAD_FILE_NAME);
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return rt_fs_result(0, RT_ERR_FILE_NOT_FOUND);
    return (int)attributes;
}

ZIVA32_ENTRY void __ziva32_setattr_rt(const char* path, int attributes) {
    if (!rt_fs_path_given(path)) {
        rt_fs_result(0, RT_ERR_BAD_FILE_NAME);
        return;
    }
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        rt_fs_result(0, RT_ERR_FILE_NOT_FOUND);
        return;
    }
    rt_fs_result(SetFileAttributesA(path, (DWORD)attributes), RT_ERR_PERMISSION_DENIED);
}

// DIR$: the search stays open between calls, so that DIR$ without a pattern gives the next
// match. Directories (and so "." and "..") are not listed.
static HANDLE ziva32_dir_search;
static WIN32_FIND_DATAA ziva32_dir_entry;  // the next entry to look at while the search is open

void rt_dir_close(void) {
    if (ziva32_dir_search) {
        FindClose(ziva32_dir_search);
        ziva32_dir_search = 0;
    }
}

// The next listed name of the open search; "" once it has none left.
static char* rt_dir_next_listed(void) {
    while (ziva32_dir_search) {
        int listed = !(ziva32_dir_entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        char* name = listed ? rt_str_dup(ziva32_dir_entry.cFileName) : 0;
        if (!FindNextFileA(ziva32_dir_search, &ziva32_dir_entry))
            rt_dir_close();
        if (listed)
            return name;
    }
    return rt_str_new(0);
}

// DIR$(pattern): the first match of a new search ("*.*" for an empty pattern).
ZIVA32_ENTRY char* __ziva32_dir(const char* pattern) {
    rt_dir_close();
    HANDLE search = FindFirstFileA(rt_fs_path_given(pattern) ? pattern : "*.*", &ziva32_dir_entry);
    ziva32_dir_search = search == INVALID_HANDLE_VALUE ? 0 : search;
    return rt_dir_next_listed();
}

// DIR$ without a pattern: the next match of the last search.
ZIVA32_ENTRY char* __ziva32_dir_next(void) { return rt_dir_next_listed(); }
