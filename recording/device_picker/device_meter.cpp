/*
 * Draws a vertical level meter of stacked segments, lowest first. Segments above the level are
 * drawn in the unlit colour and those below it in greens that brighten upward. The segment the
 * level falls in is lit only from the level down.
 */
#include "recording/device_picker/device_meter.h"

#include <cmath>

namespace {

const unsigned char kGreens[kDeviceMeterSegments] = {153, 157, 161, 168, 176, 183, 190, 196, 200, 204};

void Fill(wxDC& dc, const wxRect& rect, const wxColour& colour)
{
    if (rect.height <= 0 || rect.width <= 0)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(rect);
}

}  // namespace

wxRect DeviceMeterSegment(const wxRect& meter, int index)
{
    // The height is split into 30 units, with each segment 2 units tall and a 1-unit gap. At
    // height 60 the unit is 2, segment 0 spans y+54 to y+58, and segment 1 lies 6 higher.
    const int unit = meter.height / 30;
    const int bottom = meter.y + meter.height - unit;  // one past the lowest segment
    const int segmentBottom = bottom - 3 * unit * index;
    return wxRect(meter.x, segmentBottom - 2 * unit, meter.width, 2 * unit);
}

wxColour DeviceMeterGreen(int index)
{
    if (index < 0)
        index = 0;
    if (index >= kDeviceMeterSegments)
        index = kDeviceMeterSegments - 1;
    return wxColour(50, kGreens[index], 50);
}

void DrawDeviceMeter(wxDC& dc, const wxRect& meter, float level, const wxColour& unlit)
{
    // NaN or a level outside 0 to 1 draws nothing.
    if (!dc.IsOk() || meter.IsEmpty() || !(level >= 0.0f && level <= 1.0f))
        return;
    const int percent = static_cast<int>(std::trunc(level * 100.0f));
    // At height 60 and level 0.567: 56 percent, and 60 × 56 / 100 = 33, so levelTop is y+27.
    const int levelTop = meter.y + meter.height - meter.height * percent / 100;
    for (int i = kDeviceMeterSegments - 1; i >= 0; --i) {
        const wxRect segment = DeviceMeterSegment(meter, i);
        if (segment.y <= levelTop)
            Fill(dc, segment, unlit);
    }
    for (int i = 0; i < kDeviceMeterSegments; ++i) {
        wxRect segment = DeviceMeterSegment(meter, i);
        if (segment.y >= levelTop) {
            Fill(dc, segment, DeviceMeterGreen(i));
            continue;
        }
        // The segment that holds the level: lit from the level down, and
        // nothing above it is lit.
        const int bottom = segment.GetBottom() + 1;
        if (levelTop < bottom)
            Fill(dc, wxRect(segment.x, levelTop, segment.width, bottom - levelTop), DeviceMeterGreen(i));
        break;
    }
}
