// Declarations shared by the runtime's parts: fixed-width types, the internal rt_ helpers and
// the state that more than one part touches. The runtime is freestanding: no C or C++ library
// header may be included here, so the same sources also build for the host test harness.
#pragma once

typedef signed char rt_i8;
typedef unsigned char rt_u8;
typedef unsigned short rt_u16;
typedef int rt_i32;
typedef unsigned int rt_u32;
typedef long long rt_i64;
typedef unsigned long long rt_u64;
typedef __SIZE_TYPE__ rt_size;
typedef __UINTPTR_TYPE__ rt_uptr;

#define RT_INT32_MIN (-2147483647 - 1)
#define RT_INT32_MAX 2147483647

// Entry points called by generated code: plain C names, cdecl.
#define ZIVA32_ENTRY extern "C"

// Threads (thread_state.cpp). What threads started with THREAD CREATE share with the main thread:
// - the heap is the process heap, which Windows serialises; the live-byte figures are updated
//   with atomic operations;
// - guarded by a lock: the console (each runtime call writes its text whole and moves the column
//   with it), the file table (OPEN, CLOSE, FREEFILE and the cleanup take their slots under it;
//   using one open file number from two threads at once is up to the program, as with any shared
//   variable), the DATA store's read position, the random generator;
// - per thread: ERR, ERL, the pending error and the chain of TRY registrations (the system's
//   own per-thread chain), so that an error is caught by a handler of the thread that raised it;
// - sockets are plain values the program holds (no table), each RECV makes its own string.
// The GUI state (dialogs, graphic windows) belongs to the thread that made it.
typedef int rt_lock_word;
void rt_lock(rt_lock_word* lock);
void rt_unlock(rt_lock_word* lock);

// A thread's own error state. The record of a thread the runtime started lives in the frame of
// its start routine; rt_thread_state_enter makes it the calling thread's (0 when that failed:
// the thread then shares the main thread's record).
struct rt_thread_state {
    int err;
    int erl;
    int ex_pending;
    int ex_code;
};
int rt_thread_state_enter(rt_thread_state* state);
int* rt_err_slot(void);
int* rt_erl_slot(void);
int* rt_ex_pending_slot(void);
int* rt_ex_code_slot(void);

// Ends the process after the runtime's cleanup; the program's exit code is code.
ZIVA32_ENTRY void __ziva32_exit(int code);

// A TRY's registration (errors.cpp), in the frame of the procedure that holds the TRY. The first
// two words are the system's exception registration; the rest is what the catch needs.
struct rt_try_record {
    rt_try_record* next;
    void* handler;
    rt_uptr catch_address;
    rt_uptr finally_address;
    rt_uptr saved_ebp;
    rt_uptr saved_esp;
    rt_uptr saved_ebx;
    rt_uptr saved_esi;
    rt_uptr saved_edi;
};
#define RT_SEH_CHAIN_END ((rt_try_record*)(rt_uptr)-1)
rt_try_record* rt_seh_top(void);
void rt_seh_set_top(rt_try_record* record);
rt_try_record* rt_innermost_try(void);
int rt_error_from_exception(rt_u32 code);
ZIVA32_ENTRY int __ziva32_try_enter(rt_try_record* record, int catch_address, int finally_address);
ZIVA32_ENTRY void __ziva32_try_exit(rt_try_record* record);

// Memory (memory.cpp). All runtime memory comes from the process heap.
// Strings are owned: every string a runtime function returns is a new heap block that its caller
// owns, and arguments are only read. A compiled program's string variables, elements, parameters
// and results each own their value (a heap block or null, never a literal): the compiled code
// frees it when it is replaced or goes out of scope, and frees temporaries once they are used.
void* rt_memcpy(void* dst, const void* src, rt_size n);
void* rt_memset(void* dst, int value, rt_size n);
void* rt_malloc(rt_size n);
void* rt_zalloc(rt_size n);
void rt_free(void* p);

