// Draws the shell's pictures: the application and tray icons, the jump-list
// icons, the command strips of the widget, menus and selection bar, the
// status display's small pictures, the countdown's clapperboard, the About
// picture, the Info tiles, the thumbnail-button strips and the icon theme's
// application icons. They are the project's own drawings. Run it again after
// changing a drawing and commit the PNG files; the build only embeds them.
//
//   g++ -std=c++20 -I. -O1 tools/shell-art/shell_art.cpp $(pkg-config --cflags --libs cairo) -o /tmp/shell_art
//   /tmp/shell_art resources [CONTACT_SHEET_BASE]
//
// With CONTACT_SHEET_BASE it also writes BASE_1.png, BASE_2.png ...: every
// picture enlarged on a light and on a dark ground, to look at.
//
// Every glyph is drawn on a 24-unit grid and scaled to the size class
// (16, 20, 24 or 32 pixels); sizes and layouts are those the code slices by.

#include <cairo.h>

#include "tools/art-common/cairo_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

double Rad(double degrees) { return degrees * kPi / 180.0; }

struct Colour {
    int r, g, b;
};

// One palette for every picture: red records, amber pauses, slate is neutral.
constexpr Colour kRed{226, 46, 46};
constexpr Colour kRedDark{178, 28, 28};
constexpr Colour kRedLight{255, 196, 196};
constexpr Colour kAmber{240, 158, 18};
constexpr Colour kAmberDark{196, 118, 6};
constexpr Colour kGreen{40, 156, 74};
constexpr Colour kBlue{38, 108, 196};
constexpr Colour kSlate{58, 64, 76};
constexpr Colour kSlateLight{205, 210, 218};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kDarkSlateGrey{47, 79, 79};
constexpr Colour kOrange{255, 140, 0};

