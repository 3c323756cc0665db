// COMMAND$, TIMER, DATE$, TIME$ and ENVIRON$.
#include "runtime.h"
#include "win32.h"

#define RT_ENVIRON_BUFFER 1024

ZIVA32_ENTRY char* __ziva32_command(void) { return rt_str_dup(GetCommandLineA()); }

ZIVA32_ENTRY int __ziva32_timer(void) { return (int)GetTickCount(); }

static void rt_two_digits(char* out, rt_u32 value) {
    out[0] = (char)('0' + value / 10u % 10u);
    out[1] = (char)('0' + value % 10u);
}

// A new string of `length` bytes starting "AA?BB?" (two-digit fields, ? the separator); the
// caller writes the rest from offset 6.
static char* rt_clock_text(rt_size length, rt_u32 first, rt_u32 second, char separator) {
    char* s = rt_str_new(length);
    if (s) {
        rt_two_digits(s, first);
        s[2] = separator;
        rt_two_digits(s + 3, second);
        s[5] = separator;
    }
    return s;
}

// "MM-DD-YYYY"
ZIVA32_ENTRY char* __ziva32_date(void) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char* s = rt_clock_text(10, now.wMonth, now.wDay, '-');
    if (s) {
        rt_two_digits(s + 6, now.wYear / 100u);
        rt_two_digits(s + 8, now.wYear);
    }
    return s;
}

// "HH:MM:SS", 24-hour clock.
ZIVA32_ENTRY char* __ziva32_time(void) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char* s = rt_clock_text(8, now.wHour, now.wMinute, ':');
    if (s)
        rt_two_digits(s + 6, now.wSecond);
    return s;
}

// The variable's value; "" when it does not exist. A value too long for the first buffer is
// read again into one of the size Windows reports, so it is never cut.
ZIVA32_ENTRY char* __ziva32_environ(const char* name) {
    if (!name)
        return rt_str_new(0);
    char buffer[RT_ENVIRON_BUFFER];
    DWORD length = GetEnvironmentVariableA(name, buffer, RT_ENVIRON_BUFFER);
    if (length < RT_ENVIRON_BUFFER)
        return rt_str_from(buffer, length);
    for (;;) {
        DWORD size = length;  // includes the NUL
        char* value = (char*)rt_malloc(size);
        if (!value)
            return 0;
        length = GetEnvironmentVariableA(name, value, size);
        if (length < size) {
            value[length] = 0;
            return value;
        }
        rt_free(value);  // the value grew meanwhile: try again with the new size
    }
}
