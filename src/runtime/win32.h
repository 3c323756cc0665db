// The Win32 functions the runtime calls, declared here so that no platform header is needed.
// Every one of them is in the linker's built-in import table; dllimport makes the compiler
// reach each through its import-address slot (__imp__Name@bytes).
#pragma once
#include "runtime.h"

#ifdef ZIVA32_RUNTIME_HOST
// Host test build: a small shim in the tests provides these functions.
#define ZIVA32_IMPORT
#define ZIVA32_WINAPI
#else
#define ZIVA32_IMPORT __declspec(dllimport)
#define ZIVA32_WINAPI __stdcall
#endif

typedef void* HANDLE;
typedef unsigned int DWORD;
typedef unsigned short WORD;
typedef int BOOL;

#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define INVALID_HANDLE_VALUE ((HANDLE)(rt_uptr)-1)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define RT_MAX_PATH 260

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// The head of an exception record, as the system hands it to exception handlers.
struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    void* ExceptionAddress;
};

#define EXCEPTION_UNWINDING 2
#define EXCEPTION_EXIT_UNWIND 4
#define EXCEPTION_CONTINUE_SEARCH 1

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[RT_MAX_PATH];
    char cAlternateFileName[14];
};

struct CONSOLE_SCREEN_BUFFER_INFO {
    short size_x, size_y;
    short cursor_x, cursor_y;
    WORD wAttributes;
    short window_left, window_top, window_right, window_bottom;
    short max_x, max_y;
};

extern "C" {
ZIVA32_IMPORT HANDLE ZIVA32_WINAPI GetProcessHeap(void);
ZIVA32_IMPORT void* ZIVA32_WINAPI HeapAlloc(HANDLE heap, DWORD flags, rt_size bytes);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI HeapFree(HANDLE heap, DWORD flags, void* block);
ZIVA32_IMPORT HANDLE ZIVA32_WINAPI GetStdHandle(DWORD which);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI WriteFile(HANDLE file, const void* data, DWORD length, DWORD* written,
                                           void* overlapped);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI ReadFile(HANDLE file, void* data, DWORD length, DWORD* read, void* overlapped);
ZIVA32_IMPORT char* ZIVA32_WINAPI GetCommandLineA(void);
ZIVA32_IMPORT DWORD ZIVA32_WINAPI GetTickCount(void);
ZIVA32_IMPORT void ZIVA32_WINAPI GetLocalTime(SYSTEMTIME* time);
ZIVA32_IMPORT DWORD ZIVA32_WINAPI GetEnvironmentVariableA(const char* name, char* buffer, DWORD size);
ZIVA32_IMPORT void ZIVA32_WINAPI ExitProcess(unsigned int code);
ZIVA32_IMPORT void ZIVA32_WINAPI RtlUnwind(void* target_frame, void* target_ip, EXCEPTION_RECORD* record,
                                           void* return_value);
// Files and the file system
ZIVA32_IMPORT HANDLE ZIVA32_WINAPI CreateFileA(const char* path, DWORD access, DWORD share, void* security,
                                               DWORD disposition, DWORD flags, HANDLE template_file);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI CloseHandle(HANDLE handle);
ZIVA32_IMPORT DWORD ZIVA32_WINAPI SetFilePointer(HANDLE file, int distance, int* distance_high, DWORD method);
ZIVA32_IMPORT DWORD ZIVA32_WINAPI GetFileSize(HANDLE file, DWORD* size_high);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI LockFile(HANDLE file, DWORD offset_low, DWORD offset_high, DWORD length_low,
                                          DWORD length_high);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI UnlockFile(HANDLE file, DWORD offset_low, DWORD offset_high, DWORD length_low,
                                            DWORD length_high);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI DeleteFileA(const char* path);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI MoveFileA(const char* from, const char* to);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI CopyFileA(const char* from, const char* to, BOOL fail_if_exists);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI CreateDirectoryA(const char* path, void* security);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetCurrentDirectoryA(const char* path);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI RemoveDirectoryA(const char* path);
ZIVA32_IMPORT DWORD ZIVA32_WINAPI GetCurrentDirectoryA(DWORD size, char* buffer);
ZIVA32_IMPORT HANDLE ZIVA32_WINAPI FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI FindClose(HANDLE search);
ZIVA32_IMPORT DWORD ZIVA32_WINAPI GetFileAttributesA(const char* path);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetFileAttributesA(const char* path, DWORD attributes);
// Console (a COORD travels by value as one word: X in the low half, Y in the high half)
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetConsoleTextAttribute(HANDLE console, WORD attributes);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetConsoleCursorPosition(HANDLE console, DWORD position);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetConsoleScreenBufferSize(HANDLE console, DWORD size);
}
