// Drawing on the current graphic DC (or the DC given): lines, boxes, circles and ellipses, arcs,
// pies, polygons, points, flood fills, GET PIXEL and the block copies.
//
// Every pen and brush is made for one drawing call: selected, used, deselected and deleted before
// the call returns, so no GDI object outlives the statement that needed it. A negative outline
// colour means the foreground colour; a negative fill means no fill.
#include "gui.h"

namespace {

// The pen and brush of one drawing call, and what the DC held before.
struct rt_gdi_tools {
    HDC dc;
    HGDIOBJ pen, brush;
    HGDIOBJ old_pen, old_brush;
};

void rt_tools_select(rt_gdi_tools* tools, HDC dc, int color, int width, int fill) {
    tools->dc = dc;
    COLORREF outline = color < 0 ? rt_graphic_foreground() : (COLORREF)color;
    tools->pen = CreatePen(PS_SOLID, width, outline);
    tools->brush = fill >= 0 ? CreateSolidBrush((COLORREF)fill) : 0;
    tools->old_pen = SelectObject(dc, tools->pen);
    tools->old_brush = SelectObject(dc, tools->brush != 0 ? tools->brush : GetStockObject(NULL_BRUSH));
}

void rt_tools_release(rt_gdi_tools* tools) {
    SelectObject(tools->dc, tools->old_pen);
    SelectObject(tools->dc, tools->old_brush);
    DeleteObject(tools->pen);
    if (tools->brush != 0)
        DeleteObject(tools->brush);
    rt_graphic_touched();
}

}  // namespace

ZIVA32_ENTRY int __ziva32_graphic_line(int dc_value, int x1, int y1, int x2, int y2, int color) {
    HDC dc = (HDC)(rt_uptr)dc_value;
    if (dc == 0)
        return -1;
    rt_gdi_tools tools;
    rt_tools_select(&tools, dc, color, rt_graphic_pen_width(), -1);
    MoveToEx(dc, x1, y1, 0);
    LineTo(dc, x2, y2);
    SetPixel(dc, x2, y2, color < 0 ? rt_graphic_foreground() : (COLORREF)color);  // LineTo leaves out the end point
    rt_tools_release(&tools);
    rt_graphic_move_to(x2, y2);
    return 0;
}

