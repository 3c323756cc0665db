// Errors: the variables that generated code reads and writes directly (ERR, ERL, the ON ERROR
// handler and the RESUME target), TRY registrations and the way an error reaches its handler.
//
// A TRY registers a record that lives in the frame of the procedure holding the TRY: the
// system accepts only registrations on the thread's own stack, and each thread's chain of
// registrations is its own, so an error never reaches a handler of another thread. The record
// saves the frame and stack pointers (and the registers a caller expects to survive) of the
// procedure, so that the catch runs in that procedure's frame. A hardware fault reaches the
// record through the system's dispatch; ERROR, THROW and the runtime's own errors look for the
// innermost record themselves. Both unwind the registrations above it, unlink the record and
// continue at the catch.
#include "runtime.h"
#include "win32.h"

extern "C" {
int __ziva32_err_handler;
int __ziva32_resume_label;
}

// The handler every TRY registers (below); the system calls it with the cdecl convention.
extern "C" int rt_except_handler(EXCEPTION_RECORD* exception, void* frame, void* context, void* dispatcher);

#ifdef ZIVA32_RUNTIME_HOST
// The host tests have no thread information block: the chain head is a plain variable, and
// continuing at a catch is reported to the test shim.
rt_try_record* rt_host_seh_chain = RT_SEH_CHAIN_END;
rt_try_record* rt_seh_top(void) { return rt_host_seh_chain; }
void rt_seh_set_top(rt_try_record* record) { rt_host_seh_chain = record; }
extern "C" void rt_host_continue_at_catch(rt_try_record* record);
static void rt_continue_at_catch(rt_try_record* record) { rt_host_continue_at_catch(record); }

ZIVA32_ENTRY int __ziva32_try_enter(rt_try_record* record, int catch_address, int finally_address) {
    rt_memset(record, 0, sizeof *record);
    record->catch_address = (rt_u32)catch_address;
    record->finally_address = (rt_u32)finally_address;
    record->handler = (void*)rt_except_handler;
    record->next = rt_seh_top();
    rt_seh_set_top(record);
    return 0;
}
#else
static_assert(sizeof(rt_try_record) == 36, "generated code reserves 36 bytes for a TRY registration");

// The head of the thread's registration chain is the first word of its information block.
rt_try_record* rt_seh_top(void) {
    rt_try_record* top;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(top));
    return top;
}

void rt_seh_set_top(rt_try_record* record) { __asm__ volatile("movl %0, %%fs:0" : : "r"(record) : "memory"); }

extern "C" __attribute__((noreturn)) void rt_continue_at_catch(rt_try_record* record);

// __ziva32_try_enter(record, catch, finally) saves what the catch needs as its caller has it:
// the stack pointer the caller has once it has removed the three arguments, its frame pointer
// and the registers it expects to survive calls; then it links the record at the chain's head.
// rt_continue_at_catch(record) puts them back and jumps to the catch.
__asm__(".text\n"
        ".globl ___ziva32_try_enter\n"
        "___ziva32_try_enter:\n"
        "    movl 4(%esp), %eax\n"
        "    movl 8(%esp), %ecx\n"
        "    movl %ecx, 8(%eax)\n"
        "    movl 12(%esp), %ecx\n"
        "    movl %ecx, 12(%eax)\n"
        "    movl %ebp, 16(%eax)\n"
        "    leal 16(%esp), %ecx\n"
        "    movl %ecx, 20(%eax)\n"
        "    movl %ebx, 24(%eax)\n"
        "    movl %esi, 28(%eax)\n"
        "    movl %edi, 32(%eax)\n"
        "    movl $_rt_except_handler, 4(%eax)\n"
        "    movl %fs:0, %ecx\n"
        "    movl %ecx, (%eax)\n"
        "    movl %eax, %fs:0\n"
        "    xorl %eax, %eax\n"
        "    ret\n"
        ".globl _rt_continue_at_catch\n"
        "_rt_continue_at_catch:\n"
        "    movl 4(%esp), %eax\n"
        "    movl 24(%eax), %ebx\n"
        "    movl 28(%eax), %esi\n"
        "    movl 32(%eax), %edi\n"
        "    movl 16(%eax), %ebp\n"
        "    movl 20(%eax), %esp\n"
        "    jmp *8(%eax)\n");
