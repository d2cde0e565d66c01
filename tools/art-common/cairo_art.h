// Drawing helpers shared by the programs that draw the project's own
// pictures (tools/kit-pictures, shell-art, options-art, device-art). Each
// program is built by hand with g++ and Cairo; this header is all they share.

#pragma once

#include <cairo.h>

#include <cmath>

namespace art {

// A rectangle with corners of radius r, as a closed sub-path.
inline void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Every picture's text is in this one face.
inline void SelectFont(cairo_t* cr, double size, bool bold)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Text from x on, on the baseline y, in the current source colour.
inline void TextAt(cairo_t* cr, const char* text, double x, double y, double size, bool bold)
{
    SelectFont(cr, size, bold);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text);
}

// Text centred on (cx, cy) in the current source colour.
inline void CentredText(cairo_t* cr, const char* text, double cx, double cy, double size, bool bold)
{
    SelectFont(cr, size, bold);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, text);
}

}  // namespace art