ZIVA32_ENTRY int __ziva32_graphic_circle(int dc_value, int cx, int cy, int radius, int color, int fill) {
    HDC dc = (HDC)(rt_uptr)dc_value;
    if (dc == 0)
        return -1;
    rt_gdi_tools tools;
    rt_tools_select(&tools, dc, color, rt_graphic_pen_width(), fill);
    Ellipse(dc, cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
    rt_tools_release(&tools);
    return 0;
}

ZIVA32_ENTRY int __ziva32_graphic_pset(int dc_value, int x, int y, int color) {
    HDC dc = (HDC)(rt_uptr)dc_value;
    if (dc == 0)
        return -1;
    SetPixel(dc, x, y, color < 0 ? rt_graphic_foreground() : (COLORREF)color);
    rt_graphic_move_to(x, y);
    rt_graphic_touched();
    return 0;
}

// Fills outward from (x, y) up to the border colour (the foreground colour when negative).
ZIVA32_ENTRY int __ziva32_graphic_paint(int dc_value, int x, int y, int fill, int border) {
    HDC dc = (HDC)(rt_uptr)dc_value;
    if (dc == 0)
        return -1;
    COLORREF fill_color = fill < 0 ? rt_graphic_foreground() : (COLORREF)fill;
    COLORREF border_color = border < 0 ? rt_graphic_foreground() : (COLORREF)border;
    HGDIOBJ brush = CreateSolidBrush(fill_color);
    HGDIOBJ old = SelectObject(dc, brush);
    ExtFloodFill(dc, x, y, border_color, FLOODFILLBORDER);
    SelectObject(dc, old);
    DeleteObject(brush);
    rt_graphic_touched();
    return 0;
}

// The rectangle's corners are both inside it.
ZIVA32_ENTRY int __ziva32_graphic_box(int x1, int y1, int x2, int y2, int color, int fill) {
    HDC dc = rt_graphic_dc();
    if (dc == 0)
        return -1;
    rt_gdi_tools tools;
    rt_tools_select(&tools, dc, color, rt_graphic_pen_width(), fill);
    Rectangle(dc, x1, y1, x2 + 1, y2 + 1);
    rt_tools_release(&tools);
    return 0;
}

ZIVA32_ENTRY int __ziva32_graphic_ellipse(int x1, int y1, int x2, int y2, int color, int fill) {
    HDC dc = rt_graphic_dc();
    if (dc == 0)
        return -1;
    rt_gdi_tools tools;
    rt_tools_select(&tools, dc, color, rt_graphic_pen_width(), fill);
    Ellipse(dc, x1, y1, x2 + 1, y2 + 1);
    rt_tools_release(&tools);
    return 0;
}

ZIVA32_ENTRY int __ziva32_graphic_arc(int x1, int y1, int x2, int y2, int xs, int ys, int xe, int ye, int color) {
    HDC dc = rt_graphic_dc();
    if (dc == 0)
        return -1;
    rt_gdi_tools tools;
    rt_tools_select(&tools, dc, color, rt_graphic_pen_width(), -1);
    Arc(dc, x1, y1, x2 + 1, y2 + 1, xs, ys, xe, ye);
    rt_tools_release(&tools);
    return 0;
}

ZIVA32_ENTRY int __ziva32_graphic_pie(int x1, int y1, int x2, int y2, int xs, int ys, int xe, int ye, int color,
                                      int fill) {
    HDC dc = rt_graphic_dc();
    if (dc == 0)
        return -1;
    rt_gdi_tools tools;
    rt_tools_select(&tools, dc, color, rt_graphic_pen_width(), fill);
    Pie(dc, x1, y1, x2 + 1, y2 + 1, xs, ys, xe, ye);
    rt_tools_release(&tools);
    return 0;
}

// The corners come from an array of LONG: x and y of each corner in turn. The array's header
// (element size, lower and upper bound, in front of the data) gives how many there are; it
// takes three corners at least.
ZIVA32_ENTRY int __ziva32_graphic_polygon(const int* points, int color, int fill) {
    HDC dc = rt_graphic_dc();
    if (dc == 0 || points == 0)
        return -1;
    int element_size = points[-4], lower = points[-3], upper = points[-2];
    int words = upper - lower + 1;
    if (element_size != 4 || words < 6)
        return -1;
    rt_gdi_tools tools;
    rt_tools_select(&tools, dc, color, rt_graphic_pen_width(), fill);
    Polygon(dc, (const POINT*)points, words / 2);
    rt_tools_release(&tools);
    return 0;
}

ZIVA32_ENTRY int __ziva32_graphic_get_pixel(int x, int y) {
    HDC dc = rt_graphic_dc();
    return dc != 0 ? (int)GetPixel(dc, x, y) : 0;
}

ZIVA32_ENTRY int __ziva32_graphic_copy(int source, int x1, int y1, int x2, int y2, int dx, int dy, int rop) {
    HDC dc = rt_graphic_dc();
    if (dc == 0 || source == 0)
        return -1;
    BitBlt(dc, dx, dy, x2 - x1 + 1, y2 - y1 + 1, (HDC)(rt_uptr)source, x1, y1, (DWORD)rop);
    rt_graphic_touched();
    return 0;
}

ZIVA32_ENTRY int __ziva32_graphic_stretch(int source, int x1, int y1, int x2, int y2, int dx1, int dy1, int dx2,
                                          int dy2, int rop) {
    HDC dc = rt_graphic_dc();
    if (dc == 0 || source == 0)
        return -1;
    StretchBlt(dc, dx1, dy1, dx2 - dx1 + 1, dy2 - dy1 + 1, (HDC)(rt_uptr)source, x1, y1, x2 - x1 + 1, y2 - y1 + 1,
               (DWORD)rop);
    rt_graphic_touched();
    return 0;
}