#endif

// Unlinks exactly this record, wherever it is in the chain: a TRY left by a jump may have
// registrations of its own procedure above it. A record that is not linked (its catch already
// runs) is left alone.
ZIVA32_ENTRY void __ziva32_try_exit(rt_try_record* record) {
    rt_try_record* top = rt_seh_top();
    if (top == record) {
        rt_seh_set_top(record->next);
        return;
    }
    for (rt_try_record* r = top; r != RT_SEH_CHAIN_END && r != 0; r = r->next)
        if (r->next == record) {
            r->next = record->next;
            return;
        }
}

// The innermost TRY of this thread, or null.
rt_try_record* rt_innermost_try(void) {
    for (rt_try_record* r = rt_seh_top(); r != RT_SEH_CHAIN_END && r != 0; r = r->next)
        if (r->handler == (void*)rt_except_handler)
            return r;
    return 0;
}

// Leaves everything registered above the record (their handlers see the unwinding), unlinks the
// record itself, so that an error in the catch goes to an outer handler, and continues at the
// catch in the frame of the TRY's procedure.
static void rt_catch_at(rt_try_record* record, EXCEPTION_RECORD* exception) {
    RtlUnwind(record, 0, exception, 0);
    rt_seh_set_top(record->next);
    rt_continue_at_catch(record);
}

// ERR and the pending error are the raising thread's own (thread_state.cpp).
static void rt_raise(int code) {
    *rt_err_slot() = code;
    *rt_ex_code_slot() = code;
    *rt_ex_pending_slot() = 1;
}

// ERR for a hardware fault: the error numbers BASIC programs test for a division by zero and an
// overflow; every other fault keeps the system's exception code.
int rt_error_from_exception(rt_u32 code) {
    switch (code) {
    case 0xC0000094u: return 11;  // integer division by zero
    case 0xC0000095u: return 6;   // integer overflow (the most negative value divided by -1)
    default: return (int)code;
    }
}

// The handler every TRY registers. Unwinding passes only pass through; warnings and notices
// (breakpoints, debug output) are left to whoever expects them; every error is caught.
extern "C" int rt_except_handler(EXCEPTION_RECORD* exception, void* frame, void* context, void* dispatcher) {
    (void)context;
    (void)dispatcher;
    if (exception == 0 || (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0)
        return EXCEPTION_CONTINUE_SEARCH;
    if ((exception->ExceptionCode & 0xC0000000u) != 0xC0000000u)
        return EXCEPTION_CONTINUE_SEARCH;
    rt_raise(rt_error_from_exception(exception->ExceptionCode));
    rt_catch_at((rt_try_record*)frame, exception);
    return EXCEPTION_CONTINUE_SEARCH;  // not reached: the catch runs instead
}

// ERROR n, THROW n and every run-time error the runtime or generated code raises: the innermost
// TRY of this thread catches it; with none, the program cannot go on soundly and ends with the
// error's number as its exit code.
ZIVA32_ENTRY int __ziva32_error(int n) {
    rt_raise(n);
    rt_try_record* record = rt_innermost_try();
    if (record == 0)
        __ziva32_exit(n);
    else
        rt_catch_at(record, 0);
    return n;  // reached only in host tests, whose exit returns
}

ZIVA32_ENTRY void __ziva32_errclear(void) {
    *rt_err_slot() = 0;
    *rt_erl_slot() = 0;
}

ZIVA32_ENTRY int __ziva32_on_error(int address) {
    __ziva32_err_handler = address;
    return address;
}

ZIVA32_ENTRY int __ziva32_err_code(void) { return *rt_ex_code_slot(); }

ZIVA32_ENTRY int __ziva32_is_ex_pending(void) { return *rt_ex_pending_slot(); }
