// What threads share and what each has for itself. A lock guards the pieces every thread may
// change (the console column, the file table, the DATA pointer); a per-thread record holds the
// error state (ERR, ERL and the pending error), so that an error in one thread never shows up in
// another's ERR or reaches another's handler.
//
// Threads the runtime starts (THREAD CREATE) keep their record in the frame of the runtime's
// start routine and find it through a thread-local slot; every other thread (the program's main
// thread, threads Windows starts for callbacks) uses the main record, whose ERR and ERL are the
// exported variables __ziva32_err and __ziva32_erl.
#include "runtime.h"
#include "win32.h"

extern "C" {
int __ziva32_err;
int __ziva32_erl;
}

// ---- locks ---------------------------------------------------------------------------------

// A lock is one word: 0 free, 1 held. Critical sections are a few instructions long (no call
// that can block or raise an error runs inside one), so a waiting thread only yields its turn.
void rt_lock(rt_lock_word* lock) {
    while (__atomic_exchange_n(lock, 1, __ATOMIC_ACQUIRE) != 0)
        Sleep(0);
}

void rt_unlock(rt_lock_word* lock) { __atomic_store_n(lock, 0, __ATOMIC_RELEASE); }

// ---- per-thread records ----------------------------------------------------------------------

static int ziva32_main_ex_pending;
static int ziva32_main_ex_code;
// The thread-local slot's index + 1 (0: not allocated yet, so no thread has a record of its own).
static rt_u32 ziva32_tls_slot;

// The slot, allocated by the first thread that starts another; 0 when Windows has none left.
static rt_u32 rt_thread_slot(void) {
    rt_u32 slot = __atomic_load_n(&ziva32_tls_slot, __ATOMIC_ACQUIRE);
    if (slot != 0)
        return slot;
    DWORD index = TlsAlloc();
    if (index == 0xFFFFFFFFu)
        return 0;
    rt_u32 expected = 0;
    if (!__atomic_compare_exchange_n(&ziva32_tls_slot, &expected, index + 1, false, __ATOMIC_ACQ_REL,
                                     __ATOMIC_ACQUIRE)) {
        TlsFree(index);  // another thread was first
        return expected;
    }
    return index + 1;
}

int rt_thread_state_enter(rt_thread_state* state) {
    rt_memset(state, 0, sizeof *state);
    rt_u32 slot = rt_thread_slot();
    return slot != 0 && TlsSetValue(slot - 1, state);
}

static rt_thread_state* rt_thread_own_state(void) {
    rt_u32 slot = __atomic_load_n(&ziva32_tls_slot, __ATOMIC_ACQUIRE);
    return slot ? (rt_thread_state*)TlsGetValue(slot - 1) : 0;
}

int* rt_err_slot(void) {
    rt_thread_state* own = rt_thread_own_state();
    return own ? &own->err : &__ziva32_err;
}

int* rt_erl_slot(void) {
    rt_thread_state* own = rt_thread_own_state();
    return own ? &own->erl : &__ziva32_erl;
}

int* rt_ex_pending_slot(void) {
    rt_thread_state* own = rt_thread_own_state();
    return own ? &own->ex_pending : &ziva32_main_ex_pending;
}

int* rt_ex_code_slot(void) {
    rt_thread_state* own = rt_thread_own_state();
    return own ? &own->ex_code : &ziva32_main_ex_code;
}

// ERR and ERL as generated code reads and sets them: the calling thread's own.
ZIVA32_ENTRY int __ziva32_err_get(void) { return *rt_err_slot(); }
ZIVA32_ENTRY int __ziva32_erl_get(void) { return *rt_erl_slot(); }
ZIVA32_ENTRY void __ziva32_erl_set(int line) { *rt_erl_slot() = line; }
