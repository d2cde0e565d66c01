// Draws the header pictures of the online wizards: the upload wizard's
// banner (95 x 40: a recording going up to the video service) and the update
// check's picture (48 x 48: a package arriving). They are the project's own
// drawings; run this again after changing one and commit the PNG files.
//
//   g++ -std=c++20 -I. tools/online-art/online_art.cpp $(pkg-config --cflags --libs cairo) -o /tmp/online_art
//   /tmp/online_art resources/images
//
// Both stand on the wizard header's light band in every colour scheme, so
// they carry their own contrast (dark outlines, no white edges).

#include <cairo.h>

#include "tools/art-common/cairo_art.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

void Rgb(cairo_t* cr, int r, int g, int b, double a = 1.0)
{
    cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a);
}

// A vertical gradient from the top colour to the bottom one over [y0, y1].
void Gradient(cairo_t* cr, double y0, double y1, const int top[3], const int bottom[3])
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top[0] / 255.0, top[1] / 255.0, top[2] / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom[0] / 255.0, bottom[1] / 255.0, bottom[2] / 255.0);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

struct Point {
    double x, y;
};

// A closed path through the points.
template <size_t N>
void Polygon(cairo_t* cr, const Point (&points)[N])
{
    cairo_move_to(cr, points[0].x, points[0].y);
    for (size_t i = 1; i < N; ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
    cairo_close_path(cr);
}

// An arrow pointing up (dir -1) or down (dir +1): a shaft of the given width
// from tail to the head's base, and a head of the given size.
void Arrow(cairo_t* cr, double x, double tail, double tip, double shaft, double head, double headLength)
{
    const double dir = tip < tail ? -1 : 1;
    const double base = tip - dir * headLength;
    cairo_move_to(cr, x - shaft / 2, tail);
    cairo_line_to(cr, x - shaft / 2, base);
    cairo_line_to(cr, x - head / 2, base);
    cairo_line_to(cr, x, tip);
    cairo_line_to(cr, x + head / 2, base);
    cairo_line_to(cr, x + shaft / 2, base);
    cairo_line_to(cr, x + shaft / 2, tail);
    cairo_close_path(cr);
}

// The recording: a frame of film with perforated edges and a picture of a
// screen in it.
void FilmFrame(cairo_t* cr, double x, double y, double w, double h)
{
    art::RoundedRect(cr, x, y, w, h, 3);
    Rgb(cr, 52, 58, 70);
    cairo_fill(cr);
    Rgb(cr, 226, 230, 236);
    const double hole = 2.6;
    for (double hx = x + 3; hx + hole <= x + w - 2; hx += 5) {
        cairo_rectangle(cr, hx, y + 2, hole, 2.2);
        cairo_rectangle(cr, hx, y + h - 4.2, hole, 2.2);
    }
    cairo_fill(cr);
    // The picture: sky and a hill, the recorded screen in small.
    const double px = x + 3, py = y + 6, pw = w - 6, ph = h - 12;
    const int sky[3] = {124, 186, 238}, deep[3] = {54, 128, 206};
    cairo_rectangle(cr, px, py, pw, ph);
    Gradient(cr, py, py + ph, sky, deep);
    cairo_fill(cr);
    cairo_move_to(cr, px, py + ph);
    cairo_curve_to(cr, px + pw * 0.3, py + ph * 0.35, px + pw * 0.6, py + ph * 0.45, px + pw, py + ph * 0.6);
    cairo_line_to(cr, px + pw, py + ph);
    cairo_close_path(cr);
    Rgb(cr, 58, 150, 88);
    cairo_fill(cr);
    cairo_arc(cr, px + pw * 0.74, py + ph * 0.3, ph * 0.16, 0, 2 * kPi);
    Rgb(cr, 255, 214, 92);
    cairo_fill(cr);
}

// A cloud: three bumps on a flat base, as circles and a rounded base that
// are first all outlined and then all filled, so only the outline of their
// union stays visible.
void Cloud(cairo_t* cr, double cx, double base, double w, double line)
{
    const double r = w / 4.4;
    const double circles[3][3] = {{cx - w / 2 + r, base - r, r},
                                  {cx - r * 0.35, base - r * 1.45, r * 1.25},
                                  {cx + w / 2 - r * 1.05, base - r * 1.1, r * 1.05}};
    const auto shapes = [&] {
        cairo_new_path(cr);
        for (const auto& c : circles) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, c[0], c[1], c[2], 0, 2 * kPi);
        }
        art::RoundedRect(cr, cx - w / 2 + r, base - 2 * r, w - 2 * r, 2 * r, 1);
    };
    shapes();
    cairo_set_line_width(cr, 2 * line);
    Rgb(cr, 70, 104, 150);
    cairo_stroke(cr);
    shapes();
    const int light[3] = {250, 252, 255}, shade[3] = {204, 218, 236};
    Gradient(cr, base - 3 * r, base, light, shade);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

