// The arrow pointer that the highlighter editor's preview draws on top of
// the mark, so the user sees where the cursor sits in the shape. Its tip is
// the hot spot at (1, 1); recording/highlight_editor keeps that number.

#include <cairo.h>

#include <cstdio>
#include <string>

bool DrawPreviewArrow(const std::string& dir)
{
    const int w = 14, h = 22;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    // A dark body with a white rim reads on the light checkerboard and on
    // any colour of mark.
    const double points[][2] = {{1.5, 1.5}, {1.5, 17.5}, {5.5, 13.8}, {8.4, 20.2},
                                {11.0, 19.0}, {8.2, 12.8}, {13.0, 12.8}};
    cairo_move_to(cr, points[0][0], points[0][1]);
    for (const auto& p : points)
        cairo_line_to(cr, p[0], p[1]);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_source_rgb(cr, 0.11, 0.12, 0.14);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_destroy(cr);
    const std::string path = dir + "/preview_arrow.png";
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    cairo_surface_destroy(s);
    return ok;
}
