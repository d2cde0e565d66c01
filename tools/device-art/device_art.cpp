// Draws the sound-device list's icon strip (resources/images/sound_devices.png):
// eleven 24 x 24 pictures side by side, in the order the list picks them by
// a device's form factor: round speaker, speaker box, headphones, line
// cables, digital receiver, desk microphone, headset, handset, display,
// sound card, web camera. The project's own drawings; run it again after
// changing one and commit the PNG file.
//
//   g++ -std=c++20 -I. tools/device-art/device_art.cpp $(pkg-config --cflags --libs cairo) -o /tmp/device_art
//   /tmp/device_art resources/images

#include <cairo.h>

#include "tools/art-common/cairo_art.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 24;

// Cairo takes colour channels from 0 to 1, so each constant below writes a byte value over 255;
// 255 would give 1.0.
struct Colour {
    double r, g, b;
};
constexpr Colour kSlate{58 / 255.0, 64 / 255.0, 76 / 255.0};
constexpr Colour kSteel{120 / 255.0, 130 / 255.0, 146 / 255.0};
constexpr Colour kLight{214 / 255.0, 219 / 255.0, 226 / 255.0};
constexpr Colour kBlue{38 / 255.0, 108 / 255.0, 196 / 255.0};
constexpr Colour kGreen{40 / 255.0, 156 / 255.0, 74 / 255.0};
constexpr Colour kGold{214 / 255.0, 168 / 255.0, 40 / 255.0};

