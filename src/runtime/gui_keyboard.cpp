// Keys typed into windows: GRAPHIC WAITKEY$, INKEY$ and INPUT. They pump the thread's messages
// themselves; the WM_CHAR they take is not dispatched. Waiting ends with "" as soon as the graphic
// window is gone (or there never was one), so a program cannot wait for a window nobody can type in.
#include "gui.h"

#define RT_GRAPHIC_INPUT_CAPACITY 1020

static char* rt_key_string(WPARAM key) {
    char c = (char)(key & 0xFFu);
    return rt_str_from(&c, 1);
}

ZIVA32_ENTRY char* __ziva32_graphic_waitkey(void) {
    MSG message;
    while (rt_graphic_current_window() != 0) {
        int got = GetMessageA(&message, 0, 0, 0);
        if (got <= 0) {
            if (got == 0)
                PostQuitMessage((int)message.wParam);
            break;
        }
        if (message.message == WM_CHAR)
            return rt_key_string(message.wParam);
        rt_gui_pump_one(&message, 0);
    }
    return rt_str_new(0);
}

ZIVA32_ENTRY char* __ziva32_graphic_inkey(void) {
    MSG message;
    if (!PeekMessageA(&message, 0, 0, 0, PM_REMOVE))
        return rt_str_new(0);
    if (message.message == WM_CHAR)
        return rt_key_string(message.wParam);
    if (message.message == 0x0012u)  // WM_QUIT stays for whoever waits for it
        PostQuitMessage((int)message.wParam);
    else
        rt_gui_pump_one(&message, 0);
    return rt_str_new(0);
}

// A line typed into the graphic window: Enter ends it once something is typed, backspace takes
// the last character back.
ZIVA32_ENTRY char* __ziva32_graphic_input(void) {
    char line[RT_GRAPHIC_INPUT_CAPACITY];
    rt_size length = 0;
    MSG message;
    while (rt_graphic_current_window() != 0) {
        int got = GetMessageA(&message, 0, 0, 0);
        if (got <= 0) {
            if (got == 0)
                PostQuitMessage((int)message.wParam);
            break;
        }
        if (message.message == WM_CHAR) {
            char c = (char)(message.wParam & 0xFFu);
            if ((c == '\r' || c == '\n') && length > 0)
                break;
            if (c == '\b' && length > 0)
                --length;
            else if (c != '\r' && c != '\n' && c != '\b' && length < RT_GRAPHIC_INPUT_CAPACITY)
                line[length++] = c;
            continue;
        }
        rt_gui_pump_one(&message, 0);
    }
    return rt_str_from(line, length);
}
