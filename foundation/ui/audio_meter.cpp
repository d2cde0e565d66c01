/*
 * Lays out and paints a two-channel level meter. ComputeMeterBars splits the client area into two
 * bars. ComputeMeterSegments turns a bar and a value into coloured segments. CAudioMeterCtrl keeps
 * the values and bar rectangles and repaints only a bar whose level changed. CreateIndicators must
 * run first: until it sets the channel count, levels are ignored and resizes lay out nothing.
 */
#include "foundation/ui/audio_meter.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>

const wxColour kMeterLevelColours[kMeterColourCount] = {
    {55, 152, 70},  {55, 156, 70},  {55, 161, 70},  {55, 166, 70},  {55, 172, 70},  {55, 179, 70},  {55, 186, 70},
    {55, 194, 70},  {55, 203, 70},  {55, 212, 70},  {55, 222, 70},  {55, 233, 70},  {55, 245, 70},  {100, 245, 70},
    {148, 245, 70}, {199, 245, 70}, {245, 238, 70}, {245, 186, 70}, {245, 131, 70}, {245, 70, 70},
};

namespace {
const wxColour kOutline(128, 128, 128);
const wxColour kBackgroundTop(105, 105, 105);
const wxColour kWellTop(192, 192, 192);
}  // namespace

CMeterBars ComputeMeterBars(const wxSize& size, int gap)
{
    CMeterBars result;
    // Example, a 30x100 client with gap 2: inner is (4,4,22,92), which is taller than wide, so the
    // bars are vertical. Thickness is (22-2)/2 = 10, and the bars start at x 4 and 16 with 2
    // pixels between them.
    const int margin = 2 * gap;
    const wxRect inner(margin, margin, size.x - 2 * margin, size.y - 2 * margin);
    result.vertical = inner.height > inner.width;
    result.thickness = std::max(0, ((result.vertical ? inner.width : inner.height) - gap) / 2);
    int c = result.vertical ? inner.x : inner.y;
    for (wxRect& bar : result.bars) {
        bar = result.vertical ? wxRect(c, inner.y, result.thickness, inner.height)
                              : wxRect(inner.x, c, inner.width, result.thickness);
        c += gap + result.thickness;
    }
    return result;
}

std::vector<CMeterSegment> ComputeMeterSegments(const wxRect& bar, bool vertical, double value, double minimum,
                                                double maximum)
{
    std::vector<CMeterSegment> segments;
    const double range = maximum - minimum;
    if (range <= 0 || bar.width <= 0 || bar.height <= 0)
        return segments;
    const int length = vertical ? bar.height : bar.width;
    const double lit = length * std::clamp(value - minimum, 0.0, range) / range;
    // Never fewer than one: a bar of 1 pixel still divides by its count.
    const int n = std::max(1, static_cast<int>(std::trunc(length) * 0.25 + 0.5));
    // The loop stops at the first empty segment. A 100-pixel horizontal bar at 50 percent has n =
    // 25: segment 12 spans 48..50 (2 pixels) and segment 13 would end before it starts, so 13
    // segments are drawn.
    for (int i = 0;; ++i) {
        wxRect segment;
        if (vertical) {
            // One past the last row: segment i covers the 3 rows ending at bottom-4i, leaves a
            // 1-row gap, and has its top cut at the lit edge.
            const int bottom = bar.GetBottom() + 1;
            const int litTop = bottom - static_cast<int>(lit);
            const int top = std::max(bottom - 4 * i - 3, litTop);
            const int end = bottom - 4 * i;
            segment = wxRect(bar.x, top, bar.width, end - top);
        } else {
            const int left = bar.x + 4 * i;
            const int right = std::min(left + 3, bar.x + static_cast<int>(lit));
            segment = wxRect(left, bar.y, right - left, bar.height);
        }
        if (segment.width <= 0 || segment.height <= 0)
            break;
        // The last colour stands for a partial segment past the count too.
        segments.push_back({segment, std::min(kMeterColourCount * i / n, kMeterColourCount - 1)});
    }
    return segments;
}

CAudioMeterCtrl::CAudioMeterCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CAudioMeterCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // Until CreateIndicators sets the count there are no bars to lay out; Skip lets the
        // toolkit's own size handling run too.
        if (m_count > 0)
            m_bars = ComputeMeterBars(GetClientSize(), m_gap);
    });
}

BOOL CAudioMeterCtrl::CreateIndicators()
{
    if (!GetHandle())
        return FALSE;
    m_count = kChannels;
    std::fill(std::begin(m_values), std::end(m_values), 0.0);
    std::fill(std::begin(m_lastLevels), std::end(m_lastLevels), 0.0);
    m_bars = ComputeMeterBars(GetClientSize(), m_gap);
    Refresh();
    Update();
    return TRUE;
}

void CAudioMeterCtrl::SetLevel(int channel, double level)
{
    if (channel < 0 || channel >= m_count)
        return;
    // Compares whole hundredths of the raw levels: 50.001 and 50.009 both give 5000 and skip the
    // repaint, while 50.5 gives 5050 and repaints. The raw level is kept for the next comparison
    // and the clamped one for drawing.
    const bool redraw = static_cast<int>(m_lastLevels[channel] * 100) != static_cast<int>(level * 100);
    m_lastLevels[channel] = level;
    m_values[channel] = std::clamp(level, m_minimum, m_maximum);
    if (redraw)
        RedrawBar(channel);
}

double CAudioMeterCtrl::GetLevel(int channel) const
{
    return channel >= 0 && channel < m_count ? m_values[channel] : 0.0;
}

void CAudioMeterCtrl::RedrawBar(int channel) { RefreshRect(m_bars.bars[channel]); }

void CAudioMeterCtrl::Draw(wxDC& dc) const
{
    // A meter not yet laid out, or a picture of it at that size, has no
    // pixels: the toolkit's drawing would fail on such a context.
    const wxSize size = GetClientSize();
    if (!dc.IsOk() || size.x <= 0 || size.y <= 0)
        return;
    const wxRect r(0, 0, size.x, size.y);
    // With the default gap of 2 no separate well is drawn and the background takes the well's
    // light top colour. A larger gap gives a darker frame around a well inset by gap, which still
    // encloses the bars at 2*gap.
    dc.GradientFillLinear(r, m_gap > 2 ? kBackgroundTop : kWellTop, *wxWHITE, wxSOUTH);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(kOutline));
    dc.DrawRectangle(r);
    dc.DrawRectangle(wxRect(r).Deflate(1));
    if (m_gap > 2) {
        const wxRect well = wxRect(r).Deflate(m_gap);
        dc.GradientFillLinear(well, kWellTop, *wxWHITE, wxSOUTH);
        dc.DrawRectangle(well);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int channel = 0; channel < m_count; ++channel) {
        for (const CMeterSegment& s : ComputeMeterSegments(m_bars.bars[channel], m_bars.vertical, m_values[channel],
                                                           m_minimum, m_maximum)) {
            dc.SetBrush(wxBrush(kMeterLevelColours[s.colour]));
            dc.DrawRectangle(s.rect);
        }
    }
}

void CAudioMeterCtrl::OnPaint(wxPaintEvent&)
{
    // Buffered, so the frame and segments reach the screen together without flicker.
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}
