// The window class that dialogs and graphic windows share, the record each such window carries,
// its window procedure, and the calls of the program's CALLBACK procedures.
//
// Every window of the class holds a pointer to its record in its window word 0 and is on the list
// of live windows. The record lives from WM_NCCREATE to WM_NCDESTROY; nothing keeps a pointer to
// it beyond that, so a destroyed window can never be drawn on or called back through.
#include "gui.h"

static rt_u16 ziva32_dialog_class_atom;
static rt_gui_modal* rt_gui_modal_top;

// A control of a dialog with a CALLBACK of its own: WM_COMMAND from it goes there first.
struct rt_gui_control_callback {
    rt_gui_control_callback* next;
    int id;
    int callback;
};

// Calls a CALLBACK procedure of the program with the message data. Its procedures remove their
// own arguments, but one declared with fewer than four parameters removes fewer: the stack
// pointer is kept in ESI (saved by every procedure that uses it) and put back afterwards.
static int rt_gui_call_callback(int callback, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    int words[4] = {(int)(rt_uptr)window, (int)message, (int)wparam, lparam};
    int result;
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "pushl 12(%2)\n\t"
        "pushl 8(%2)\n\t"
        "pushl 4(%2)\n\t"
        "pushl (%2)\n\t"
        "call *%1\n\t"
        "movl %%esi, %%esp"
        : "=a"(result)
        : "r"(callback), "r"(words)
        : "ecx", "edx", "esi", "memory", "cc");
    return result;
}

// Every live window of the class. Handles the program passes in are looked up here, never read
// through window words: a window of another class (a control) keeps something else there.
static rt_gui_window* rt_gui_windows;

rt_gui_window* rt_gui_window_of(HWND window) {
    if (window == 0)
        return 0;
    for (rt_gui_window* record = rt_gui_windows; record != 0; record = record->next)
        if (record->window == window)
            return record;
    return 0;
}

static void rt_gui_unlink_record(rt_gui_window* record) {
    for (rt_gui_window** link = &rt_gui_windows; *link != 0; link = &(*link)->next)
        if (*link == record) {
            *link = record->next;
            return;
        }
}

static void rt_gui_release_record(HWND window, rt_gui_window* record) {
    rt_graphic_forget_window(window);
    for (rt_gui_control_callback* c = record->controls; c != 0;) {
        rt_gui_control_callback* next = c->next;
        rt_free(c);
        c = next;
    }
    if (record->memory_dc != 0) {
        SelectObject(record->memory_dc, record->old_bitmap);
        DeleteObject(record->bitmap);
        DeleteDC(record->memory_dc);
    }
    if (record->background_brush != 0)
        DeleteObject(record->background_brush);
    SetWindowLongA(window, 0, 0);
    rt_gui_unlink_record(record);
    rt_free(record);
}

// A modal loop whose dialog is gone ends with the result DIALOG END gave it (or the one it has).
static void rt_gui_end_modal(HWND window, int result, int has_result) {
    for (rt_gui_modal* modal = rt_gui_modal_top; modal != 0; modal = modal->outer)
        if (modal->dialog == window && !modal->done) {
            if (has_result)
                modal->result = result;
            modal->done = 1;
        }
}

void rt_gui_set_end_result(HWND window, int result) { rt_gui_end_modal(window, result, 1); }

void rt_gui_push_modal(rt_gui_modal* modal) {
    modal->outer = rt_gui_modal_top;
    rt_gui_modal_top = modal;
}

void rt_gui_pop_modal(rt_gui_modal* modal) {
    if (rt_gui_modal_top == modal)
        rt_gui_modal_top = modal->outer;
}

int rt_gui_add_control_callback(HWND dialog, int id, int callback) {
    rt_gui_window* record = rt_gui_window_of(dialog);
    if (record == 0 || callback == 0)
        return 0;
    rt_gui_control_callback* entry = (rt_gui_control_callback*)rt_zalloc(sizeof *entry);
    if (entry == 0)
        return 0;
    entry->id = id;
    entry->callback = callback;
    entry->next = record->controls;
    record->controls = entry;
    return 1;
}

static int rt_gui_control_callback_of(const rt_gui_window* record, int id) {
    for (const rt_gui_control_callback* c = record->controls; c != 0; c = c->next)
        if (c->id == id)
            return c->callback;
    return 0;
}

// What the program's procedures see first: a control's own CALLBACK for WM_COMMAND from it, then
// the dialog's. A non-zero result means the message is handled and is what the window returns.
static int rt_gui_offer_message(HWND window, rt_gui_window* record, UINT message, WPARAM wparam, LPARAM lparam,
                                LRESULT* out) {
    if (message == WM_COMMAND && lparam != 0) {
        int callback = rt_gui_control_callback_of(record, (int)(wparam & 0xFFFFu));
        if (callback != 0 && rt_gui_call_callback(callback, window, message, wparam, lparam) != 0) {
            *out = 0;
            return 1;
        }
    }
    // The record may be gone now (the control's procedure may have ended the dialog).
    record = rt_gui_window_of(window);
    if (record == 0 || record->callback == 0)
        return 0;
    int result = rt_gui_call_callback(record->callback, window, message, wparam, lparam);
    if (result == 0)
        return 0;
    *out = result;
    return 1;
}

