// Draws the history's pictures: the row images of the Capture History (a
// calendar page for date groups, a film strip for recordings) in the three
// size classes, and the pictures a drag of recordings shows (one file,
// several files). The project's own drawings; run it again after changing
// one and commit the PNG files.
//
//   g++ -std=c++20 -I. tools/history-art/history_art.cpp $(pkg-config --cflags --libs cairo) -o /tmp/history_art
//   /tmp/history_art resources/images [CONTACT_SHEET.png]
//
// With CONTACT_SHEET.png it also writes every picture enlarged on a light
// and on a dark ground, to look at.
//
// The row images are drawn on a 24-unit grid and scaled to 16, 20 and 24
// pixels, two side by side. The drag pictures are shown with white as their
// transparent colour, so they use no pure white of their own.

#include <cairo.h>

#include "tools/art-common/cairo_art.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct Colour {
    double r, g, b;
};
constexpr Colour kSlate{58 / 255.0, 64 / 255.0, 76 / 255.0};
constexpr Colour kPaper{247 / 255.0, 248 / 255.0, 250 / 255.0};
constexpr Colour kGrid{176 / 255.0, 184 / 255.0, 196 / 255.0};
constexpr Colour kRed{226 / 255.0, 46 / 255.0, 46 / 255.0};
constexpr Colour kFilm{44 / 255.0, 48 / 255.0, 58 / 255.0};
constexpr Colour kFrame{120 / 255.0, 170 / 255.0, 230 / 255.0};
constexpr Colour kSky{186 / 255.0, 214 / 255.0, 246 / 255.0};
constexpr Colour kHole{236 / 255.0, 238 / 255.0, 242 / 255.0};

void Set(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

double Px(cairo_t* cr)
{
    double dx = 1, dy = 0;
    cairo_device_to_user_distance(cr, &dx, &dy);
    return std::hypot(dx, dy);
}

// A calendar page: a red band with two rings, and the days as a grid.
void Calendar(cairo_t* cr)
{
    const double px = Px(cr);
    art::RoundedRect(cr, 2.5, 3.5, 19, 18, 2);
    Set(cr, kPaper);
    cairo_fill_preserve(cr);
    Set(cr, kSlate);
    cairo_set_line_width(cr, std::max(1.0, px));
    cairo_stroke(cr);
    cairo_rectangle(cr, 3, 4, 18, 5);
    Set(cr, kRed);
    cairo_fill(cr);
    for (double x : {8.0, 16.0}) {
        art::RoundedRect(cr, x - 1, 1.5, 2, 5, 1);
        Set(cr, kSlate);
        cairo_fill(cr);
    }
    Set(cr, kGrid);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            cairo_rectangle(cr, 5 + col * 4, 11 + row * 3.3, 2.6, 2.2);
            cairo_fill(cr);
        }
    // Today's square.
    cairo_rectangle(cr, 13, 14.3, 2.6, 2.2);
    Set(cr, kRed);
    cairo_fill(cr);
}

// A film strip: a dark band with holes along both edges and a picture frame.
void FilmStrip(cairo_t* cr)
{
    cairo_rectangle(cr, 3, 2, 18, 20);
    Set(cr, kFilm);
    cairo_fill(cr);
    Set(cr, kHole);
    for (int i = 0; i < 5; ++i) {
        cairo_rectangle(cr, 4.5, 3 + i * 4, 2, 2.2);
        cairo_rectangle(cr, 17.5, 3 + i * 4, 2, 2.2);
    }
    cairo_fill(cr);
    cairo_rectangle(cr, 8, 5, 8, 14);
    Set(cr, kSky);
    cairo_fill(cr);
    // A hill in the frame.
    cairo_move_to(cr, 8, 19);
    cairo_curve_to(cr, 10, 13, 13, 13, 16, 17);
    cairo_line_to(cr, 16, 19);
    cairo_close_path(cr);
    Set(cr, kFrame);
    cairo_fill(cr);
}

bool WriteRowImages(const std::string& folder, int side)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side * 2, side);
    cairo_t* cr = cairo_create(surface);
    const double scale = side / 24.0;
    for (int i = 0; i < 2; ++i) {
        cairo_save(cr);
        cairo_translate(cr, side * i, 0);
        cairo_scale(cr, scale, scale);
        if (i == 0)
            Calendar(cr);
        else
            FilmStrip(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    const std::string path = folder + "/history_rows_" + std::to_string(side) + ".png";
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// A document with a film strip on it; for several files two more stand behind.
void Document(cairo_t* cr, double x, double y)
{
    const double w = 30, h = 38, fold = 9;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w - fold, y);
    cairo_line_to(cr, x + w, y + fold);
    cairo_line_to(cr, x + w, y + h);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
    Set(cr, kPaper);
    cairo_fill_preserve(cr);
    Set(cr, kSlate);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, x + w - fold, y);
    cairo_line_to(cr, x + w - fold, y + fold);
    cairo_line_to(cr, x + w, y + fold);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, x + 5, y + 14);
    cairo_scale(cr, 20 / 24.0, 20 / 24.0);
    FilmStrip(cr);
    cairo_restore(cr);
}

bool WriteDragPicture(const std::string& folder, const char* name, int documents)
{
    constexpr int kSide = 48;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    for (int i = documents - 1; i >= 0; --i)
        Document(cr, 4.5 + i * 5, 4.5 + (documents - 1 - i) * 2.5);
    cairo_destroy(cr);
    const std::string path = folder + "/" + name;
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

bool WriteContactSheet(const std::string& folder, const std::string& sheet)
{
    const char* const names[] = {"history_rows_16.png", "history_rows_20.png", "history_rows_24.png",
                                 "drag_one_recording.png", "drag_recordings.png"};
    constexpr int kScale = 6, kWidth = 2 * 48 * kScale + 40, kRowHeight = 48 * kScale + 20;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, 5 * kRowHeight);
    cairo_t* cr = cairo_create(out);
    for (int ground = 0; ground < 2; ++ground) {
        cairo_rectangle(cr, ground * kWidth / 2, 0, kWidth / 2, 5 * kRowHeight);
        cairo_set_source_rgb(cr, ground ? 0.25 : 0.92, ground ? 0.25 : 0.92, ground ? 0.25 : 0.92);
        cairo_fill(cr);
    }
    for (int i = 0; i < 5; ++i) {
        cairo_surface_t* picture = cairo_image_surface_create_from_png((folder + "/" + names[i]).c_str());
        for (int ground = 0; ground < 2; ++ground) {
            cairo_save(cr);
            cairo_translate(cr, 10 + ground * kWidth / 2, 10 + i * kRowHeight);
            cairo_scale(cr, kScale, kScale);
            cairo_set_source_surface(cr, picture, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_surface_destroy(picture);
    }
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(out, sheet.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s IMAGES_FOLDER [CONTACT_SHEET.png]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    for (int side : {16, 20, 24})
        ok = WriteRowImages(folder, side) && ok;
    ok = WriteDragPicture(folder, "drag_one_recording.png", 1) && ok;
    ok = WriteDragPicture(folder, "drag_recordings.png", 3) && ok;
    if (ok && argc == 3)
        ok = WriteContactSheet(folder, argv[2]);
    if (!ok)
        std::fprintf(stderr, "not every picture was written\n");
    return ok ? 0 : 1;
}
