// The end of a program: the runtime gives back what it holds, then the process ends with the
// program's exit code (so that threads it started cannot keep it alive).
#include "runtime.h"
#include "win32.h"

// Releases what the runtime holds: open files, the DIR$ search and Winsock (the console needs
// no flushing); GDI objects join here as that part arrives. WSACleanup's result, or 0.
ZIVA32_ENTRY int __ziva32_cleanup(void) {
    rt_files_close_all();
    rt_dir_close();
    return rt_net_stop();
}

ZIVA32_ENTRY void __ziva32_exit(int code) {
    __ziva32_cleanup();
    ExitProcess((unsigned)code);
}
