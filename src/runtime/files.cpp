// The table of open files behind BASIC file numbers 1 to 255, and every operation on an open
// file: OPEN, CLOSE, positions, GET and PUT, locking, PRINT #, WRITE #, LINE INPUT # and INPUT #.
// Files are plain Win32 handles without a buffering layer. Every failure (a bad or closed file
// number, a file that cannot be opened, a read past the end, a write that wrote less) is a
// run-time error, so that programs can catch it and nothing fails silently.
#include "runtime.h"
#include "win32.h"

#define RT_FILE_SLOTS 256

// OPEN modes as lowering passes them.
enum {
    RT_OPEN_DEFAULT = 0,
    RT_OPEN_INPUT = 1,
    RT_OPEN_OUTPUT = 2,
    RT_OPEN_APPEND = 3,
    RT_OPEN_BINARY = 4,
    RT_OPEN_RANDOM = 5,
};

struct rt_open_file {
    HANDLE handle;  // null: the slot is free
    rt_u32 mode;
    rt_u32 column;         // of PRINT # output, for print zones
    rt_u32 record_length;  // RANDOM files: bytes per record; 0: the size of each transfer
};

static rt_open_file ziva32_files[RT_FILE_SLOTS];
// Taken while a slot is filled or emptied; errors are raised only after it is released.
static rt_lock_word ziva32_files_lock;

static int rt_file_number_valid(int n) { return n >= 1 && n < RT_FILE_SLOTS; }

// The open file numbered n, or null after raising the bad-file-number error.
static rt_open_file* rt_file_at(int n) {
    if (!rt_file_number_valid(n) || !ziva32_files[n].handle) {
        __ziva32_error(RT_ERR_BAD_FILE_NUMBER);
        return 0;
    }
    return &ziva32_files[n];
}

static rt_u32 rt_file_position(rt_open_file* file) {
    return SetFilePointer(file->handle, 0, 0, FILE_CURRENT);
}