void Set(cairo_t* cr, Colour c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

// One device pixel in the current user units.
double Px(cairo_t* cr)
{
    double dx = 1, dy = 0;
    cairo_device_to_user_distance(cr, &dx, &dy);
    return std::hypot(dx, dy);
}

// A rectangle whose edges fall on whole device pixels, so small bars stay crisp.
void SnappedRect(cairo_t* cr, double x0, double y0, double x1, double y1)
{
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    x0 = std::round(x0);
    y0 = std::round(y0);
    x1 = std::max(x0 + 1, std::round(x1));
    y1 = std::max(y0 + 1, std::round(y1));
    cairo_device_to_user(cr, &x0, &y0);
    cairo_device_to_user(cr, &x1, &y1);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
}

void Disc(cairo_t* cr, double cx, double cy, double r, Colour fill)
{
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    Set(cr, fill);
    cairo_fill(cr);
}

void Line(cairo_t* cr, double x0, double y0, double x1, double y1)
{
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

void Ring(cairo_t* cr, double cx, double cy, double r, double width, Colour c)
{
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    Set(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// The four corners of a capture frame around a centre, each with two arms
// pointing inwards.
void CaptureCorners(cairo_t* cr, double cx, double cy, double half, double arm, double width, Colour c)
{
    for (int sx : {-1, 1}) {
        for (int sy : {-1, 1}) {
            const double x = cx + sx * half, y = cy + sy * half;
            cairo_move_to(cr, x, y - sy * arm);
            cairo_line_to(cr, x, y);
            cairo_line_to(cr, x - sx * arm, y);
        }
    }
    Set(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// A crisp edge one pixel wide just inside a pixel-aligned rectangle.
void InnerEdge(cairo_t* cr, double x0, double y0, double x1, double y1, Colour c)
{
    cairo_save(cr);
    SnappedRect(cr, x0, y0, x1, y1);
    cairo_clip_preserve(cr);
    Set(cr, c);
    cairo_set_line_width(cr, 2 * Px(cr));
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Stroke(cairo_t* cr, Colour c, double width)
{
    Set(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// A filled arrowhead whose tip is at (x, y), pointing along the angle.
void ArrowHead(cairo_t* cr, double x, double y, double angle, double length, double halfWidth, Colour c)
{
    const double ux = std::cos(angle), uy = std::sin(angle);
    const double bx = x - ux * length, by = y - uy * length;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, bx - uy * halfWidth, by + ux * halfWidth);
    cairo_line_to(cr, bx + uy * halfWidth, by - ux * halfWidth);
    cairo_close_path(cr);
    Set(cr, c);
    cairo_fill(cr);
}

// An arc drawn clockwise from a to b (degrees) with an arrowhead at b, the
// way the arc turns.
void ArcArrow(cairo_t* cr, double cx, double cy, double r, double a, double b, double width, Colour c,
              double headLength, double headHalf)
{
    // Leave room for the head so the line does not show past its tip.
    const double trim = (headLength * 0.6) / r;
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, Rad(a), Rad(b) - trim);
    Set(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
    const double tipAngle = Rad(b) + headLength * 0.35 / r;
    const double tx = cx + r * std::cos(tipAngle), ty = cy + r * std::sin(tipAngle);
    ArrowHead(cr, tx, ty, Rad(b) + kPi / 2, headLength, headHalf, c);
}

void Text(cairo_t* cr, const char* text, double cx, double cy, double size, bool bold, Colour c)
{
    Set(cr, c);
    art::CentredText(cr, text, cx, cy, size, bold);
}

// ---------------------------------------------------------------------------
// Glyphs on the 24-unit grid. Each draws into (0,0)-(24,24) of the current
// user space; the caller has scaled it to the picture's size.

using Glyph = std::function<void(cairo_t*)>;

void RecordGlyph(cairo_t* cr)
{
    Disc(cr, 12, 12, 8.5, kRed);
    cairo_arc(cr, 12, 12, 8.5 - Px(cr) / 2, 0, 2 * kPi);
    Set(cr, kRedDark);
    cairo_set_line_width(cr, Px(cr));
    cairo_stroke(cr);
}

void PauseGlyph(cairo_t* cr)
{
    SnappedRect(cr, 5.5, 4.5, 10.5, 19.5);
    SnappedRect(cr, 13.5, 4.5, 18.5, 19.5);
    Set(cr, kAmber);
    cairo_fill(cr);
}

void ResumeGlyph(cairo_t* cr)
{
    RecordGlyph(cr);
    cairo_move_to(cr, 9.5, 7.5);
    cairo_line_to(cr, 17, 12);
    cairo_line_to(cr, 9.5, 16.5);
    cairo_close_path(cr);
    Set(cr, kWhite);
    cairo_fill(cr);
}

void StopGlyph(cairo_t* cr)
{
    art::RoundedRect(cr, 5, 5, 14, 14, 2.2);
    Set(cr, kSlate);
    cairo_fill(cr);
}

void RestartGlyph(cairo_t* cr)
{
    ArcArrow(cr, 12, 12, 7.5, -50, 235, 2.6, kSlate, 5.5, 3.6);
    Disc(cr, 12, 12, 3.2, kRed);
}

void CancelGlyph(cairo_t* cr)
{
    Line(cr, 6.5, 6.5, 17.5, 17.5);
    Line(cr, 17.5, 6.5, 6.5, 17.5);
    Stroke(cr, kRedDark, 3.4);
}

// The monitor with its whole screen marked as the capture area.
void FullScreenGlyph(cairo_t* cr)
{
    art::RoundedRect(cr, 2, 3.5, 20, 14, 1.5);
    Set(cr, kSlate);
    cairo_fill(cr);
    SnappedRect(cr, 4, 5.5, 20, 15.5);
    Set(cr, kRedLight);
    cairo_fill(cr);
    InnerEdge(cr, 4, 5.5, 20, 15.5, kRed);
    SnappedRect(cr, 10, 17.5, 14, 19.5);
    SnappedRect(cr, 7, 19.5, 17, 21.5);
    Set(cr, kSlate);
    cairo_fill(cr);
}

// A selected rectangle as the selection window draws it: red edge, light
// red inside, handles at the corners.
void RectangleGlyph(cairo_t* cr)
{
    SnappedRect(cr, 4, 5, 20, 19);
    Set(cr, kRedLight);
    cairo_fill(cr);
    InnerEdge(cr, 4, 5, 20, 19, kRed);
    for (double x : {4.0, 20.0}) {
        for (double y : {5.0, 19.0})
            SnappedRect(cr, x - 2, y - 2, x + 2, y + 2);
    }
    Set(cr, kRed);
    cairo_fill(cr);
}

// A window: title bar over a light body.
void WindowGlyph(cairo_t* cr)
{
    art::RoundedRect(cr, 2.5, 3.5, 19, 17, 1.5);
    Set(cr, kSlate);
    cairo_fill(cr);
    SnappedRect(cr, 4.5, 8.5, 19.5, 18.5);
    Set(cr, kWhite);
    cairo_fill(cr);
    Disc(cr, 17.6, 6, 1.1, kRed);
}

enum class Zoom { kIn, kOut };

void MagnifierGlyph(cairo_t* cr, Zoom zoom)
{
    cairo_new_path(cr);
    cairo_arc(cr, 10, 10, 6.5, 0, 2 * kPi);
    Set(cr, kWhite);
    cairo_fill_preserve(cr);
    Stroke(cr, kSlate, 2.4);
    Line(cr, 15, 15, 20, 20);
    Stroke(cr, kSlate, 3.6);
    Line(cr, 6.8, 10, 13.2, 10);
    if (zoom == Zoom::kIn)
        Line(cr, 10, 6.8, 10, 13.2);
    Stroke(cr, kBlue, 2.2);
}

void AutoPanGlyph(cairo_t* cr)
{
    Line(cr, 12, 5, 12, 19);
    Line(cr, 5, 12, 19, 12);
    Stroke(cr, kSlate, 2.2);
    ArrowHead(cr, 12, 2, -kPi / 2, 5, 3.6, kSlate);
    ArrowHead(cr, 12, 22, kPi / 2, 5, 3.6, kSlate);
    ArrowHead(cr, 2, 12, kPi, 5, 3.6, kSlate);
    ArrowHead(cr, 22, 12, 0, 5, 3.6, kSlate);
    Disc(cr, 12, 12, 2.8, kBlue);
}

// The record widget in small: the time display over its row of buttons.
void WidgetGlyph(cairo_t* cr)
{
    art::RoundedRect(cr, 2.5, 4, 19, 16, 2.2);
    Set(cr, kSlate);
    cairo_fill(cr);
    SnappedRect(cr, 5, 6.5, 19, 11.5);
    Set(cr, kSlateLight);
    cairo_fill(cr);
    Disc(cr, 8, 15.7, 2, kRed);
    SnappedRect(cr, 12, 14.5, 14, 16.5);
    SnappedRect(cr, 16, 14.5, 18, 16.5);
    Set(cr, kSlateLight);
    cairo_fill(cr);
}

void HistoryGlyph(cairo_t* cr)
{
    ArcArrow(cr, 12, 12, 8, 205, 505, 2.3, kSlate, 5, 3.4);
    Line(cr, 12, 12, 12, 7);
    Line(cr, 12, 12, 15.5, 14.5);
    Stroke(cr, kSlate, 2.2);
}

void GearGlyph(cairo_t* cr)
{
    const int teeth = 8;
    const double outer = 10, inner = 7.4;
    cairo_new_path(cr);
    for (int i = 0; i < teeth; ++i) {
        const double a = 2 * kPi * i / teeth;
        const double half = kPi / teeth;
        const double points[4][2] = {{inner, a - half * 0.95}, {outer, a - half * 0.5}, {outer, a + half * 0.5},
                                     {inner, a + half * 0.95}};
        for (const auto& p : points) {
            const double x = 12 + p[0] * std::cos(p[1]), y = 12 + p[0] * std::sin(p[1]);
            if (i == 0 && &p == &points[0])
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 12, 12, 3.4, 0, 2 * kPi);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    Set(cr, kSlate);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void InfoGlyph(cairo_t* cr)
{
    Disc(cr, 12, 12, 9.5, kBlue);
    Disc(cr, 12, 7, 1.9, kWhite);
    SnappedRect(cr, 10.5, 10, 13.5, 18);
    Set(cr, kWhite);
    cairo_fill(cr);
}

void HelpGlyph(cairo_t* cr)
{
    Disc(cr, 12, 12, 9.5, kBlue);
    Text(cr, "?", 12, 12.3, 15, true, kWhite);
}

void ExitGlyph(cairo_t* cr)
{
    cairo_new_path(cr);
    cairo_arc(cr, 12, 13, 7.5, Rad(-55), Rad(235));
    Stroke(cr, kSlate, 2.6);
    Line(cr, 12, 3, 12, 11.5);
    Stroke(cr, kRed, 2.8);
}

// Profiles: settings sliders.
void ProfilesGlyph(cairo_t* cr)
{
    const double rows[3] = {6, 12, 18}, knobs[3] = {15, 8.5, 13};
    for (int i = 0; i < 3; ++i) {
        Line(cr, 3.5, rows[i], 20.5, rows[i]);
        Stroke(cr, kSlate, 2);
    }
    for (int i = 0; i < 3; ++i) {
        cairo_new_path(cr);
        cairo_arc(cr, knobs[i], rows[i], 2.7, 0, 2 * kPi);
        Set(cr, kBlue);
        cairo_fill_preserve(cr);
        Set(cr, kWhite);
        cairo_set_line_width(cr, Px(cr));
        cairo_stroke(cr);
    }
}

void CloneGlyph(cairo_t* cr)
{
    for (double o : {0.0, 6.0}) {
        art::RoundedRect(cr, 3.5 + o, 3 + o, 11.5, 13.5, 1.2);
        Set(cr, kWhite);
        cairo_fill_preserve(cr);
        Stroke(cr, kSlate, 2);
    }
}

void RenameGlyph(cairo_t* cr)
{
    Line(cr, 3, 21, 21, 21);
    Stroke(cr, kSlate, 1.8);
    cairo_save(cr);
    cairo_translate(cr, 5.5, 17.5);
    cairo_rotate(cr, Rad(-45));
    // Along the x axis: tip at 0, body to the right.
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 4.5, -2.6);
    cairo_line_to(cr, 4.5, 2.6);
    cairo_close_path(cr);
    Set(cr, kSlate);
    cairo_fill(cr);
    cairo_rectangle(cr, 4.5, -2.6, 10.5, 5.2);
    Set(cr, kAmber);
    cairo_fill(cr);
    cairo_rectangle(cr, 15, -2.6, 3, 5.2);
    Set(cr, kRed);
    cairo_fill(cr);
    cairo_restore(cr);
}

void DeleteGlyph(cairo_t* cr)
{
    SnappedRect(cr, 9.5, 2.5, 14.5, 4.5);
    SnappedRect(cr, 4, 4.5, 20, 7);
    Set(cr, kSlate);
    cairo_fill(cr);
    cairo_move_to(cr, 5.5, 8.5);
    cairo_line_to(cr, 18.5, 8.5);
    cairo_line_to(cr, 17.3, 21.5);
    cairo_line_to(cr, 6.7, 21.5);
    cairo_close_path(cr);
    cairo_fill(cr);
    for (double x : {9.5, 14.5}) {
        Line(cr, x, 11.5, x, 18.5);
        Stroke(cr, kSlateLight, 1.5);
    }
}

// The selection bar's three: apply, reset, cancel.
void ApplyGlyph(cairo_t* cr)
{
    cairo_move_to(cr, 4.5, 12.5);
    cairo_line_to(cr, 9.8, 17.8);
    cairo_line_to(cr, 19.8, 6.2);
    Stroke(cr, kGreen, 3.8);
}

void ResetGlyph(cairo_t* cr)
{
    ArcArrow(cr, 12, 12, 7.5, 200, 335, 2.6, kBlue, 5.5, 3.8);
    ArcArrow(cr, 12, 12, 7.5, 20, 155, 2.6, kBlue, 5.5, 3.8);
}

void NoEntryGlyph(cairo_t* cr)
{
    Disc(cr, 12, 12, 9.5, kRed);
    art::RoundedRect(cr, 6, 10.2, 12, 3.6, 0.8);
    Set(cr, kWhite);
    cairo_fill(cr);
}

void Blank(cairo_t*) {}

// ---------------------------------------------------------------------------
// Pictures.

struct Picture {
    cairo_surface_t* surface;
    cairo_t* cr;
    Picture(int w, int h)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface))
    {
    }
    ~Picture()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

std::string g_root;
bool g_ok = true;
std::vector<std::string> g_written;  // for the contact sheet

void Save(Picture& p, const std::string& relative)
{
    cairo_surface_flush(p.surface);
    const std::string path = g_root + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (cairo_surface_write_to_png(p.surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        g_ok = false;
        return;
    }
    g_written.push_back(path);
}

// Dark strokes vanish on a dark menu or panel: a soft light rim one pixel
// wide goes under the dark parts of a picture (on a light ground it does not
// show). Coloured and light parts get little or none. The rim stays off the
// outermost pixels of each cell of a strip, so that neighbours never touch.
void AddLightRim(cairo_surface_t* surface, int cell)
{
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    auto pixel = [&](int x, int y) { return reinterpret_cast<std::uint32_t*>(data + y * stride) + x; };
    // How much each pixel asks for a rim: its cover times its darkness.
    std::vector<double> want(static_cast<size_t>(w) * h, 0.0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = *pixel(x, y);
            const double a = (v >> 24) / 255.0;
            if (a <= 0)
                continue;
            const double r = ((v >> 16) & 0xFF) / 255.0 / a, g = ((v >> 8) & 0xFF) / 255.0 / a,
                         b = (v & 0xFF) / 255.0 / a;
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            want[static_cast<size_t>(y) * w + x] = a * std::clamp((0.40 - luma) / 0.14, 0.0, 1.0);
        }
    }
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 0; x < w; ++x) {
            if (x % cell == 0 || x % cell == cell - 1)
                continue;
            double rim = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || nx / cell != x / cell)
                        continue;
                    const double weight = (dx != 0 && dy != 0) ? 0.6 : 1.0;
                    rim = std::max(rim, weight * want[static_cast<size_t>(ny) * w + nx]);
                }
            }
            rim *= 0.8;
            if (rim <= 0)
                continue;
            // The picture over a white rim (premultiplied "over").
            std::uint32_t& v = *pixel(x, y);
            const double a = (v >> 24) / 255.0;
            const double under = rim * (1 - a);
            auto channel = [&](int shift) {
                return static_cast<std::uint32_t>(std::lround(((v >> shift) & 0xFF) + 255.0 * under)) << shift;
            };
            v = channel(24) | channel(16) | channel(8) | channel(0);
        }
    }
    cairo_surface_mark_dirty(surface);
}

enum class Rim { kLight, kNone };

// Glyphs side by side, each size x size.
void Strip(const std::string& relative, int size, const std::vector<Glyph>& glyphs, Rim rim = Rim::kLight)
{
    Picture p(size * static_cast<int>(glyphs.size()), size);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        cairo_save(p.cr);
        cairo_rectangle(p.cr, static_cast<double>(i) * size, 0, size, size);
        cairo_clip(p.cr);
        cairo_translate(p.cr, static_cast<double>(i) * size, 0);
        cairo_scale(p.cr, size / 24.0, size / 24.0);
        glyphs[i](p.cr);
        cairo_restore(p.cr);
    }
    if (rim == Rim::kLight)
        AddLightRim(p.surface, size);
    Save(p, relative);
}

void Single(const std::string& relative, int size, const Glyph& glyph, Rim rim = Rim::kLight)
{
    Strip(relative, size, {glyph}, rim);
}

// The application's mark: a rounded square with the white ring and the
// record dot (from 48 pixels up, capture corners frame it), or with pause
// bars for the paused tray icon.
enum class MarkCentre { kRecordDot, kPauseBars };

void AppMark(cairo_t* cr, double n, Colour top, Colour bottom, Colour ring, Colour dot, MarkCentre centre)
{
    const double inset = n <= 24 ? 0.5 : n / 32.0;
    const double side = n - 2 * inset;
    art::RoundedRect(cr, inset, inset, side, side, n * 0.2);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, inset, 0, inset + side);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r / 255.0, top.g / 255.0, top.b / 255.0);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r / 255.0, bottom.g / 255.0, bottom.b / 255.0);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);

    const double c = n / 2;
    if (centre == MarkCentre::kPauseBars) {
        const double w = n * 0.16, h = n * 0.5, gap = n * 0.12;
        cairo_rectangle(cr, std::round(c - gap / 2 - w), std::round(c - h / 2), std::round(w), std::round(h));
        cairo_rectangle(cr, std::round(c + gap / 2), std::round(c - h / 2), std::round(w), std::round(h));
        Set(cr, dot);
        cairo_fill(cr);
        return;
    }
    if (n >= 48)
        CaptureCorners(cr, c, c, n * 0.34, n * 0.13, std::max(1.5, n * 0.03), Colour{150, 158, 172});
    Ring(cr, c, c, n * 0.29, std::max(1.5, n * 0.075), ring);
    Disc(cr, c, c, n * 0.18, dot);
}

