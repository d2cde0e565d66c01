// Draws the pictures of the Options window's page list: one strip per size
// (32, 40 and 48 pixels square), seven pictures in page order: Preferences,
// Hot-Keys, Source, Video, Sound, Output, After recording. They are the
// project's own drawings; run this again after changing one and commit the
// PNG files.
//
//   g++ -std=c++20 -I. tools/options-art/options_art.cpp $(pkg-config --cflags --libs cairo) -o /tmp/options_art
//   /tmp/options_art resources/images

#include <cairo.h>

#include "tools/art-common/cairo_art.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

void Rgb(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

// Each glyph draws on a 24-unit square.
void Gear(cairo_t* cr)
{
    const int teeth = 8;
    cairo_new_path(cr);
    // Sixteen half-steps of pi/8 each go round the centre: even steps draw an arc at radius 10.5
    // (a tooth top), odd steps at 8.0 (a gap). For example, step 0 covers 0 to pi/8 at 10.5 and
    // step 1 covers pi/8 to pi/4 at 8.0. cairo_arc joins each arc to the end of the one before
    // with a straight line, and those joins form the tooth flanks.
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = i * kPi / teeth, a1 = (i + 1) * kPi / teeth;
        const double r = (i % 2 == 0) ? 10.5 : 8.0;
        cairo_arc(cr, 12, 12, r, a0, a1);
    }
    cairo_close_path(cr);
    Rgb(cr, 96, 110, 128);
    cairo_fill(cr);
    // The hub is painted over the gear in white, not cut out of it, so the centre stays opaque.
    cairo_arc(cr, 12, 12, 3.6, 0, 2 * kPi);
    Rgb(cr, 255, 255, 255);
    cairo_fill(cr);
}

void Key(cairo_t* cr)
{
    art::RoundedRect(cr, 1.5, 5, 21, 14, 2.5);
    Rgb(cr, 70, 78, 90);
    cairo_fill(cr);
    Rgb(cr, 235, 238, 242);
    // Key caps sit at x = 3.5, 8.1, 12.7 and 17.3; the last ends at 20.7, inside the body's right
    // edge at 22.5. The space bar is added below them, and all of them are filled together by the
    // single fill.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            cairo_rectangle(cr, 3.5 + col * 4.6, 7 + row * 4, 3.4, 2.8);
    cairo_rectangle(cr, 6, 15, 12, 2.4);
    cairo_fill(cr);
}

void Screen(cairo_t* cr)
{
    art::RoundedRect(cr, 1.5, 3, 21, 14, 1.5);
    Rgb(cr, 50, 60, 72);
    cairo_fill(cr);
    cairo_rectangle(cr, 3, 4.5, 18, 11);
    Rgb(cr, 80, 160, 225);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.2);
    // Two on and 1.5 off gives the dashed outline of a selected area inside the blue screen.
    cairo_set_dash(cr, (const double[]){2.0, 1.5}, 2, 0);
    cairo_rectangle(cr, 7.5, 7.5, 9, 5.5);
    Rgb(cr, 255, 255, 255);
    cairo_stroke(cr);
    // The dash is cleared so that it does not carry over to strokes made later in the same
    // save/restore scope.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_rectangle(cr, 10, 17, 4, 3);
    cairo_rectangle(cr, 6.5, 20, 11, 1.8);
    Rgb(cr, 50, 60, 72);
    cairo_fill(cr);
}

void Film(cairo_t* cr)
{
    art::RoundedRect(cr, 1.5, 6, 15, 12, 2);
    Rgb(cr, 200, 60, 60);
    cairo_fill(cr);
    // The lens wedge is filled with the same red, because the source set for the body is still
    // current.
    cairo_move_to(cr, 17.5, 10);
    cairo_line_to(cr, 22.5, 7);
    cairo_line_to(cr, 22.5, 17);
    cairo_line_to(cr, 17.5, 14);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_arc(cr, 6.5, 12, 2.3, 0, 2 * kPi);
    Rgb(cr, 255, 255, 255);
    cairo_fill(cr);
}

void Speaker(cairo_t* cr)
{
    cairo_move_to(cr, 2.5, 9);
    cairo_line_to(cr, 7, 9);
    cairo_line_to(cr, 12.5, 4);
    cairo_line_to(cr, 12.5, 20);
    cairo_line_to(cr, 7, 15);
    cairo_line_to(cr, 2.5, 15);
    cairo_close_path(cr);
    Rgb(cr, 70, 78, 90);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Rgb(cr, 60, 150, 90);
    // Each wave is stroked on its own, so no line joins the two arcs; both run from -45 to +45
    // degrees around the cone's edge at x 12.5.
    cairo_arc(cr, 12.5, 12, 4.5, -kPi / 4, kPi / 4);
    cairo_stroke(cr);
    cairo_arc(cr, 12.5, 12, 8, -kPi / 4, kPi / 4);
    cairo_stroke(cr);
}

void Folder(cairo_t* cr)
{
    cairo_move_to(cr, 1.5, 6);
    cairo_line_to(cr, 8.5, 6);
    cairo_line_to(cr, 10.5, 8);
    cairo_line_to(cr, 22.5, 8);
    cairo_line_to(cr, 22.5, 20);
    cairo_line_to(cr, 1.5, 20);
    cairo_close_path(cr);
    Rgb(cr, 225, 170, 50);
    cairo_fill(cr);
    // The lighter front panel covers the lower part of the back shape, and only the tab and a
    // strip above it stay dark.
    cairo_rectangle(cr, 1.5, 10, 21, 10);
    Rgb(cr, 245, 200, 90);
    cairo_fill(cr);
}

void Flag(cairo_t* cr)
{
    cairo_arc(cr, 12, 12, 10.5, 0, 2 * kPi);
    Rgb(cr, 60, 150, 90);
    cairo_fill(cr);
    cairo_set_line_width(cr, 2.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 7, 12.5);
    cairo_line_to(cr, 10.5, 16);
    cairo_line_to(cr, 17, 8.5);
    Rgb(cr, 255, 255, 255);
    cairo_stroke(cr);
}

bool Strip(const std::string& dir, const char* name, int size, const std::vector<std::function<void(cairo_t*)>>& glyphs)
{
    // The strip is size pixels high and size times the glyph count wide; for example, 48 by 7
    // gives 336 by 48.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size * static_cast<int>(glyphs.size()), size);
    cairo_t* cr = cairo_create(s);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Saving and restoring around each glyph keeps its transform, colour and line settings out
        // of the next cell.
        cairo_save(cr);
        cairo_translate(cr, static_cast<double>(i) * size, 0);
        // A little room round each picture.
        const double scale = size / 24.0 * 0.86;
        // The margin is translated before scaling, so it is measured in pixels rather than grid
        // units.
        cairo_translate(cr, size * 0.07, size * 0.07);
        cairo_scale(cr, scale, scale);
        glyphs[i](cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    const std::string path = dir + "/" + name;
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::vector<std::function<void(cairo_t*)>> glyphs = {Gear, Key, Screen, Film, Speaker, Folder, Flag};
    // Using &= means every strip is still attempted after a failure, and the tool exits with 1 if
    // any write failed.
    bool ok = true;
    ok &= Strip(argv[1], "options_pages_32.png", 32, glyphs);
    ok &= Strip(argv[1], "options_pages_40.png", 40, glyphs);
    ok &= Strip(argv[1], "options_pages_48.png", 48, glyphs);
    return ok ? 0 : 1;
}