static int rt_file_set_position(rt_open_file* file, rt_u32 position) {
    return SetFilePointer(file->handle, (int)position, 0, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

// The error of a read or write that the handle refused: the wrong direction for its mode, else
// a device error.
static int rt_file_refused(rt_open_file* file, int writing) {
    if (writing ? file->mode == RT_OPEN_INPUT : file->mode == RT_OPEN_OUTPUT)
        return __ziva32_error(RT_ERR_BAD_FILE_MODE);
    return __ziva32_error(RT_ERR_DEVICE_IO);
}

// Writes all length bytes; a write that wrote less is an error. Returns 1 on success.
static int rt_file_write(rt_open_file* file, const char* data, rt_size length) {
    for (rt_size i = 0; i < length; ++i) {
        char c = data[i];
        file->column = (c == '\r' || c == '\n') ? 0 : file->column + 1;
    }
    while (length) {
        DWORD written = 0;
        if (!WriteFile(file->handle, data, (DWORD)length, &written, 0)) {
            rt_file_refused(file, 1);
            return 0;
        }
        if (written == 0) {
            __ziva32_error(RT_ERR_DISK_FULL);
            return 0;
        }
        data += written;
        length -= written;
    }
    return 1;
}

// Reads exactly length bytes; fewer is a read past the end. Returns 1 on success.
static int rt_file_read_exact(rt_open_file* file, void* data, rt_size length) {
    DWORD read = 0;
    if (length && !ReadFile(file->handle, data, (DWORD)length, &read, 0)) {
        rt_file_refused(file, 0);
        return 0;
    }
    if (read != length) {
        __ziva32_error(RT_ERR_INPUT_PAST_END);
        return 0;
    }
    return 1;
}

// ---- OPEN and CLOSE ----------------------------------------------------------------------

static void rt_file_close_slot(rt_open_file* file) {
    CloseHandle(file->handle);
    file->handle = 0;
    file->mode = 0;
    file->column = 0;
    file->record_length = 0;
}

// Why a file could not be opened: it does not exist, or it may not be opened so.
static int rt_open_failure(const char* path, int mode) {
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return mode == RT_OPEN_INPUT ? RT_ERR_FILE_NOT_FOUND : RT_ERR_PATH_NOT_FOUND;
    return RT_ERR_PERMISSION_DENIED;
}

static HANDLE rt_open_handle(const char* path, int mode) {
    switch (mode) {
    case RT_OPEN_INPUT:
        return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    case RT_OPEN_OUTPUT:
        return CreateFileA(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    default:
        return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    }
}

// OPEN path FOR mode AS #n: INPUT reads an existing file, OUTPUT creates or empties it, APPEND
// writes at its end, BINARY, RANDOM and no mode read and write from its start. A number that is
// open already is closed first. Returns 1, or 0 after raising the error.
ZIVA32_ENTRY int __ziva32_file_open(const char* path, int n, int mode, int record_length) {
    if (!rt_file_number_valid(n))
        return __ziva32_error(RT_ERR_BAD_FILE_NUMBER), 0;
    if (!path || !*path)
        return __ziva32_error(RT_ERR_BAD_FILE_NAME), 0;
    if (mode < RT_OPEN_DEFAULT || mode > RT_OPEN_RANDOM)
        return __ziva32_error(RT_ERR_BAD_FILE_MODE), 0;
    if (record_length < 0)
        return __ziva32_error(RT_ERR_BAD_RECORD_LENGTH), 0;
    rt_open_file* file = &ziva32_files[n];
    rt_lock(&ziva32_files_lock);
    if (file->handle)
        rt_file_close_slot(file);
    rt_unlock(&ziva32_files_lock);
    HANDLE handle = rt_open_handle(path, mode);
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return __ziva32_error(rt_open_failure(path, mode)), 0;
    if (mode == RT_OPEN_APPEND && SetFilePointer(handle, 0, 0, FILE_END) == INVALID_SET_FILE_POINTER) {
        CloseHandle(handle);
        return __ziva32_error(RT_ERR_DEVICE_IO), 0;
    }
    rt_lock(&ziva32_files_lock);
    if (file->handle)
        rt_file_close_slot(file);  // another thread opened the number meanwhile: the last OPEN wins
    file->handle = handle;
    file->mode = (rt_u32)mode;
    file->column = 0;
    file->record_length = (rt_u32)record_length;
    rt_unlock(&ziva32_files_lock);
    return 1;
}

ZIVA32_ENTRY int __ziva32_file_close(int n) {
    if (!rt_file_number_valid(n))
        return __ziva32_error(RT_ERR_BAD_FILE_NUMBER), 0;
    rt_lock(&ziva32_files_lock);
    int was_open = ziva32_files[n].handle != 0;
    if (was_open)
        rt_file_close_slot(&ziva32_files[n]);
    rt_unlock(&ziva32_files_lock);
    return was_open;
}

void rt_files_close_all(void) {
    rt_lock(&ziva32_files_lock);
    for (int n = 1; n < RT_FILE_SLOTS; ++n)
        if (ziva32_files[n].handle)
            rt_file_close_slot(&ziva32_files[n]);
    rt_unlock(&ziva32_files_lock);
}

ZIVA32_ENTRY void __ziva32_file_close_all(void) { rt_files_close_all(); }

ZIVA32_ENTRY int __ziva32_freefile(void) {
    rt_lock(&ziva32_files_lock);
    int n = 1;
    while (n < RT_FILE_SLOTS && ziva32_files[n].handle)
        ++n;
    rt_unlock(&ziva32_files_lock);
    return n < RT_FILE_SLOTS ? n : 0;
}

// ---- positions ---------------------------------------------------------------------------

ZIVA32_ENTRY int __ziva32_lof(int n) {
    rt_open_file* file = rt_file_at(n);
    return file ? (int)GetFileSize(file->handle, 0) : 0;
}

// The 0-based byte position.
ZIVA32_ENTRY int __ziva32_loc(int n) {
    rt_open_file* file = rt_file_at(n);
    return file ? (int)rt_file_position(file) : 0;
}

ZIVA32_ENTRY int __ziva32_seek_func(int n) { return __ziva32_loc(n); }

// -1 (true) at or past the end, else 0.
ZIVA32_ENTRY int __ziva32_eof(int n) {
    rt_open_file* file = rt_file_at(n);
    if (!file)
        return -1;
    return rt_file_position(file) >= GetFileSize(file->handle, 0) ? -1 : 0;
}

// SEEK #n, position: 0-based; a negative position counts as 0.
ZIVA32_ENTRY void __ziva32_seek(int n, int position) {
    rt_open_file* file = rt_file_at(n);
    if (file && !rt_file_set_position(file, position < 0 ? 0u : (rt_u32)position))
        __ziva32_error(RT_ERR_DEVICE_IO);
}

ZIVA32_ENTRY int __ziva32_file_lock(int n) {
    rt_open_file* file = rt_file_at(n);
    if (!file)
        return -1;
    if (!LockFile(file->handle, 0, 0, 0xFFFFFFFFu, 0))
        return __ziva32_error(RT_ERR_PERMISSION_DENIED), -1;
    return 0;
}

ZIVA32_ENTRY int __ziva32_file_unlock(int n) {
    rt_open_file* file = rt_file_at(n);
    if (!file)
        return -1;
    if (!UnlockFile(file->handle, 0, 0, 0xFFFFFFFFu, 0))
        return __ziva32_error(RT_ERR_PERMISSION_DENIED), -1;
    return 0;
}

// ---- GET and PUT -------------------------------------------------------------------------

// Moves to where a GET or PUT with a position starts: in a RANDOM file the position is a record
// number from 1 (records of the length OPEN gave, else as long as the variable), elsewhere a
// 0-based byte position as SEEK takes. A variable longer than the record does not fit. Returns 1
// when the transfer may go on.
static int rt_file_record_start(rt_open_file* file, int has_position, int position, rt_size size) {
    rt_size record = file->record_length ? file->record_length : size;
    if (file->mode == RT_OPEN_RANDOM && size > record) {
        __ziva32_error(RT_ERR_BAD_RECORD_LENGTH);
        return 0;
    }
    if (!has_position)
        return 1;
    rt_i64 offset = file->mode == RT_OPEN_RANDOM ? ((rt_i64)position - 1) * (rt_i64)record : (rt_i64)position;
    if (offset < 0 || offset > 0x7FFFFFFF) {
        __ziva32_error(RT_ERR_BAD_RECORD_NUMBER);
        return 0;
    }
    if (!rt_file_set_position(file, (rt_u32)offset)) {
        __ziva32_error(RT_ERR_DEVICE_IO);
        return 0;
    }
    return 1;
}

// GET #n, [position,] variable: the variable's size bytes into it.
ZIVA32_ENTRY int __ziva32_file_get(int n, int has_position, int position, void* target, int size) {
    rt_open_file* file = rt_file_at(n);
    if (!file || !target || size < 0 || !rt_file_record_start(file, has_position, position, (rt_size)size))
        return 0;
    return rt_file_read_exact(file, target, (rt_size)size);
}

ZIVA32_ENTRY int __ziva32_file_put(int n, int has_position, int position, const void* source, int size) {
    rt_open_file* file = rt_file_at(n);
    if (!file || !source || size < 0 || !rt_file_record_start(file, has_position, position, (rt_size)size))
        return 0;
    return rt_file_write(file, (const char*)source, (rt_size)size);
}

// GET of a string variable: as many bytes as the string holds now, as a new string.
ZIVA32_ENTRY char* __ziva32_file_get_str(int n, int has_position, int position, char** target) {
    rt_open_file* file = rt_file_at(n);
    if (!file || !target)
        return 0;
    rt_size length = rt_strlen(*target);
    if (!rt_file_record_start(file, has_position, position, length))
        return 0;
    char* text = rt_str_new(length);
    if (!text)
        return 0;
    if (!rt_file_read_exact(file, text, length)) {
        rt_free(text);
        return 0;
    }
    rt_free(*target);  // the variable owns its old value
    *target = text;
    return text;
}

ZIVA32_ENTRY int __ziva32_file_put_str(int n, int has_position, int position, const char* s) {
    rt_open_file* file = rt_file_at(n);
    rt_size length = rt_strlen(s);
    if (!file || !rt_file_record_start(file, has_position, position, length))
        return 0;
    return rt_file_write(file, s, length);
}

// ---- PRINT # and WRITE # -----------------------------------------------------------------

ZIVA32_ENTRY void __ziva32_file_print_str(int n, const char* s) {
    if (rt_open_file* file = rt_file_at(n))
        rt_file_write(file, s, rt_strlen(s));
}

ZIVA32_ENTRY void __ziva32_file_print_i32(int n, int value) {
    char text[RT_DECIMAL_BUFFER];
    rt_size length = rt_format_decimal(value, text);
    if (rt_open_file* file = rt_file_at(n))
        rt_file_write(file, text, length);
}

ZIVA32_ENTRY void __ziva32_file_print_crlf(int n) { __ziva32_file_print_str(n, "\r\n"); }

// The next 14-column print zone of the file's current line.
ZIVA32_ENTRY void __ziva32_file_print_zone(int n) {
    static const char blanks[15] = "              ";
    if (rt_open_file* file = rt_file_at(n))
        rt_file_write(file, blanks, 14 - file->column % 14);
}

// WRITE # of one number: its decimal text. Returns 1 when written.
ZIVA32_ENTRY int __ziva32_file_write(int n, int value) {
    char text[RT_DECIMAL_BUFFER];
    rt_size length = rt_format_decimal(value, text);
    rt_open_file* file = rt_file_at(n);
    return file ? rt_file_write(file, text, length) : 0;
}

// WRITE # of one string, between double quotes.
ZIVA32_ENTRY int __ziva32_file_write_str(int n, const char* s) {
    rt_open_file* file = rt_file_at(n);
    return file && rt_file_write(file, "\"", 1) && rt_file_write(file, s, rt_strlen(s)) && rt_file_write(file, "\"", 1);
}

// ---- LINE INPUT # and INPUT # ------------------------------------------------------------

struct rt_file_reader {
    rt_reader base;
    rt_open_file* file;
};

static int rt_file_read_byte(rt_reader* reader, rt_u8* out) {
    rt_open_file* file = ((rt_file_reader*)reader)->file;
    DWORD read = 0;
    if (!ReadFile(file->handle, out, 1, &read, 0))
        return RT_READ_FAILED;
    return read == 1 ? RT_READ_BYTE : RT_READ_END;
}

static void rt_file_unread_byte(rt_reader* reader) {
    SetFilePointer(((rt_file_reader*)reader)->file->handle, -1, 0, FILE_CURRENT);
}

// Reads a line or a field of file n as a new string; null after raising the error.
static char* rt_file_read_text(int n, int (*read)(rt_reader*, rt_text*)) {
    rt_open_file* file = rt_file_at(n);
    if (!file)
        return 0;
    rt_file_reader reader = {{rt_file_read_byte, rt_file_unread_byte}, file};
    rt_text text = {0, 0, 0};
    int result = read(&reader.base, &text);
    if (result == RT_READ_BYTE)
        return rt_text_take_string(&text);
    rt_text_release(&text);
    if (result == RT_READ_END)
        __ziva32_error(RT_ERR_INPUT_PAST_END);
    else if (result == RT_READ_FAILED)
        rt_file_refused(file, 0);
    return 0;
}

// Stores a new string into the string variable at target, which owns its old value.
static char* rt_store_string(char** target, char* text) {
    if (text && target) {
        rt_free(*target);
        *target = text;
    }
    return text;
}

// LINE INPUT #n, variable: the next line, stored into the string variable at target (which
// keeps its value when nothing could be read).
ZIVA32_ENTRY char* __ziva32_line_input_file(int n, char** target) {
    return rt_store_string(target, rt_file_read_text(n, rt_read_line));
}

// INPUT #n into a string variable: the next field.
ZIVA32_ENTRY char* __ziva32_file_input_str(int n, char** target) {
    return rt_store_string(target, rt_file_read_text(n, rt_read_field));
}

// INPUT #n into a number variable: the next field's value.
ZIVA32_ENTRY int __ziva32_file_input_i32(int n, int* target) {
    char* field = rt_file_read_text(n, rt_read_field);
    if (!field)
        return 0;
    int value = rt_atoi(field);
    rt_free(field);
    if (target)
        *target = value;
    return value;
}