void AppIcon(const std::string& relative, int n)
{
    Picture p(n, n);
    AppMark(p.cr, n, Colour{66, 71, 84}, Colour{32, 35, 42}, kWhite, kRed, MarkCentre::kRecordDot);
    Save(p, relative);
}

// The level strip: eight segments three pixels high, one clear row between
// them, red and orange at the top and dark slate grey below; the top row is
// clear so that the lowest segment stands on the bottom edge.
void LevelStrip(const std::string& relative)
{
    Picture p(16, 32);
    for (int k = 0; k < 8; ++k) {
        const Colour c = k == 0 ? kRed : k == 1 ? kOrange : kDarkSlateGrey;
        cairo_rectangle(p.cr, 0, 1 + 4 * k, 16, 3);
        Set(p.cr, c);
        cairo_fill(p.cr);
    }
    Save(p, relative);
}

// Speaker on a 16-unit grid, with sound waves or a red cross.
enum class Sound { kOff, kOn };

void Speaker(const std::string& relative, Sound sound)
{
    Picture p(16, 16);
    cairo_t* cr = p.cr;
    cairo_rectangle(cr, 1, 5.5, 3.5, 5);
    cairo_move_to(cr, 4.5, 5.5);
    cairo_line_to(cr, 8.5, 2);
    cairo_line_to(cr, 8.5, 14);
    cairo_line_to(cr, 4.5, 10.5);
    cairo_close_path(cr);
    Set(cr, kSlate);
    cairo_fill(cr);
    if (sound == Sound::kOn) {
        for (double r : {3.0, 5.8}) {
            cairo_new_path(cr);
            cairo_arc(cr, 8.5, 8, r, Rad(-50), Rad(50));
            Set(cr, kBlue);
            cairo_set_line_width(cr, 1.6);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(cr);
        }
    } else {
        Line(cr, 10.5, 5.5, 15, 10.5);
        Line(cr, 15, 5.5, 10.5, 10.5);
        Stroke(cr, kRed, 1.8);
    }
    AddLightRim(p.surface, 16);
    Save(p, relative);
}

