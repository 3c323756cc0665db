// A graphic window's picture as the program saves it: tests/programs/gui_graphics.bas draws known
// shapes under a virtual X display and Wine, reads chosen points back with GRAPHIC GET PIXEL and
// saves the picture with GRAPHIC SAVE. The saved file is read here byte by byte as a 24-bit BMP:
// its header, its bottom-up rows, and the colours at the chosen points, which must also be what
// GET PIXEL gave the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include <unistd.h>

#include "common/test_support.h"

namespace {

using zrv_test::quote;

const std::string k_source_dir = ZIVA32_SOURCE_DIR;

// xvfb-run with a display of its own; the search for a free one starts at a number of this
// process's own, so tests started at the same moment rarely try the same one.
std::string xvfb_run() {
    return "xvfb-run -n " + std::to_string(100 + getpid() % 20000) + " -a -s '-screen 0 1024x768x24' ";
}

uint32_t u32_at(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

uint32_t u16_at(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

// A 24-bit BMP as the runtime writes it; colours come back as COLORREF values (0x00BBGGRR).
struct bmp_picture {
    std::string bytes;
    uint32_t width = 0, height = 0, row_size = 0;

    uint32_t colour(uint32_t x, uint32_t y) const {
        size_t at = 54 + static_cast<size_t>(height - 1 - y) * row_size + static_cast<size_t>(x) * 3;
        uint32_t blue = static_cast<uint8_t>(bytes[at]), green = static_cast<uint8_t>(bytes[at + 1]),
                 red = static_cast<uint8_t>(bytes[at + 2]);
        return blue << 16 | green << 8 | red;
    }
};

// The program's "pixel x,y = HEX" lines.
std::map<std::pair<uint32_t, uint32_t>, uint32_t> printed_pixels(const std::string& out) {
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> pixels;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned x = 0, y = 0, colour = 0;
        if (std::sscanf(line.c_str(), "pixel %u,%u = %x", &x, &y, &colour) == 3)
            pixels.emplace(std::make_pair(x, y), colour);  // the first reading of a point counts
    }
    return pixels;
}

// Runs the program once; the picture it saved, and what it printed.
struct graphics_run {
    zrv_test::command_result run;
    bmp_picture picture;
};

graphics_run run_graphics_program(const std::string& dir) {
    graphics_run result;
    zrv_test::command_result compiled =
        zrv_test::run_compiler({k_source_dir + "/tests/programs/gui_graphics.bas", "-o", "graphics.exe"}, dir);
    EXPECT_EQ(compiled.exit_code, 0) << compiled.out << compiled.err;
    result.run =
        zrv_test::run("cd " + quote(dir) + " && timeout --kill-after=5 120 " + xvfb_run() +
                      quote(k_source_dir + "/scripts/wine-run.sh") + " graphics.exe");
    if (zrv_test::file_exists(dir + "/graphics.bmp"))
        result.picture.bytes = zrv_test::read_file(dir + "/graphics.bmp");
    return result;
}

void expect_bmp_header(bmp_picture* picture) {
    const std::string& b = picture->bytes;
    picture->width = u32_at(b, 18);
    picture->height = u32_at(b, 22);
    picture->row_size = (picture->width * 24 + 31) / 32 * 4;
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(u32_at(b, 2), b.size());
    EXPECT_EQ(u32_at(b, 10), 54u);
    EXPECT_EQ(u32_at(b, 14), 40u);
    EXPECT_EQ(u16_at(b, 26), 1u);
    EXPECT_EQ(u16_at(b, 28), 24u);
    EXPECT_EQ(u32_at(b, 34), picture->row_size * picture->height);
    // A 320 x 260 window with its frame: the client area is a little smaller.
    EXPECT_GT(picture->width, 290u);
    EXPECT_LE(picture->width, 320u);
    EXPECT_GT(picture->height, 230u);
    EXPECT_LE(picture->height, 260u);
}

void expect_shape_colours(const bmp_picture& picture) {
    const struct {
        uint32_t x, y;
        uint32_t colour;  // COLORREF
        const char* what;
    } points[] = {
        {10, 10, 0x0000FF, "line start"},
        {55, 10, 0x0000FF, "line middle"},
        {100, 10, 0x0000FF, "line end (the end point is drawn)"},
        {55, 11, 0xFFFFFF, "beside the line"},
        {20, 50, 0xFF0000, "filled box, left edge"},
        {80, 50, 0xFF0000, "filled box, right edge"},
        {50, 30, 0xFF0000, "filled box, top edge"},
        {50, 70, 0xFF0000, "filled box, bottom edge"},
        {50, 50, 0x00FF00, "filled box, inside"},
        {19, 50, 0xFFFFFF, "left of the filled box"},
        {81, 50, 0xFFFFFF, "right of the filled box"},
        {90, 50, 0x000000, "outlined box, edge"},
        {110, 50, 0xFFFFFF, "outlined box, inside stays clear"},
        {180, 50, 0xFFFF00, "ellipse, inside"},
        {140, 50, 0x800080, "ellipse, leftmost point of the outline"},
        {142, 22, 0xFFFFFF, "outside the ellipse near its box's corner"},
        {260, 60, 0x00FFFF, "polygon, inside"},
        {260, 80, 0x008000, "polygon, bottom edge"},
        {235, 25, 0xFFFFFF, "outside the polygon"},
        {40, 130, 0xC0C0C0, "circle, inside"},
        {15, 130, 0x0000FF, "circle, leftmost point"},
        {110, 130, 0xFF00FF, "flood fill, inside the border"},
        {80, 130, 0x000000, "flood fill's border stays"},
        {79, 130, 0xFFFFFF, "flood fill stops at the border"},
        {150, 130, 0x0000FF, "arc, leftmost point"},
        {180, 130, 0xFFFFFF, "arc, inside stays clear"},
        {250, 140, 0x00A5FF, "pie, inside"},
        {50, 189, 0x808000, "wide line, above its middle"},
        {50, 191, 0x808000, "wide line, below its middle"},
        {5, 200, 0x123456, "PSET"},
        {6, 200, 0x654321, "SET PIXEL"},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.what);
        char expected[16], actual[16];
        std::snprintf(expected, sizeof expected, "%06X", p.colour);
        std::snprintf(actual, sizeof actual, "%06X", picture.colour(p.x, p.y));
        EXPECT_STREQ(actual, expected) << "at " << p.x << "," << p.y;
    }
    // "Hello, 42" drawn at (150, 180) in black on white.
    int dark = 0;
    for (uint32_t y = 180; y < 200; ++y)
        for (uint32_t x = 150; x < 230; ++x)
            dark += picture.colour(x, y) != 0xFFFFFF;
    EXPECT_GT(dark, 30) << "the text area is blank";
}

// One run serves every check: the program takes seconds to start under Wine.
TEST(GuiPicture, SavedBmpHoldsTheDrawnShapesAndAgreesWithGetPixel) {
    if (!zrv_test::tool_available("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is needed to run programs that open windows (scripts/setup.sh installs it)";
    zrv_test::temp_dir dir;
    graphics_run result = run_graphics_program(dir.path());
    ASSERT_EQ(result.run.exit_code, 0) << result.run.out << result.run.err;
    ASSERT_GE(result.picture.bytes.size(), 54u) << "graphics.bmp is missing or short\n" << result.run.out;
    expect_bmp_header(&result.picture);
    ASSERT_EQ(result.picture.bytes.size(), 54 + static_cast<size_t>(result.picture.row_size) * result.picture.height);
    expect_shape_colours(result.picture);

    auto printed = printed_pixels(result.run.out);
    ASSERT_GE(printed.size(), 10u) << result.run.out;
    for (const auto& [point, colour] : printed) {
        SCOPED_TRACE("GET PIXEL at " + std::to_string(point.first) + "," + std::to_string(point.second));
        EXPECT_EQ(result.picture.colour(point.first, point.second), colour);
    }
}

// A GUI-subsystem program started without standard output and error: console output goes
// nowhere and the program still runs to its end (its exit code is a colour it read back).
TEST(GuiPrograms, WindowsSubsystemRunsWithoutStandardOutput) {
    if (!zrv_test::tool_available("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is needed to run programs that open windows (scripts/setup.sh installs it)";
    zrv_test::temp_dir dir;
    zrv_test::command_result compiled = zrv_test::run_compiler(
        {"--windows", k_source_dir + "/tests/programs/gui_windows_subsystem.bas", "-o", "subsystem.exe"}, dir.path());
    ASSERT_EQ(compiled.exit_code, 0) << compiled.out << compiled.err;
    zrv_test::command_result ran = zrv_test::run(
        "cd " + quote(dir.path()) + " && (timeout --kill-after=5 120 " + xvfb_run() +
        quote(k_source_dir + "/scripts/wine-run.sh") + " subsystem.exe >&- 2>&- </dev/null; echo \"exit $?\")");
    EXPECT_EQ(ran.out, "exit 42\n") << ran.err;
}

}  // namespace