// cairo_set_source_rgb makes the source fully opaque, so every picture here is drawn in solid
// colours on the transparent surface.
void Set(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// cairo_fill_preserve keeps the path so the same shape can be outlined, and cairo_stroke then
// clears it, so the next shape starts on an empty path. The outline goes on after the fill, so its
// inner half lies over the fill's edge.
void FillStroke(cairo_t* cr, Colour fill, Colour line, double width = 1.0)
{
    Set(cr, fill);
    cairo_fill_preserve(cr);
    Set(cr, line);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// The new sub-path keeps cairo_arc from drawing a straight line from any current point to the
// circle's start.
void Disc(cairo_t* cr, double cx, double cy, double r, Colour fill, Colour line)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    FillStroke(cr, fill, line);
}

// Round caps stretch each end by half the width: a width-2 line from y 23 to y 15 covers y 14 to
// 24. The cap stays set for the rest of that picture, until main restores the context.
void Line(cairo_t* cr, double x0, double y0, double x1, double y1, Colour c, double width)
{
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    Set(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// An arc from π to 2π passes 3π/2, which is the top in cairo's downward y. So the band runs over
// the head from x 3.5 to 20.5, and its ends at y 13 meet the cups' tops at y 12.5. Both the
// headphones and the headset use it.
void EarCups(cairo_t* cr)
{
    cairo_arc(cr, 12, 13, 8.5, M_PI, 2 * M_PI);
    Set(cr, kSlate);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    art::RoundedRect(cr, 2.5, 12.5, 4.5, 8, 1.5);
    FillStroke(cr, kSteel, kSlate);
    art::RoundedRect(cr, 17, 12.5, 4.5, 8, 1.5);
    FillStroke(cr, kSteel, kSlate);
}

// The index in this vector is the picture's place in the strip (x = 24 × index), so reordering or
// inserting here moves the pictures in the PNG file.
const std::vector<std::function<void(cairo_t*)>> kIcons = {
    // 0 round speaker
    [](cairo_t* cr) {
        Disc(cr, 12, 12, 10, kLight, kSlate);
        Disc(cr, 12, 12, 6.5, kSteel, kSlate);
        Disc(cr, 12, 12, 2.5, kSlate, kSlate);
    },
    // 1 speaker box
    [](cairo_t* cr) {
        art::RoundedRect(cr, 5.5, 1.5, 13, 21, 2);
        FillStroke(cr, kLight, kSlate);
        Disc(cr, 12, 6.5, 2.5, kSteel, kSlate);
        Disc(cr, 12, 15.5, 5, kSteel, kSlate);
        Disc(cr, 12, 15.5, 1.8, kSlate, kSlate);
    },
    // 2 headphones
    [](cairo_t* cr) { EarCups(cr); },
    // 3 line cables: two plugs
    [](cairo_t* cr) {
        // The plug at x 7 is blue (x < 10) and the one at x 16 is green. Each cable runs up from
        // the bottom edge into the body (y 8.5 to 15.5), which is drawn over the cable's end, and
        // a pin sticks out above it.
        for (double x : {7.0, 16.0}) {
            Line(cr, x, 23, x, 15, kSlate, 2);
            art::RoundedRect(cr, x - 2.5, 8.5, 5, 7, 1);
            FillStroke(cr, x < 10 ? kBlue : kGreen, kSlate);
            Line(cr, x, 8, x, 2.5, kSteel, 2);
        }
    },
    // 4 digital receiver: a box with a light and a display
    [](cairo_t* cr) {
        art::RoundedRect(cr, 1.5, 7.5, 21, 10, 1.5);
        FillStroke(cr, kLight, kSlate);
        // Filling and stroking in one colour just grows the display by half a unit on every side.
        cairo_rectangle(cr, 4.5, 10.5, 9, 4);
        FillStroke(cr, kSlate, kSlate);
        Disc(cr, 18, 12.5, 1.5, kGreen, kSlate);
    },
    // 5 desk microphone
    [](cairo_t* cr) {
        art::RoundedRect(cr, 8.5, 1.5, 7, 11, 3.5);
        FillStroke(cr, kSteel, kSlate);
        // The arc from 0 to π passes π/2, the bottom in cairo's downward y, so it curves under the
        // capsule as its holder.
        cairo_arc(cr, 12, 9, 6, 0, M_PI);
        Set(cr, kSlate);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        Line(cr, 12, 15, 12, 20, kSlate, 2);
        Line(cr, 7, 21.5, 17, 21.5, kSlate, 2);
    },
    // 6 headset: headphones with a microphone boom
    [](cairo_t* cr) {
        EarCups(cr);
        cairo_move_to(cr, 5, 20);
        cairo_curve_to(cr, 6, 23, 10, 22.5, 13, 22);
        Set(cr, kSlate);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        Disc(cr, 14, 21.8, 1.6, kBlue, kSlate);
    },
    // 7 handset
    [](cairo_t* cr) {
        // The thick curve is the grip. The earpiece and the mouthpiece are drawn afterwards, so
        // they cover its round ends.
        cairo_move_to(cr, 4, 4);
        cairo_curve_to(cr, 3, 14, 10, 21, 20, 20);
        Set(cr, kSlate);
        cairo_set_line_width(cr, 4);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        art::RoundedRect(cr, 1.5, 1.5, 6, 5, 1.5);
        FillStroke(cr, kSteel, kSlate);
        art::RoundedRect(cr, 17.5, 17, 5, 6, 1.5);
        FillStroke(cr, kSteel, kSlate);
    },
    // 8 display
    [](cairo_t* cr) {
        art::RoundedRect(cr, 1.5, 3.5, 21, 14, 1.5);
        FillStroke(cr, kSlate, kSlate);
        // The blue screen sits 2 units inside the frame on every side, which leaves a slate
        // border.
        cairo_rectangle(cr, 3.5, 5.5, 17, 10);
        Set(cr, kBlue);
        cairo_fill(cr);
        Line(cr, 12, 18, 12, 20.5, kSlate, 2);
        Line(cr, 7, 21.5, 17, 21.5, kSlate, 2);
    },
    // 9 sound card: a board with its jacks and contacts
    [](cairo_t* cr) {
        cairo_rectangle(cr, 1.5, 5.5, 21, 12);
        FillStroke(cr, kGreen, kSlate);
        // Six contacts at x 5, 7.5 … 17.5, each 1.5 wide, hang from the board's lower edge (y
        // 17.5) down to y 20.5.
        for (int i = 0; i < 6; ++i) {
            cairo_rectangle(cr, 5 + 2.5 * i, 17.5, 1.5, 3);
            Set(cr, kGold);
            cairo_fill(cr);
        }
        for (double y : {8.5, 13.0})
            Disc(cr, 5, y, 1.8, kLight, kSlate);
        cairo_rectangle(cr, 10.5, 8.5, 8, 5);
        FillStroke(cr, kSlate, kSlate);
    },
    // 10 web camera
    [](cairo_t* cr) {
        Disc(cr, 12, 10, 8, kLight, kSlate);
        Disc(cr, 12, 10, 4, kSlate, kSlate);
        // The lens uses blue for both fill and outline, so the small dot stays a single colour.
        Disc(cr, 12, 10, 1.5, kBlue, kBlue);
        Line(cr, 12, 18.5, 12, 20.5, kSlate, 2);
        Line(cr, 6, 21.5, 18, 21.5, kSlate, 2);
    },
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s IMAGES_FOLDER\n", argv[0]);
        return 2;
    }
    // The strip's width follows the vector's length, so adding a picture to kIcons widens the PNG
    // file without any other change.
    const int count = static_cast<int>(kIcons.size());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide * count, kSide);
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < count; ++i) {
        // Each picture draws in its own 0–24 coordinates through the translation. The clip stops
        // strokes that reach past the square from spilling into a neighbour, and the restore
        // undoes translation, clip, line width and cap before the next picture.
        cairo_save(cr);
        cairo_translate(cr, kSide * i, 0);
        cairo_rectangle(cr, 0, 0, kSide, kSide);
        cairo_clip(cr);
        kIcons[static_cast<size_t>(i)](cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    const std::string path = std::string(argv[1]) + "/sound_devices.png";
    // The surface is destroyed whether or not writing succeeded. Exit status is 1 for a failed
    // write and 2 for wrong usage.
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok)
        std::fprintf(stderr, "%s: not written\n", path.c_str());
    return ok ? 0 : 1;
}
