// SHELL, ENVIRON name=value and GLOBALMEM.
#include "runtime.h"
#include "win32.h"

// The longest command line Windows accepts, without its NUL.
#define RT_COMMAND_LINE_MAX 32767

// Runs the command line (the program and its arguments, of any length Windows accepts) without
// a console window of its own, waits until it ends and returns its exit code; 0 for an empty
// command, -1 when it cannot be started.
ZIVA32_ENTRY int __ziva32_shell(const char* command) {
    if (!command || !*command)
        return 0;
    rt_size length = rt_strlen(command);
    if (length > RT_COMMAND_LINE_MAX)
        return -1;
    char* line = rt_str_from(command, length);  // CreateProcessA may write into its command line
    if (!line)
        return -1;
    STARTUPINFOA startup;
    rt_memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    rt_memset(&process, 0, sizeof process);
    BOOL started = CreateProcessA(0, line, 0, 0, 0, CREATE_NO_WINDOW, 0, 0, &startup, &process);
    rt_free(line);
    if (!started)
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process.hProcess, &code))
        code = (DWORD)-1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)code;
}

// ENVIRON "name=value" sets the variable for this process and the programs it starts;
// "name=" removes it. 0, or -1 for a text without '=' or a name Windows refuses.
ZIVA32_ENTRY int __ziva32_environ_set(const char* assignment) {
    if (!assignment)
        return -1;
    rt_size length = rt_strlen(assignment);
    rt_size equals = 0;
    while (equals < length && assignment[equals] != '=')
        ++equals;
    if (equals == 0 || equals == length)
        return -1;
    char* name = rt_str_from(assignment, equals);
    if (!name)
        return -1;
    const char* value = assignment + equals + 1;
    BOOL ok = SetEnvironmentVariableA(name, *value ? value : 0);
    rt_free(name);
    return ok ? 0 : -1;
}

// GLOBALMEM ALLOC, FREE, LOCK and UNLOCK: the Win32 global-memory calls as they are.
ZIVA32_ENTRY int __ziva32_globalmem_alloc(int flags, int size) {
    return size < 0 ? 0 : (int)(rt_uptr)GlobalAlloc((DWORD)flags, (rt_size)size);
}

ZIVA32_ENTRY int __ziva32_globalmem_free(int handle) {
    return handle && GlobalFree((HANDLE)(rt_uptr)(rt_u32)handle) == 0 ? 1 : 0;
}

ZIVA32_ENTRY int __ziva32_globalmem_lock(int handle) {
    return handle ? (int)(rt_uptr)GlobalLock((HANDLE)(rt_uptr)(rt_u32)handle) : 0;
}

ZIVA32_ENTRY int __ziva32_globalmem_unlock(int handle) {
    return handle ? GlobalUnlock((HANDLE)(rt_uptr)(rt_u32)handle) : 0;
}
