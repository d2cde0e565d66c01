#pragma once
// The small level meter of a sound-device row: ten segments stacked in a
// rectangle, lit in greens from the bottom up to the level. Pure drawing;
// UI thread.

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>

constexpr int kDeviceMeterSegments = 10;

// The segment rectangles, lowest first: each a fifteenth of the height
// tall (in whole units of a thirtieth), one unit apart, the lowest ending one
// unit above the bottom.
wxRect DeviceMeterSegment(const wxRect& meter, int index);

// The colour of a lit segment, lowest first.
wxColour DeviceMeterGreen(int index);

// Draws the meter at the level (0..1): the segments above the level in the
// unlit colour, the lit ones in their greens, the segment that holds the
// level lit only from the level down. Nothing for a level outside 0..1
// (float devices can go beyond full scale), for an empty meter, or on a
// context with nothing to draw on.
void DrawDeviceMeter(wxDC& dc, const wxRect& meter, float level, const wxColour& unlit);
