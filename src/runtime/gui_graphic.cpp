// Graphic windows and the current graphic DC: GRAPHIC WINDOW / ATTACH / DETACH / GET DC, the
// colours, position, pen width and font that drawing uses, CLEAR, PRINT, REDRAW and SCALE.
//
// A graphic window draws into a memory bitmap that its window procedure copies to the screen, so
// the picture survives being covered and reading it back (GET PIXEL, GET BITS, SAVE) does not
// depend on what is visible. ATTACH to any other window draws on that window's own DC.
#include "gui.h"

static HDC ziva32_graphic_hdc;
static HWND ziva32_graphic_window;  // the window the current DC belongs to
static int ziva32_graphic_dc_borrowed;  // the DC came from GetDC and goes back with ReleaseDC
static COLORREF ziva32_graphic_fg = 0;
static COLORREF ziva32_graphic_bg = 0x00FFFFFFu;
static int ziva32_graphic_pos_x, ziva32_graphic_pos_y;
static int ziva32_gfx_pen_width = 1;
static HGDIOBJ ziva32_gfx_font_handle;

// The current DC while its window lives. A window of the runtime's class clears it when it is
// destroyed; any other window (a control drawn on through ATTACH) is checked here, so a DC never
// outlives its window.
HDC rt_graphic_dc(void) {
    if (ziva32_graphic_hdc != 0 && !IsWindow(ziva32_graphic_window)) {
        ziva32_graphic_hdc = 0;
        ziva32_graphic_window = 0;
        ziva32_graphic_dc_borrowed = 0;
    }
    return ziva32_graphic_hdc;
}
COLORREF rt_graphic_foreground(void) { return ziva32_graphic_fg; }
int rt_graphic_pen_width(void) { return ziva32_gfx_pen_width; }

void rt_graphic_move_to(int x, int y) {
    ziva32_graphic_pos_x = x;
    ziva32_graphic_pos_y = y;
}

// After drawing, the window shows the new picture at its next paint.
void rt_graphic_touched(void) {
    rt_gui_window* record = rt_gui_window_of(ziva32_graphic_window);
    if (record != 0 && record->memory_dc == ziva32_graphic_hdc)
        InvalidateRect(ziva32_graphic_window, 0, 0);
}

// The size of what the current DC draws on: the memory bitmap, or the window's client area.
int rt_graphic_area(int* width, int* height) {
    if (rt_graphic_dc() == 0)
        return 0;
    rt_gui_window* record = rt_gui_window_of(ziva32_graphic_window);
    if (record != 0 && record->memory_dc == ziva32_graphic_hdc) {
        *width = record->width;
        *height = record->height;
    } else {
        RECT area;
        if (ziva32_graphic_window == 0 || !GetClientRect(ziva32_graphic_window, &area))
            return 0;
        *width = area.right - area.left;
        *height = area.bottom - area.top;
    }
    return *width > 0 && *height > 0;
}

HWND rt_graphic_current_window(void) { return rt_graphic_dc() != 0 ? ziva32_graphic_window : 0; }

static void rt_graphic_release_current(void) {
    if (ziva32_graphic_hdc != 0 && ziva32_graphic_dc_borrowed)
        ReleaseDC(ziva32_graphic_window, ziva32_graphic_hdc);
    ziva32_graphic_hdc = 0;
    ziva32_graphic_window = 0;
    ziva32_graphic_dc_borrowed = 0;
}

void rt_graphic_forget_window(HWND window) {
    if (window != 0 && ziva32_graphic_window == window)
        rt_graphic_release_current();
}

static void rt_graphic_make_current(HWND window, HDC dc, int borrowed) {
    rt_graphic_release_current();
    ziva32_graphic_hdc = dc;
    ziva32_graphic_window = window;
    ziva32_graphic_dc_borrowed = borrowed;
    if (dc != 0) {
        SetTextColor(dc, ziva32_graphic_fg);
        SetBkColor(dc, ziva32_graphic_bg);
    }
}

// The picture of a graphic window: a bitmap of its client area, filled with the background.
static int rt_graphic_make_picture(rt_gui_window* record) {
    RECT area;
    if (!GetClientRect(record->window, &area))
        return 0;
    record->width = area.right - area.left;
    record->height = area.bottom - area.top;
    HDC screen = GetDC(record->window);
    if (screen == 0)
        return 0;
    record->memory_dc = CreateCompatibleDC(screen);
    record->bitmap = record->memory_dc != 0 ? CreateCompatibleBitmap(screen, record->width, record->height) : 0;
    ReleaseDC(record->window, screen);
    if (record->bitmap == 0) {
        if (record->memory_dc != 0)
            DeleteDC(record->memory_dc);
        record->memory_dc = 0;
        return 0;
    }
    record->old_bitmap = SelectObject(record->memory_dc, record->bitmap);
    HGDIOBJ brush = CreateSolidBrush(ziva32_graphic_bg);
    FillRect(record->memory_dc, &area, brush);
    DeleteObject(brush);
    return 1;
}