// The countdown's background: a film clapperboard in light greys, shown
// faintly behind the number.
void Clapperboard(const std::string& relative)
{
    Picture p(236, 213);
    cairo_t* cr = p.cr;
    const Colour board{150, 156, 168}, light{222, 226, 232}, dark{64, 68, 78}, lines{118, 124, 136};

    // Board.
    art::RoundedRect(cr, 14, 104, 208, 103, 10);
    Set(cr, board);
    cairo_fill(cr);
    // Striped band on the board's top.
    auto stripes = [&](double x, double y, double w, double h) {
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        Set(cr, dark);
        cairo_paint(cr);
        for (double sx = x - h; sx < x + w + h; sx += 40) {
            cairo_move_to(cr, sx, y + h);
            cairo_line_to(cr, sx + 20, y + h);
            cairo_line_to(cr, sx + 20 + h * 0.8, y);
            cairo_line_to(cr, sx + h * 0.8, y);
            cairo_close_path(cr);
        }
        Set(cr, light);
        cairo_fill(cr);
        cairo_restore(cr);
    };
    stripes(14, 78, 208, 26);
    // Lines on the board where a scene and take would be written.
    for (double y : {140.0, 174.0})
        cairo_rectangle(cr, 30, y, 176, 4);
    cairo_rectangle(cr, 116, 144, 4, 30);
    Set(cr, lines);
    cairo_fill(cr);
    // The open clapper stick, hinged at the top-left corner.
    cairo_save(cr);
    cairo_translate(cr, 16, 76);
    cairo_rotate(cr, Rad(-14));
    stripes(0, -26, 204, 26);
    cairo_restore(cr);
    // Hinge.
    Disc(cr, 20, 77, 7, light);
    Disc(cr, 20, 77, 3.5, dark);
    Save(p, relative);
}

