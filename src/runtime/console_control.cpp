// The console's colours, cursor and width: COLOR, LOCATE, CSRLIN, POS and WIDTH. When standard
// output is not a console (redirected to a file or a pipe) there are no colours or cursor to
// set, and CSRLIN and POS report the position the runtime's own output has reached.
#include "runtime.h"
#include "win32.h"

static HANDLE rt_console_out(void) { return GetStdHandle(STD_OUTPUT_HANDLE); }

static DWORD rt_coord(int x, int y) { return ((DWORD)(rt_u16)y << 16) | (rt_u16)x; }

// COLOR fg, bg: a negative value keeps the current colour of that part.
ZIVA32_ENTRY void __ziva32_console_color(int fg, int bg) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    rt_memset(&info, 0, sizeof info);
    WORD current = GetConsoleScreenBufferInfo(rt_console_out(), &info) ? info.wAttributes : 0x07;
    int foreground = fg < 0 ? (current & 0x0F) : (fg & 0x0F);
    int background = bg < 0 ? ((current >> 4) & 0x0F) : (bg & 0x0F);
    SetConsoleTextAttribute(rt_console_out(), (WORD)((background << 4) | foreground));
}

// LOCATE row, col: 1-based; a value below 1 keeps that coordinate.
ZIVA32_ENTRY void __ziva32_console_locate(int row, int col) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    rt_memset(&info, 0, sizeof info);
    GetConsoleScreenBufferInfo(rt_console_out(), &info);
    int x = col >= 1 ? col - 1 : info.cursor_x;
    int y = row >= 1 ? row - 1 : info.cursor_y;
    SetConsoleCursorPosition(rt_console_out(), rt_coord(x, y));
}

// CSRLIN: the cursor's 1-based row.
ZIVA32_ENTRY int __ziva32_console_csrlin(void) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(rt_console_out(), &info))
        return info.cursor_y + 1;
    return (int)rt_console_line() + 1;
}

// POS: the cursor's 0-based column.
ZIVA32_ENTRY int __ziva32_console_pos(void) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(rt_console_out(), &info))
        return info.cursor_x;
    return (int)rt_console_column();
}

// WIDTH n: 20 to 240 columns; the buffer keeps its height.
ZIVA32_ENTRY void __ziva32_console_width(int n) {
    int columns = n < 20 ? 20 : (n > 240 ? 240 : n);
    CONSOLE_SCREEN_BUFFER_INFO info;
    rt_memset(&info, 0, sizeof info);
    if (GetConsoleScreenBufferInfo(rt_console_out(), &info))
        SetConsoleScreenBufferSize(rt_console_out(), rt_coord(columns, info.size_y));
}

// WRITE of one number or one quoted string to standard output.
ZIVA32_ENTRY void __ziva32_write_stmt(int value) { __ziva32_print_i32(value); }

ZIVA32_ENTRY void __ziva32_write_str(const char* s) {
    rt_console_write("\"", 1);
    rt_console_write(s, rt_strlen(s));
    rt_console_write("\"", 1);
}