ZIVA32_ENTRY int __ziva32_graphic_window(const char* title, int x, int y, int width, int height) {
    HWND window = rt_gui_create_window(title, WS_POPUPWINDOW_DLGFRAME, 0, x, y, width, height, 0);
    rt_gui_window* record = rt_gui_window_of(window);
    if (record == 0)
        return 0;
    if (!rt_graphic_make_picture(record)) {
        DestroyWindow(window);
        return 0;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    rt_graphic_make_current(window, record->memory_dc, 0);
    return (int)(rt_uptr)window;
}

ZIVA32_ENTRY int __ziva32_graphic_attach(int window_value) {
    HWND window = (HWND)(rt_uptr)window_value;
    if (window == 0 || !IsWindow(window))
        return 0;
    rt_gui_window* record = rt_gui_window_of(window);
    if (record != 0 && record->memory_dc != 0)
        rt_graphic_make_current(window, record->memory_dc, 0);
    else
        rt_graphic_make_current(window, GetDC(window), 1);
    return (int)(rt_uptr)ziva32_graphic_hdc;
}

ZIVA32_ENTRY int __ziva32_graphic_detach(void) {
    int had = rt_graphic_dc() != 0;
    rt_graphic_release_current();
    return had ? 0 : -1;
}

ZIVA32_ENTRY int __ziva32_graphic_get_dc(void) { return (int)(rt_uptr)rt_graphic_dc(); }

// A negative colour keeps the one set before.
ZIVA32_ENTRY int __ziva32_graphic_color(int foreground, int background) {
    if (foreground >= 0)
        ziva32_graphic_fg = (COLORREF)foreground;
    if (background >= 0)
        ziva32_graphic_bg = (COLORREF)background;
    if (rt_graphic_dc() != 0) {
        SetTextColor(ziva32_graphic_hdc, ziva32_graphic_fg);
        SetBkColor(ziva32_graphic_hdc, ziva32_graphic_bg);
    }
    return 0;
}

ZIVA32_ENTRY int __ziva32_graphic_width(int width) {
    ziva32_gfx_pen_width = width < 1 ? 1 : width;
    return ziva32_gfx_pen_width;
}

ZIVA32_ENTRY int __ziva32_graphic_set_pos(int x, int y) {
    rt_graphic_move_to(x, y);
    return y;
}

ZIVA32_ENTRY int __ziva32_graphic_redraw(void) {
    HWND window = rt_graphic_current_window();
    if (window == 0)
        return -1;
    InvalidateRect(window, 0, 0);
    UpdateWindow(window);
    return 0;
}

// The whole area in one colour (the background colour when negative); the position goes home.
ZIVA32_ENTRY int __ziva32_graphic_clear(int color) {
    int width = 0, height = 0;
    rt_graphic_move_to(0, 0);
    if (!rt_graphic_area(&width, &height))
        return -1;
    RECT area = {0, 0, width, height};
    HGDIOBJ brush = CreateSolidBrush(color < 0 ? ziva32_graphic_bg : (COLORREF)color);
    FillRect(ziva32_graphic_hdc, &area, brush);
    DeleteObject(brush);
    rt_graphic_touched();
    return 0;
}

// The font is selected only while text is drawn, so replacing it never deletes a font that a DC
// still holds.
ZIVA32_ENTRY int __ziva32_graphic_font(const char* face, int size) {
    HGDIOBJ font = CreateFontA(-size, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face ? face : "");
    if (font == 0)
        return 0;
    if (ziva32_gfx_font_handle != 0)
        DeleteObject(ziva32_gfx_font_handle);
    ziva32_gfx_font_handle = font;
    return (int)(rt_uptr)font;
}

ZIVA32_ENTRY int __ziva32_graphic_print(const char* text) {
    if (rt_graphic_dc() == 0 || text == 0 || *text == 0)
        return -1;
    HGDIOBJ old_font = ziva32_gfx_font_handle != 0 ? SelectObject(ziva32_graphic_hdc, ziva32_gfx_font_handle) : 0;
    TextOutA(ziva32_graphic_hdc, ziva32_graphic_pos_x, ziva32_graphic_pos_y, text, (int)rt_strlen(text));
    if (old_font != 0)
        SelectObject(ziva32_graphic_hdc, old_font);
    rt_graphic_touched();
    return 0;
}

// Coordinates stay in pixels; the factors are only checked.
ZIVA32_ENTRY int __ziva32_graphic_scale(int x_factor, int y_factor) { return x_factor > 0 && y_factor > 0 ? 0 : -1; }