// The About box's picture: the product's mark over a dark field, with its
// name below.
void AboutPicture(const std::string& relative)
{
    const int w = 171, h = 256;
    Picture p(w, h);
    cairo_t* cr = p.cr;
    cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, w * 0.4, h);
    cairo_pattern_add_color_stop_rgb(bg, 0, 0.17, 0.19, 0.23);
    cairo_pattern_add_color_stop_rgb(bg, 1, 0.07, 0.08, 0.11);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, bg);
    cairo_fill(cr);
    cairo_pattern_destroy(bg);

    const double cx = w / 2.0, cy = 96;
    CaptureCorners(cr, cx, cy, 60, 18, 3, Colour{120, 128, 142});
    Ring(cr, cx, cy, 38, 6, kWhite);
    Disc(cr, cx, cy, 25, kRed);

    Text(cr, "Vantyra", cx, 192, 27, true, kWhite);
    Text(cr, "Screen Recorder", cx, 216, 12, false, Colour{186, 192, 204});
    cairo_rectangle(cr, 0, h - 5, w, 5);
    Set(cr, kRed);
    cairo_fill(cr);
    Save(p, relative);
}

// Info tiles: white pictograms for a coloured tile, with room around them.
void TileAbout(cairo_t* cr)
{
    Ring(cr, 12, 12, 8, 1.7, kWhite);
    Disc(cr, 12, 12, 4.6, kWhite);
}

