// The end of a program: the runtime gives back what it holds, then the process ends with the
// program's exit code (so that threads it started cannot keep it alive).
#include "runtime.h"
#include "win32.h"

// Releases what the runtime holds: open files and the DIR$ search (the console needs no
// flushing); GDI objects and sockets join here as those parts arrive.
ZIVA32_ENTRY int __ziva32_cleanup(void) {
    rt_files_close_all();
    rt_dir_close();
    return 0;
}

ZIVA32_ENTRY void __ziva32_exit(int code) {
    __ziva32_cleanup();
    ExitProcess((unsigned)code);
}
