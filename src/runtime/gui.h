// What the GUI parts of the runtime (gui_*.cpp) share: the window record of the runtime's window
// class, modal loops, and the graphic state's hooks into window lifetimes.
#pragma once
#include "runtime.h"
#include "win32.h"

#define RT_GUI_CLASS_NAME "ZIVA32_Dialog"

struct rt_gui_control_callback;

// One window of the runtime's class (a dialog or a graphic window).
struct rt_gui_window {
    rt_gui_window* next;  // the list of live windows
    HWND window;
    int callback;  // the dialog's CALLBACK procedure (a code address), 0 for none
    rt_gui_control_callback* controls;
    // Graphic windows: the picture, kept in a memory bitmap of the client area's size.
    HDC memory_dc;
    HGDIOBJ bitmap;
    HGDIOBJ old_bitmap;
    int width, height;
    // DIALOG SET COLOR: -1 while the dialog keeps the system colours.
    int foreground, background;
    HGDIOBJ background_brush;
};

// A running DIALOG SHOW MODAL; loops nest when a callback shows another modal dialog.
struct rt_gui_modal {
    rt_gui_modal* outer;
    HWND dialog;
    int result;
    int done;
};

HWND rt_gui_create_window(const char* title, DWORD style, DWORD ex_style, int x, int y, int width, int height,
                          HWND parent);
// The record of a live window of the runtime's class, or null.
rt_gui_window* rt_gui_window_of(HWND window);
int rt_gui_add_control_callback(HWND dialog, int id, int callback);
void rt_gui_push_modal(rt_gui_modal* modal);
void rt_gui_pop_modal(rt_gui_modal* modal);
void rt_gui_set_end_result(HWND window, int result);
// Translates and dispatches one message (keyboard navigation for the dialog when given).
int rt_gui_pump_one(MSG* message, HWND dialog);
int rt_gui_call_callback_message(int callback, HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The current graphic DC stops being usable when its window goes away.
void rt_graphic_forget_window(HWND window);

// The graphic state (gui_graphic.cpp) as the drawing parts read it.
HDC rt_graphic_dc(void);
COLORREF rt_graphic_foreground(void);
int rt_graphic_pen_width(void);
void rt_graphic_move_to(int x, int y);
void rt_graphic_touched(void);
int rt_graphic_area(int* width, int* height);
HWND rt_graphic_current_window(void);