void TileUpdates(cairo_t* cr)
{
    ArcArrow(cr, 12, 12, 8, 200, 330, 1.6, kWhite, 4, 2.6);
    ArcArrow(cr, 12, 12, 8, 20, 150, 1.6, kWhite, 4, 2.6);
    Line(cr, 12, 7.5, 12, 14);
    Stroke(cr, kWhite, 1.7);
    ArrowHead(cr, 12, 16.8, kPi / 2, 4, 2.8, kWhite);
}

void TileContact(cairo_t* cr)
{
    art::RoundedRect(cr, 3.5, 6.5, 17, 12, 1);
    Set(cr, kWhite);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    cairo_move_to(cr, 4, 7.5);
    cairo_line_to(cr, 12, 13.5);
    cairo_line_to(cr, 20, 7.5);
    Stroke(cr, kWhite, 1.6);
}

void TileHelp(cairo_t* cr)
{
    Ring(cr, 12, 12, 8, 1.7, kWhite);
    Text(cr, "?", 12, 12.2, 11, true, kWhite);
}

// ---------------------------------------------------------------------------
// The contact sheet: every picture enlarged, on a light and a dark ground,
// in pages of at most about 1400 pixels: BASE_1.png, BASE_2.png ...

void ContactSheet(const std::string& base)
{
    struct Item {
        cairo_surface_t* s;
        int zoom, x, y, page;
        std::string name;
    };
    std::vector<Item> items;
    const int sheetW = 1800, maxH = 1400, pad = 12, label = 14;
    int x = pad, y = pad, rowH = 0, page = 0;
    for (const std::string& file : g_written) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int zoom = std::max(1, std::min({6, 1776 / w, 192 / h}));
        const int cellW = std::max(w * zoom, 110), cellH = 2 * h * zoom + label;
        if (x + cellW + pad > sheetW) {
            x = pad;
            y += rowH + pad;
            rowH = 0;
        }
        if (y + cellH + pad > maxH) {
            ++page;
            x = pad;
            y = pad;
            rowH = 0;
        }
        std::string name = std::filesystem::path(file).parent_path().parent_path().filename().string();
        name = (name == "hicolor" || name.find('x') != std::string::npos ? name + "/" : std::string()) +
               std::filesystem::path(file).filename().string();
        items.push_back({s, zoom, x, y, page, name});
        x += cellW + pad;
        rowH = std::max(rowH, cellH);
    }
    for (int pg = 0; pg <= page; ++pg) {
        Picture p(sheetW, maxH);
        cairo_t* cr = p.cr;
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
        cairo_paint(cr);
        for (const Item& it : items) {
            if (it.page != pg)
                continue;
            const int w = cairo_image_surface_get_width(it.s), h = cairo_image_surface_get_height(it.s);
            for (int half = 0; half < 2; ++half) {
                const int top = it.y + label + half * h * it.zoom;
                // Light ground (the widget's silver-white), then a dark panel.
                cairo_rectangle(cr, it.x, top, w * it.zoom, h * it.zoom);
                if (half == 0)
                    cairo_set_source_rgb(cr, 0.93, 0.93, 0.94);
                else
                    cairo_set_source_rgb(cr, 0.16, 0.17, 0.2);
                cairo_fill(cr);
                cairo_save(cr);
                cairo_translate(cr, it.x, top);
                cairo_scale(cr, it.zoom, it.zoom);
                cairo_set_source_surface(cr, it.s, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
            art::TextAt(cr, (it.name + " x" + std::to_string(it.zoom)).c_str(), it.x, it.y + 10, 10, false);
        }
        cairo_surface_write_to_png(p.surface, (base + "_" + std::to_string(pg + 1) + ".png").c_str());
    }
    for (const Item& it : items)
        cairo_surface_destroy(it.s);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s RESOURCES_FOLDER [CONTACT_SHEET_BASE]\n", argv[0]);
        return 2;
    }
    g_root = argv[1];

    const Glyph record = RecordGlyph, pause = PauseGlyph, resume = ResumeGlyph, stop = StopGlyph,
                restart = RestartGlyph, cancel = CancelGlyph, fullScreen = FullScreenGlyph,
                rectangle = RectangleGlyph, window = WindowGlyph, autoPan = AutoPanGlyph, widget = WidgetGlyph,
                history = HistoryGlyph, options = GearGlyph, info = InfoGlyph, help = HelpGlyph, exitApp = ExitGlyph,
                profiles = ProfilesGlyph, clone = CloneGlyph, rename = RenameGlyph, remove = DeleteGlyph,
                apply = ApplyGlyph, reset = ResetGlyph, noEntry = NoEntryGlyph, blank = Blank;
    const Glyph zoomIn = [](cairo_t* cr) { MagnifierGlyph(cr, Zoom::kIn); };
    const Glyph zoomOut = [](cairo_t* cr) { MagnifierGlyph(cr, Zoom::kOut); };

    // Application icon (embedded) and the icon theme's copies.
    AppIcon("images/app_icon.png", 48);
    for (int n : {16, 22, 24, 32, 48, 64, 128, 256})
        AppIcon("icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/vantyra.png", n);

    // Tray icons: idle neutral, recording red, paused amber.
    {
        Picture idle(32, 32), recording(32, 32), paused(32, 32);
        AppMark(idle.cr, 32, Colour{66, 71, 84}, Colour{32, 35, 42}, kWhite, Colour{176, 182, 194}, MarkCentre::kRecordDot);
        AppMark(recording.cr, 32, Colour{238, 72, 72}, Colour{196, 30, 30}, kWhite, kWhite, MarkCentre::kRecordDot);
        AppMark(paused.cr, 32, Colour{248, 178, 48}, Colour{222, 140, 10}, kSlate, kSlate, MarkCentre::kPauseBars);
        Save(idle, "images/tray_idle.png");
        Save(recording, "images/tray_recording.png");
        Save(paused, "images/tray_paused.png");
    }

    // Jump-list icons, positions 1 to 13.
    const std::vector<std::pair<const char*, Glyph>> jump = {
        {"record", record},   {"full_screen", fullScreen}, {"rectangle", rectangle}, {"window", window},
        {"pause", pause},     {"resume", resume},          {"stop", stop},           {"restart", restart},
        {"cancel", cancel},   {"zoom_in", zoomIn},         {"zoom_out", zoomOut},    {"history", history},
        {"options", options},
    };
    for (size_t i = 0; i < jump.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "images/jump_%02zu_%s.png", i + 1, jump[i].first);
        Single(name, 32, jump[i].second);
    }

    // Status display: sound, levels, capture modes.
    Speaker("images/sound_off.png", Sound::kOff);
    Speaker("images/sound_on.png", Sound::kOn);
    LevelStrip("images/sound_levels.png");
    Single("images/mode_full_screen.png", 24, fullScreen);
    Single("images/mode_rectangle.png", 24, rectangle);
    Single("images/mode_window.png", 24, window);

    for (int size : {16, 20, 24}) {
        const std::string s = std::to_string(size);
        // Command images in the order of the command toolbars (25 positions;
        // the first and the two after Full Screen belong to no command).
        Strip("images/commands_" + s + ".png", size,
              {blank, widget, record, pause, resume, stop, restart, cancel, fullScreen, blank, blank, rectangle,
               zoomIn, zoomOut, autoPan, widget, history, options, info, help, exitApp, profiles, clone, rename,
               remove});
        Strip("images/area_commands_" + s + ".png", size, {apply, reset, noEntry});
        Strip("images/menu_idle_" + s + ".png", size, {record, options, history});
        Strip("images/menu_recording_" + s + ".png", size, {pause, stop, restart, cancel});
        Strip("images/menu_paused_" + s + ".png", size, {resume, stop, restart, cancel});
        // Thumbnail buttons: record, pause, resume, stop, restart, cancel and
        // the zoom pair.
        Strip("images/thumb_buttons_" + s + ".png", size,
              {record, pause, resume, stop, restart, cancel, zoomIn, zoomOut});
        const std::string t = std::to_string(size * 3);
        Single("images/tile_about_" + t + ".png", size * 3, TileAbout, Rim::kNone);
        Single("images/tile_updates_" + t + ".png", size * 3, TileUpdates, Rim::kNone);
        Single("images/tile_contact_" + t + ".png", size * 3, TileContact, Rim::kNone);
        Single("images/tile_help_" + t + ".png", size * 3, TileHelp, Rim::kNone);
    }

    Clapperboard("images/clapperboard.png");
    AboutPicture("images/about.png");

    if (argc == 3)
        ContactSheet(argv[2]);
    return g_ok ? 0 : 1;
}