// Graphic windows show their picture, which lives in a memory bitmap so that it survives being
// covered; dialogs with a colour of their own paint their background and labels with it.
static int rt_gui_own_message(HWND window, rt_gui_window* record, UINT message, WPARAM wparam, LRESULT* out) {
    switch (message) {
    case WM_PAINT:
        if (record->memory_dc == 0)
            return 0;
        {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            BitBlt(dc, 0, 0, record->width, record->height, record->memory_dc, 0, 0, SRCCOPY);
            EndPaint(window, &paint);
        }
        *out = 0;
        return 1;
    case WM_ERASEBKGND:
        if (record->memory_dc != 0) {
            *out = 1;
            return 1;
        }
        if (record->background_brush == 0)
            return 0;
        {
            RECT area;
            GetClientRect(window, &area);
            FillRect((HDC)wparam, &area, record->background_brush);
        }
        *out = 1;
        return 1;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (record->background_brush == 0)
            return 0;
        SetTextColor((HDC)wparam, (COLORREF)record->foreground);
        SetBkColor((HDC)wparam, (COLORREF)record->background);
        *out = (LRESULT)(rt_uptr)record->background_brush;
        return 1;
    default:
        return 0;
    }
}

static LRESULT __stdcall rt_gui_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const CREATESTRUCTA* create = (const CREATESTRUCTA*)(rt_uptr)lparam;
        rt_gui_window* record = (rt_gui_window*)create->lpCreateParams;
        if (record != 0) {
            record->window = window;
            record->next = rt_gui_windows;
            rt_gui_windows = record;
            SetWindowLongA(window, 0, (int)(rt_uptr)record);
        }
        return DefWindowProcA(window, message, wparam, lparam);
    }
    rt_gui_window* record = (rt_gui_window*)(rt_uptr)GetWindowLongA(window, 0);
    if (record == 0)
        return DefWindowProcA(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        rt_gui_release_record(window, record);
        return DefWindowProcA(window, message, wparam, lparam);
    }
    if (message == WM_DESTROY) {
        // Nothing may draw on the window's DC from here on.
        rt_graphic_forget_window(window);
        rt_gui_end_modal(window, 0, 0);
    }
    LRESULT result = 0;
    if (rt_gui_offer_message(window, record, message, wparam, lparam, &result))
        return result;
    record = rt_gui_window_of(window);
    if (record != 0 && rt_gui_own_message(window, record, message, wparam, &result))
        return result;
    return DefWindowProcA(window, message, wparam, lparam);
}

static int rt_gui_ensure_class(void) {
    if (ziva32_dialog_class_atom != 0)
        return 1;
    WNDCLASSA window_class;
    rt_memset(&window_class, 0, sizeof window_class);
    window_class.style = 3;  // CS_HREDRAW | CS_VREDRAW
    window_class.lpfnWndProc = rt_gui_window_proc;
    window_class.cbWndExtra = 4;
    window_class.hInstance = GetModuleHandleA(0);
    window_class.hCursor = LoadCursorA(0, (const char*)(rt_uptr)32512);  // IDC_ARROW
    window_class.hbrBackground = (void*)(rt_uptr)6;                      // COLOR_WINDOW + 1
    window_class.lpszClassName = RT_GUI_CLASS_NAME;
    ziva32_dialog_class_atom = RegisterClassA(&window_class);
    return ziva32_dialog_class_atom != 0;
}

HWND rt_gui_create_window(const char* title, DWORD style, DWORD ex_style, int x, int y, int width, int height,
                          HWND parent) {
    if (!rt_gui_ensure_class())
        return 0;
    rt_gui_window* record = (rt_gui_window*)rt_zalloc(sizeof *record);
    if (record == 0)
        return 0;
    record->background = -1;
    HWND window = CreateWindowExA(ex_style, RT_GUI_CLASS_NAME, title ? title : "", style, x, y, width, height, parent,
                                  0, GetModuleHandleA(0), record);
    if (window == 0 && record->window == 0)
        rt_free(record);  // the window never existed, so no message freed the record
    return window;
}

int rt_gui_pump_one(MSG* message, HWND dialog) {
    if (dialog != 0 && IsWindow(dialog) && IsDialogMessageA(dialog, message))
        return 1;
    TranslateMessage(message);
    DispatchMessageA(message);
    return 1;
}

int rt_gui_call_callback_message(int callback, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return callback != 0 ? rt_gui_call_callback(callback, window, message, wparam, lparam) : 0;
}
