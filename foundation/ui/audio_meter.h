#pragma once
// CAudioMeterCtrl: the two-channel sound level meter: two bars side by side
// (or one above the other when the control is wider than high), each made of
// 4-pixel segments lit up to the level. A segment's colour depends on its
// place along the whole bar (green at the low end, red at the top), not on
// the level. Levels are percentages of the scale; a bar is redrawn only when
// its level changes in whole hundredths.
//
// UI thread only.

#include <vector>

#include <wx/colour.h>
#include <wx/window.h>

#include "platform/core/types.h"

constexpr int kMeterColourCount = 20;
extern const wxColour kMeterLevelColours[kMeterColourCount];

struct CMeterBars {
    bool vertical = false;
    int thickness = 0;
    wxRect bars[2];
};
// The bars of a control of the size: 2 * gap in from every edge, gap apart.
CMeterBars ComputeMeterBars(const wxSize& size, int gap);

struct CMeterSegment {
    wxRect rect;
    int colour;  // index into kMeterLevelColours
};
// The lit segments of a bar at the value: 3 pixels lit of every 4, from the
// left (horizontal) or the bottom (vertical), clipped to the lit part. A
// segment's colour index is 20 * i / n for segment i of n, never beyond the
// last colour; n is at least 1.
std::vector<CMeterSegment> ComputeMeterSegments(const wxRect& bar, bool vertical, double value, double minimum,
                                                double maximum);

class CAudioMeterCtrl : public wxWindow {
public:
    static constexpr int kChannels = 2;

    CAudioMeterCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);

    // Builds the two bars for the current size. FALSE when the window was
    // not made.
    BOOL CreateIndicators();
    // Sets a channel's level (percent of the scale; beyond it is drawn as its
    // end). Another channel is ignored.
    void SetLevel(int channel, double level);
    double GetLevel(int channel) const;
    const CMeterBars& GetBars() const { return m_bars; }

    // Draws the whole control, as on the screen; nothing while it has no size
    // or on a context with nothing to draw on.
    void Draw(wxDC& dc) const;

protected:
    // Asks for the bar to be drawn again.
    virtual void RedrawBar(int channel);

private:
    void OnPaint(wxPaintEvent& event);

    int m_count = 0;
    double m_minimum = 0;
    double m_maximum = 100.0;
    int m_gap = 2;
    CMeterBars m_bars;
    double m_values[kChannels] = {0, 0};
    double m_lastLevels[kChannels] = {0, 0};
};
