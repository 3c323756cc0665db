// Standard input, one byte at a time (input may be a console, a pipe or a file). One byte can
// be pushed back, so that a CR not followed by LF does not lose the byte after it.
#include "runtime.h"
#include "win32.h"

#define RT_INPUT_LINE_MAX 255

static int ziva32_stdin_has_pushback;
static rt_u8 ziva32_stdin_pushback;

int rt_stdin_read_byte(rt_u8* out) {
    if (ziva32_stdin_has_pushback) {
        ziva32_stdin_has_pushback = 0;
        *out = ziva32_stdin_pushback;
        return 1;
    }
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (!in || in == INVALID_HANDLE_VALUE)
        return 0;
    DWORD read = 0;
    return ReadFile(in, out, 1, &read, 0) && read == 1;
}

void rt_stdin_unread_byte(rt_u8 byte) {
    ziva32_stdin_pushback = byte;
    ziva32_stdin_has_pushback = 1;
}

// Reads one line into buffer (at most capacity bytes kept, the rest of a longer line read and
// dropped); the line ends at LF, CR LF, a lone CR, the end of input or a read error. Returns
// the bytes kept.
rt_size rt_stdin_read_line(char* buffer, rt_size capacity) {
    rt_size length = 0;
    rt_u8 byte = 0;
    while (rt_stdin_read_byte(&byte)) {
        if (byte == '\n')
            break;
        if (byte == '\r') {
            rt_u8 next = 0;
            if (rt_stdin_read_byte(&next) && next != '\n')
                rt_stdin_unread_byte(next);
            break;
        }
        if (length < capacity)
            buffer[length++] = (char)byte;
    }
    rt_console_reset_column();
    return length;
}

ZIVA32_ENTRY int __ziva32_input(int* out) {
    if (!out)
        return 0;
    char line[RT_INPUT_LINE_MAX + 1];
    line[rt_stdin_read_line(line, RT_INPUT_LINE_MAX)] = 0;
    *out = rt_atoi(line);
    return *out;
}
