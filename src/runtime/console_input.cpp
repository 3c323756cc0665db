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

// The longest line kept by LINE INPUT and string INPUT; the rest of a longer line is dropped.
#define RT_TEXT_LINE_MAX 4095

// LINE INPUT: one line of standard input becomes a new string, stored into the string variable
// at target (when given; its old value is freed) and returned. "" at the end of input.
ZIVA32_ENTRY char* __ziva32_line_input(char** target) {
    char* line = (char*)rt_malloc(RT_TEXT_LINE_MAX + 1);
    char* text = 0;
    if (line) {
        text = rt_str_from(line, rt_stdin_read_line(line, RT_TEXT_LINE_MAX));
        rt_free(line);
    }
    if (target) {
        rt_free(*target);  // the variable owns its old value
        *target = text;
    }
    return text;
}

// INPUT into a string variable: the whole line, as LINE INPUT reads it.
ZIVA32_ENTRY char* __ziva32_input_str(char** target) { return __ziva32_line_input(target); }

// STDIN$: everything left on standard input as one new string, without one final line end.
ZIVA32_ENTRY char* __ziva32_stdin(void) {
    rt_size capacity = 256;
    rt_size length = 0;
    char* text = (char*)rt_malloc(capacity + 1);
    if (!text)
        return 0;
    rt_u8 byte = 0;
    while (rt_stdin_read_byte(&byte)) {
        if (length == capacity) {
            char* grown = (char*)rt_malloc(capacity * 2 + 1);
            if (!grown)
                break;
            rt_memcpy(grown, text, length);
            rt_free(text);
            text = grown;
            capacity *= 2;
        }
        text[length++] = (char)byte;
    }
    if (length > 0 && text[length - 1] == '\n')
        --length;
    if (length > 0 && text[length - 1] == '\r')
        --length;
    text[length] = 0;
    rt_console_reset_column();
    return text;
}
