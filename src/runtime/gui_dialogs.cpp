// Dialogs and their controls: DIALOG NEW / SHOW / END / DOEVENTS / SEND / POST / SET COLOR /
// SET SIZE / REDRAW and CONTROL ADD / SET TEXT / GET TEXT / HANDLE.
#include "gui.h"

#define RT_CONTROL_TEXT_CAPACITY 1024

ZIVA32_ENTRY int __ziva32_dialog_new(int parent, const char* title, int x, int y, int width, int height, int style,
                                     int ex_style) {
    DWORD full_style = (DWORD)style | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    HWND dialog = rt_gui_create_window(title, full_style, (DWORD)ex_style, x, y, width, height,
                                       (HWND)(rt_uptr)parent);
    return (int)(rt_uptr)dialog;
}

ZIVA32_ENTRY int __ziva32_dialog_show(int dialog) {
    if (dialog != 0)
        ShowWindow((HWND)(rt_uptr)dialog, SW_SHOWNORMAL);
    return 0;
}

// The dialog's CALLBACK receives WM_INITDIALOG once it is shown, before any other message.
static int rt_dialog_start(HWND dialog, int callback) {
    rt_gui_window* record = rt_gui_window_of(dialog);
    if (record == 0)
        return 0;
    record->callback = callback;
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
    rt_gui_call_callback_message(callback, dialog, WM_INITDIALOG, 0, 0);
    return 1;
}

ZIVA32_ENTRY int __ziva32_dialog_show_modeless(int dialog, int callback) {
    return rt_dialog_start((HWND)(rt_uptr)dialog, callback) ? 0 : -1;
}

// Runs the dialog's messages until it is ended or destroyed; the result is what DIALOG END gave.
// WM_QUIT ends the loop too, and is put back for an outer loop.
ZIVA32_ENTRY int __ziva32_dialog_show_modal(int dialog, int callback) {
    HWND window = (HWND)(rt_uptr)dialog;
    rt_gui_modal modal;
    rt_memset(&modal, 0, sizeof modal);
    modal.dialog = window;
    rt_gui_push_modal(&modal);
    if (!rt_dialog_start(window, callback)) {
        rt_gui_pop_modal(&modal);
        return -1;
    }
    while (!modal.done && IsWindow(window)) {
        MSG message;
        int got = GetMessageA(&message, 0, 0, 0);
        if (got <= 0) {
            if (got == 0)
                PostQuitMessage((int)message.wParam);
            break;
        }
        rt_gui_pump_one(&message, window);
    }
    rt_gui_pop_modal(&modal);
    return modal.result;
}

ZIVA32_ENTRY int __ziva32_dialog_end(int dialog, int result) {
    HWND window = (HWND)(rt_uptr)dialog;
    if (window == 0 || !IsWindow(window))
        return -1;
    rt_gui_set_end_result(window, result);
    DestroyWindow(window);
    return 0;
}

ZIVA32_ENTRY int __ziva32_dialog_doevents(void) {
    MSG message;
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
        if (message.message == 0x0012u) {  // WM_QUIT stays for whoever waits for it
            PostQuitMessage((int)message.wParam);
            break;
        }
        rt_gui_pump_one(&message, 0);
    }
    return 0;
}

ZIVA32_ENTRY int __ziva32_dialog_send(int window, int message, int wparam, int lparam) {
    return SendMessageA((HWND)(rt_uptr)window, (UINT)message, (WPARAM)(rt_u32)wparam, lparam);
}

ZIVA32_ENTRY int __ziva32_dialog_post(int window, int message, int wparam, int lparam) {
    return PostMessageA((HWND)(rt_uptr)window, (UINT)message, (WPARAM)(rt_u32)wparam, lparam) ? 1 : 0;
}

// Text colour and background of the dialog and of its labels and buttons; a negative background
// gives the system colours back.
ZIVA32_ENTRY int __ziva32_dialog_set_color(int dialog, int foreground, int background) {
    rt_gui_window* record = rt_gui_window_of((HWND)(rt_uptr)dialog);
    if (record == 0)
        return -1;
    if (record->background_brush != 0)
        DeleteObject(record->background_brush);
    record->background_brush = 0;
    record->foreground = foreground < 0 ? 0 : foreground;
    record->background = background;
    if (background >= 0)
        record->background_brush = CreateSolidBrush((COLORREF)background);
    InvalidateRect(record->window, 0, 1);
    return 0;
}

ZIVA32_ENTRY int __ziva32_dialog_set_size(int dialog, int width, int height) {
    HWND window = (HWND)(rt_uptr)dialog;
    if (window == 0)
        return -1;
    return SetWindowPos(window, 0, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER) ? 0 : -1;
}

ZIVA32_ENTRY int __ziva32_dialog_redraw(int dialog) {
    HWND window = (HWND)(rt_uptr)dialog;
    if (window == 0)
        return -1;
    InvalidateRect(window, 0, 1);
    UpdateWindow(window);
    return 0;
}

// A child control; its WM_COMMAND messages reach the control's own CALLBACK first when one is
// given. The window, or -1 when it could not be made.
ZIVA32_ENTRY int __ziva32_control_add(const char* window_class, int parent, int id, const char* text, int x, int y,
                                      int width, int height, int style, int ex_style, int callback) {
    if (window_class == 0 || *window_class == 0 || parent == 0)
        return -1;
    DWORD full_style = (DWORD)style | WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    HWND control = CreateWindowExA((DWORD)ex_style, window_class, text ? text : "", full_style, x, y, width, height,
                                   (HWND)(rt_uptr)parent, (void*)(rt_uptr)(rt_u32)id, GetModuleHandleA(0), 0);
    if (control == 0)
        return -1;
    SendMessageA(control, WM_SETFONT, (WPARAM)(rt_uptr)GetStockObject(DEFAULT_GUI_FONT), 0);
    if (callback != 0)
        rt_gui_add_control_callback((HWND)(rt_uptr)parent, id, callback);
    return (int)(rt_uptr)control;
}

ZIVA32_ENTRY int __ziva32_control_set_text(int dialog, int id, const char* text) {
    return SetDlgItemTextA((HWND)(rt_uptr)dialog, id, text ? text : "") ? 0 : -1;
}

ZIVA32_ENTRY char* __ziva32_control_get_text(int dialog, int id) {
    char buffer[RT_CONTROL_TEXT_CAPACITY];
    UINT length = GetDlgItemTextA((HWND)(rt_uptr)dialog, id, buffer, RT_CONTROL_TEXT_CAPACITY);
    if (length >= RT_CONTROL_TEXT_CAPACITY)
        length = RT_CONTROL_TEXT_CAPACITY - 1;
    return rt_str_from(buffer, length);
}

ZIVA32_ENTRY int __ziva32_control_handle(int dialog, int id) {
    return (int)(rt_uptr)GetDlgItem((HWND)(rt_uptr)dialog, id);
}