void UploadBanner(cairo_t* cr)
{
    // The recording on the left, the service's cloud on the right, and the
    // way between them.
    FilmFrame(cr, 4, 7, 38, 28);

    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Rgb(cr, 120, 128, 142);
    for (double dx = 45; dx <= 53; dx += 4) {
        cairo_move_to(cr, dx, 21);
        cairo_line_to(cr, dx + 1, 21);
    }
    cairo_stroke(cr);

    Cloud(cr, 75, 32, 36, 1.3);
    Arrow(cr, 75, 30, 12, 5, 13, 8);
    Rgb(cr, 38, 108, 196);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Rgb(cr, 20, 66, 130);
    cairo_stroke(cr);
}

void UpdatePicture(cairo_t* cr)
{
    // A package box in two-point view: front, side and top faces.
    const double left = 7, right = 41, front = 26, top = 22, bottom = 44, lid = 7;
    const Point frontFace[] = {{left, top}, {front, top + 5}, {front, bottom}, {left, bottom - 5}};
    const Point sideFace[] = {{front, top + 5}, {right, top}, {right, bottom - 5}, {front, bottom}};
    const Point topFace[] = {{left, top}, {front - 2, top - lid + 2}, {right, top}, {front, top + 5}};
    Polygon(cr, frontFace);
    Rgb(cr, 214, 156, 82);
    cairo_fill(cr);
    Polygon(cr, sideFace);
    Rgb(cr, 182, 122, 54);
    cairo_fill(cr);
    Polygon(cr, topFace);
    Rgb(cr, 236, 188, 120);
    cairo_fill(cr);
    // The outline, and the tape across the front.
    cairo_move_to(cr, left, top);
    cairo_line_to(cr, front - 2, top - lid + 2);
    cairo_line_to(cr, right, top);
    cairo_line_to(cr, right, bottom - 5);
    cairo_line_to(cr, front, bottom);
    cairo_line_to(cr, left, bottom - 5);
    cairo_close_path(cr);
    cairo_move_to(cr, left, top);
    cairo_line_to(cr, front, top + 5);
    cairo_line_to(cr, right, top);
    cairo_move_to(cr, front, top + 5);
    cairo_line_to(cr, front, bottom);
    cairo_set_line_width(cr, 1.3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Rgb(cr, 110, 70, 28);
    cairo_stroke(cr);
    cairo_move_to(cr, (left + front) / 2, top + 2.5);
    cairo_line_to(cr, (left + front) / 2, bottom - 2.5);
    cairo_set_line_width(cr, 2.4);
    Rgb(cr, 250, 236, 206);
    cairo_stroke(cr);

    // The new version coming down into it.
    Arrow(cr, 24, 2, 26, 7, 17, 10);
    Rgb(cr, 40, 156, 74);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.2);
    Rgb(cr, 20, 96, 44);
    cairo_stroke(cr);
}

bool Draw(const std::string& path, int width, int height, void (*draw)(cairo_t*))
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok)
        std::fprintf(stderr, "%s: not written\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s IMAGES_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = Draw(folder + "/wizard_upload.png", 95, 40, UploadBanner);
    ok = Draw(folder + "/wizard_update.png", 48, 48, UpdatePicture) && ok;
    return ok ? 0 : 1;
}