// NUL-terminated byte strings (text.cpp).
rt_size rt_strlen(const char* s);
int rt_strcmp(const char* a, const char* b);
const char* rt_strstr(const char* hay, const char* needle);
int rt_isdigit(int c);
int rt_isspace(int c);
int rt_toupper(int c);
int rt_tolower(int c);
int rt_atoi(const char* s);
char* rt_str_new(rt_size length);
char* rt_str_from(const char* s, rt_size length);
char* rt_str_dup(const char* s);

// Longest decimal text of a 32-bit value ("-2147483648") plus its NUL.
#define RT_DECIMAL_BUFFER 12
// Writes the decimal text of n into buffer (RT_DECIMAL_BUFFER bytes); returns its length.
rt_size rt_format_decimal(rt_i32 n, char* buffer);

// Exact 64-bit division built from shifts and subtractions (divide64.cpp), so that it never
// calls a helper itself and stays exact where a floating division would round.
rt_u64 rt_udivmod64(rt_u64 a, rt_u64 b, rt_u64* remainder);
// |v| as unsigned, so that the most negative value needs no special case.
rt_u64 rt_magnitude64(rt_i64 v);
rt_i64 rt_sdiv64(rt_i64 a, rt_i64 b);
rt_i64 rt_smod64(rt_i64 a, rt_i64 b);

// Console (console_output.cpp, console_input.cpp). Every console write goes through
// rt_console_write, which keeps the column that print zones are measured from; every read of
// standard input goes through rt_stdin_read_byte, whose pushed-back byte must not be skipped.
void rt_console_write(const char* data, rt_size length);
rt_u32 rt_console_column(void);
rt_u32 rt_console_line(void);
ZIVA32_ENTRY void __ziva32_print_i32(int n);
void rt_console_reset_column(void);
int rt_stdin_read_byte(rt_u8* out);
void rt_stdin_unread_byte(rt_u8 byte);
// One line without its end (LF, CR LF or a lone CR); keeps at most capacity bytes and drops
// the rest of a longer line. Returns the bytes kept.
rt_size rt_stdin_read_line(char* buffer, rt_size capacity);

// Text of any length built a byte at a time (text_reader.cpp).
struct rt_text {
    char* data;
    rt_size length;
    rt_size capacity;
};
void rt_text_release(rt_text* text);
int rt_text_push(rt_text* text, char c);  // 0 when memory runs out
char* rt_text_take_string(rt_text* text);  // a new string of the text; the text is released

// A source of bytes for line and field reading. read_byte gives one of the results below;
// unread_byte gives back the byte just read (there is only ever one to give back).
enum { RT_READ_BYTE = 1, RT_READ_END = 0, RT_READ_FAILED = -1, RT_READ_NO_MEMORY = -2 };
struct rt_reader {
    int (*read_byte)(rt_reader* reader, rt_u8* out);
    void (*unread_byte)(rt_reader* reader);
};
// One line without its end into out. RT_READ_END only when the source was already at its end.
int rt_read_line(rt_reader* reader, rt_text* out);
// One INPUT field: blanks skipped, then a quoted text or everything up to ',' or the line end
// (trailing blanks dropped); the separator is consumed. RT_READ_END only at the end already.
int rt_read_field(rt_reader* reader, rt_text* out);

// Run-time error numbers of file and device operations.
enum {
    RT_ERR_BAD_FILE_NUMBER = 52,
    RT_ERR_FILE_NOT_FOUND = 53,
    RT_ERR_BAD_FILE_MODE = 54,
    RT_ERR_DEVICE_IO = 57,
    RT_ERR_FILE_EXISTS = 58,
    RT_ERR_BAD_RECORD_LENGTH = 59,
    RT_ERR_DISK_FULL = 61,
    RT_ERR_INPUT_PAST_END = 62,
    RT_ERR_BAD_RECORD_NUMBER = 63,
    RT_ERR_BAD_FILE_NAME = 64,
    RT_ERR_PERMISSION_DENIED = 70,
    RT_ERR_PATH_ACCESS = 75,
    RT_ERR_PATH_NOT_FOUND = 76,
};
ZIVA32_ENTRY int __ziva32_error(int n);

// Closes every open file (files.cpp); part of the runtime's cleanup.
void rt_files_close_all(void);
// Finishes the search DIR$ keeps open (file_system.cpp).
void rt_dir_close(void);
