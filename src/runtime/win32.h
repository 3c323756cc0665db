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
}
