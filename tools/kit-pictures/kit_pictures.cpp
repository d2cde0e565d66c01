// Draws the UI kit's pictures into resources/images: the message-box icons,
// the notification icon, the splash picture and the highlighter preview's
// arrow. They are the project's own drawings; run this again after changing
// one and commit the PNG files.
//
//   g++ -std=c++20 -I. tools/kit-pictures/*.cpp $(pkg-config --cflags --libs cairo) -o /tmp/kit_pictures
//   /tmp/kit_pictures resources/images

#include <cairo.h>

#include "tools/art-common/cairo_art.h"

#include <cmath>
#include <cstdio>
#include <string>

// main adds this result into its exit status, like every other picture's result.
bool DrawPreviewArrow(const std::string& dir);

namespace {

// Takes channels from 0 to 255 and an alpha that defaults to opaque.
void Rgb(cairo_t* cr, int r, int g, int b, double a = 1.0) { cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a); }

// A disc with a soft darker rim.
void Disc(cairo_t* cr, double size, int r, int g, int b)
{
    // The vertical gradient runs from 40 brighter at the top, clamped at 255 (a red of 200 gives
    // 240), to the given colour at the bottom. A radius of size/2 − 1.5 keeps the rim inside the
    // image: at 32 the rim reaches 15 units from the centre at 16. The rim is each channel × 3/4
    // in integer maths, so 200, 40, 40 becomes 150, 30, 30. The pattern can be destroyed right
    // after the fill because the context holds its own reference while it is the source.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, size);
    cairo_pattern_add_color_stop_rgb(p, 0, std::min(255, r + 40) / 255.0, std::min(255, g + 40) / 255.0,
                                     std::min(255, b + 40) / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, r / 255.0, g / 255.0, b / 255.0);
    cairo_arc(cr, size / 2, size / 2, size / 2 - 1.5, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    Rgb(cr, r * 3 / 4, g * 3 / 4, b * 3 / 4);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

// Reports the failing path on stderr. The caller still owns the surface and destroys it.
bool Save(cairo_surface_t* s, const std::string& dir, const char* name)
{
    std::string path = dir + "/" + name;
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The new ARGB32 surface starts fully transparent. The context is destroyed before the write, and
// the surface is destroyed whatever Save returns.
template <class Draw>
bool Icon(const std::string& dir, const char* name, int size, Draw draw)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    draw(cr, size);
    cairo_destroy(cr);
    bool ok = Save(s, dir, name);
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;

    // &= does not short-circuit, so every later picture is still written after one fails, and ok
    // stays false once it is false.
    ok &= Icon(dir, "msg_error.png", 32, [](cairo_t* cr, int n) {
        Disc(cr, n, 200, 40, 40);
        Rgb(cr, 255, 255, 255);
        cairo_set_line_width(cr, 3.2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The cross runs from 11 to 21 on both axes, centred on the disc's centre (16, 16) at size
        // 32.
        cairo_move_to(cr, 11, 11);
        cairo_line_to(cr, 21, 21);
        cairo_move_to(cr, 21, 11);
        cairo_line_to(cr, 11, 21);
        cairo_stroke(cr);
    });
    ok &= Icon(dir, "msg_question.png", 32, [](cairo_t* cr, int n) {
        Disc(cr, n, 40, 90, 170);
        Rgb(cr, 255, 255, 255);
        // Centred on the disc, half a unit low.
        art::CentredText(cr, "?", n / 2.0, n / 2.0 + 0.5, 21, true);
    });
    ok &= Icon(dir, "msg_warning.png", 32, [](cairo_t* cr, int) {
        cairo_move_to(cr, 16, 2.5);
        cairo_line_to(cr, 30.5, 28.5);
        cairo_line_to(cr, 1.5, 28.5);
        cairo_close_path(cr);
        // The round joins soften the corners. Half of the 2.5-wide outline lies outside the
        // triangle, so the base edge reaches y 29.75, inside the 32-pixel image.
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 2.5);
        Rgb(cr, 240, 190, 30);
        cairo_fill_preserve(cr);
        Rgb(cr, 200, 150, 20);
        cairo_stroke(cr);
        Rgb(cr, 40, 40, 40);
        cairo_set_line_width(cr, 3.0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 16, 11);
        cairo_line_to(cr, 16, 19.5);
        cairo_stroke(cr);
        // The dot below the bar is still filled in the dark source set above.
        cairo_arc(cr, 16, 24, 1.8, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    ok &= Icon(dir, "msg_info.png", 32, [](cairo_t* cr, int n) {
        Disc(cr, n, 40, 90, 170);
        Rgb(cr, 255, 255, 255);
        cairo_arc(cr, 16, 9.5, 2.2, 0, 2 * M_PI);
        cairo_fill(cr);
        // This context still uses cairo's default butt cap, so the bar ends square at y 14 and y
        // 24.
        cairo_set_line_width(cr, 3.4);
        cairo_move_to(cr, 16, 14);
        cairo_line_to(cr, 16, 24);
        cairo_stroke(cr);
    });
    ok &= Icon(dir, "notification.png", 32, [](cairo_t* cr, int) {
        // A dark rounded tile inset by 1, holding a white ring with a red disc inside it.
        art::RoundedRect(cr, 1, 1, 30, 30, 6);
        Rgb(cr, 45, 48, 56);
        cairo_fill(cr);
        cairo_arc(cr, 16, 16, 9.5, 0, 2 * M_PI);
        Rgb(cr, 255, 255, 255);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_arc(cr, 16, 16, 6, 0, 2 * M_PI);
        Rgb(cr, 226, 46, 46);
        cairo_fill(cr);
    });

    // The splash picture: the product name on a dark field with the record mark.
    {
        const int w = 480, h = 270;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        // The gradient runs diagonally, from lighter at the top left to darker at the bottom
        // right.
        cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, w, h);
        cairo_pattern_add_color_stop_rgb(bg, 0, 0.16, 0.18, 0.22);
        cairo_pattern_add_color_stop_rgb(bg, 1, 0.08, 0.09, 0.12);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source(cr, bg);
        cairo_fill(cr);
        cairo_pattern_destroy(bg);
        // The mark is centred vertically (135 of 270), with a white ring around a red disc.
        cairo_arc(cr, 120, 135, 46, 0, 2 * M_PI);
        Rgb(cr, 255, 255, 255);
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
        cairo_arc(cr, 120, 135, 30, 0, 2 * M_PI);
        Rgb(cr, 226, 46, 46);
        cairo_fill(cr);
        Rgb(cr, 255, 255, 255);
        // TextAt puts the text on its baseline, so the smaller line at y 168 sits under the name
        // at 140.
        art::TextAt(cr, "Vantyra", 190, 140, 40, true);
        Rgb(cr, 190, 195, 205);
        art::TextAt(cr, "Screen Recorder", 192, 168, 16, false);
        Rgb(cr, 226, 46, 46);
        // A 6-pixel red band along the bottom edge.
        cairo_rectangle(cr, 0, h - 6, w, 6);
        cairo_fill(cr);
        cairo_destroy(cr);
        ok &= Save(s, dir, "splash.png");
        cairo_surface_destroy(s);
    }
    ok &= DrawPreviewArrow(dir);
    // Returns 1 when any picture failed and 0 when all were written.
    return ok ? 0 : 1;
}
