// The error variables that generated code reads and writes directly (ERR, ERL, the ON ERROR
// handler and the RESUME target), and the state of the last raised error.
#include "runtime.h"

extern "C" {
int __ziva32_err;
int __ziva32_erl;
int __ziva32_err_handler;
int __ziva32_resume_label;
}

static int ziva32_ex_pending;
static int ziva32_ex_code;

// ERROR n, and every run-time error the runtime or generated code raises. Without a handler the
// program cannot go on soundly: it ends with the error's number as its exit code.
ZIVA32_ENTRY int __ziva32_error(int n) {
    __ziva32_err = n;
    if (!__ziva32_err_handler)
        __ziva32_exit(n);
    return n;
}

ZIVA32_ENTRY void __ziva32_errclear(void) {
    __ziva32_err = 0;
    __ziva32_erl = 0;
}

ZIVA32_ENTRY int __ziva32_on_error(int address) {
    __ziva32_err_handler = address;
    return address;
}

ZIVA32_ENTRY int __ziva32_err_code(void) { return ziva32_ex_code; }

ZIVA32_ENTRY int __ziva32_is_ex_pending(void) { return ziva32_ex_pending; }
