// Console output. Every write goes through rt_console_write, which keeps the current column so
// that PRINT's ',' can move to the next 14-column print zone.
#include "runtime.h"
#include "win32.h"

#define RT_PRINT_ZONE_WIDTH 14u
#define RT_TAB_WIDTH 8u

static rt_u32 ziva32_console_column;
static rt_u32 ziva32_console_line;  // line feeds written so far

static void rt_console_advance(const char* data, rt_size length) {
    for (rt_size i = 0; i < length; ++i) {
        char c = data[i];
        if (c == '\n')
            ++ziva32_console_line;
        if (c == '\r' || c == '\n')
            ziva32_console_column = 0;
        else if (c == '\t')
            ziva32_console_column = (ziva32_console_column / RT_TAB_WIDTH + 1u) * RT_TAB_WIDTH;
        else
            ++ziva32_console_column;
    }
}

static rt_lock_word ziva32_console_lock;

// Threads print at the same time: each text goes out whole, with the column moved along.
void rt_console_write(const char* data, rt_size length) {
    if (!data || !length)
        return;
    rt_lock(&ziva32_console_lock);
    rt_console_advance(data, length);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // WriteFile may write less than asked (pipes); keep going until all is out or it fails.
    while (out && out != INVALID_HANDLE_VALUE && length) {
        DWORD written = 0;
        if (!WriteFile(out, data, (DWORD)length, &written, 0) || written == 0)
            break;
        data += written;
        length -= written;
    }
    rt_unlock(&ziva32_console_lock);
}

rt_u32 rt_console_column(void) { return ziva32_console_column; }

rt_u32 rt_console_line(void) { return ziva32_console_line; }

// Reading a line means the user (or the input file) ended it: the cursor is at a line start.
void rt_console_reset_column(void) { ziva32_console_column = 0; }

ZIVA32_ENTRY void __ziva32_print_i32(int n) {
    char text[RT_DECIMAL_BUFFER];
    rt_console_write(text, rt_format_decimal(n, text));
}

ZIVA32_ENTRY void __ziva32_print_crlf(void) { rt_console_write("\r\n", 2); }

ZIVA32_ENTRY void __ziva32_print(int n) {
    __ziva32_print_i32(n);
    __ziva32_print_crlf();
}

ZIVA32_ENTRY void __ziva32_print_str(const char* s) { rt_console_write(s, rt_strlen(s)); }

ZIVA32_ENTRY void __ziva32_print_zone(void) {
    static const char blanks[RT_PRINT_ZONE_WIDTH + 1] = "              ";
    rt_console_write(blanks, RT_PRINT_ZONE_WIDTH - ziva32_console_column % RT_PRINT_ZONE_WIDTH);
}
