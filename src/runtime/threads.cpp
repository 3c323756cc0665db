// THREAD CREATE, WAIT, STATUS, CLOSE, SUSPEND, RESUME and NOTIFY. A thread runs a procedure of
// the program with one 32-bit parameter; its exit code is the procedure's result. The runtime's
// own start routine stands between Windows and the procedure: it gives the thread its own error
// state (thread_state.cpp) and calls the procedure whatever its convention and parameter count,
// so a procedure that takes no parameter (or removes none) cannot unbalance the thread's stack.
#include "runtime.h"
#include "real.h"
#include "win32.h"

static int ziva32_thread_notify_handle;
static int ziva32_thread_notify_hwnd;
static int ziva32_thread_notify_msg;

struct rt_thread_start {
    rt_uptr procedure;
    int parameter;
};

#ifdef ZIVA32_RUNTIME_HOST
static int rt_call_procedure(rt_uptr procedure, int parameter) { return ((int (*)(int))procedure)(parameter); }
#else
// The stack pointer is kept in ESI across the call and put back after it: the procedure removes
// its argument (ret 4) or not (cdecl, or no parameter), and may use every register a procedure
// may change.
static int rt_call_procedure(rt_uptr procedure, int parameter) {
    int result;
    __asm__ volatile("movl %%esp, %%esi\n\t"
                     "pushl %%ecx\n\t"
                     "calll *%%eax\n\t"
                     "movl %%esi, %%esp\n\t"
                     : "=a"(result), "+c"(parameter)
                     : "0"(procedure)
                     : "edx", "ebx", "esi", "edi", "memory", "cc");
    return result;
}
#endif

static DWORD ZIVA32_WINAPI rt_thread_main(void* argument) {
    rt_thread_start start = *(rt_thread_start*)argument;
    rt_free(argument);
    rt_thread_state state;
    rt_thread_state_enter(&state);
    __ziva32_fpu_init();  // a new thread starts with the system's control word, not the program's
    return (DWORD)rt_call_procedure(start.procedure, start.parameter);
}

// Starts procedure(parameter) at once; the thread's handle, or 0 when it could not be started.
ZIVA32_ENTRY int __ziva32_thread_create(int procedure, int parameter) {
    if (!procedure)
        return 0;
    rt_thread_start* start = (rt_thread_start*)rt_malloc(sizeof(rt_thread_start));
    if (!start)
        return 0;
    start->procedure = (rt_uptr)(rt_u32)procedure;
    start->parameter = parameter;
    DWORD id = 0;
    HANDLE thread = CreateThread(0, 0, rt_thread_main, start, 0, &id);
    if (!thread) {
        rt_free(start);
        return 0;
    }
    return (int)(rt_uptr)thread;
}

static HANDLE rt_thread_handle(int handle) { return (HANDLE)(rt_uptr)(rt_u32)handle; }

// Waits until the thread has ended: 0, or -1 for a bad handle.
ZIVA32_ENTRY int __ziva32_thread_wait(int handle) {
    if (!handle)
        return -1;
    return WaitForSingleObject(rt_thread_handle(handle), INFINITE) == WAIT_OBJECT_0 ? 0 : -1;
}

// Waits at most milliseconds (a negative time: without limit): 0 when the thread has ended,
// 1 when it still runs, -1 for a bad handle.
ZIVA32_ENTRY int __ziva32_thread_wait_ms(int handle, int milliseconds) {
    if (!handle)
        return -1;
    DWORD result = WaitForSingleObject(rt_thread_handle(handle), milliseconds < 0 ? INFINITE : (DWORD)milliseconds);
    if (result == WAIT_OBJECT_0)
        return 0;
    return result == WAIT_TIMEOUT ? 1 : -1;
}

// The thread's exit code (its procedure's result) once it has ended, 259 while it runs, -1 for
// a bad handle.
ZIVA32_ENTRY int __ziva32_thread_status(int handle) {
    DWORD code = 0;
    if (!handle || !GetExitCodeThread(rt_thread_handle(handle), &code))
        return -1;
    return (int)code;
}

ZIVA32_ENTRY int __ziva32_thread_close(int handle) {
    if (!handle)
        return -1;
    return CloseHandle(rt_thread_handle(handle)) ? 0 : -1;
}

ZIVA32_ENTRY int __ziva32_thread_suspend(int handle) {
    if (!handle)
        return -1;
    return SuspendThread(rt_thread_handle(handle)) == 0xFFFFFFFFu ? -1 : 0;
}

ZIVA32_ENTRY int __ziva32_thread_resume(int handle) {
    if (!handle)
        return -1;
    return ResumeThread(rt_thread_handle(handle)) == 0xFFFFFFFFu ? -1 : 0;
}

// Records which window is told (with which message) about the thread; the values are kept for
// the program's window procedures.
ZIVA32_ENTRY int __ziva32_thread_notify(int handle, int window, int message) {
    ziva32_thread_notify_handle = handle;
    ziva32_thread_notify_hwnd = window;
    ziva32_thread_notify_msg = message;
    return 0;
}
