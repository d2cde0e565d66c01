/*
 * Lays out and draws a ten-cell status strip: seven-segment time digits, a profile band along the
 * bottom, a sound area, and an auto-pan mark above either a capture-mode icon or a zoom readout.
 * CTimeDigitIndicator keeps every input as a plain field and derives each rectangle from m_rect.
 * CellRect counts cells from the right, above a band m_fontHeight tall, and AreaRect, HitTest, the
 * tooltip text and each Draw helper are built on it. CTimeDigitIndicatorCtrl keeps m_rect equal to
 * its client size and paints through a graphics context. It turns left clicks into setting changes
 * through the provider and repaints only the affected cell when levels or zoom change.
 */
#include "shell/mainwnd/time_indicator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "foundation/ui/kit_images.h"
#include "foundation/ui/tooltip.h"
#include "foundation/ui/ui_host.h"
#include "platform/messages/messages.h"
#include "settings/model/props_provider.h"
#include "shell/mainwnd/widget_commands.h"

namespace {

// The horizontal margin insets the whole indicator and each cell. The vertical margin insets each
// cell's character box and sizes the profile band.
constexpr double kHorzMargin = 1.0;
constexpr double kVertMargin = 2.0;

constexpr UINT IDR_NO_SOUND = 270;
constexpr UINT IDR_SOUND = 271;
constexpr UINT IDR_LEVEL_STRIP = 272;
// The three mode images come from consecutive ids starting here and are indexed by captureMode 0,
// 1, 2.
constexpr UINT IDR_MODE_FIRST = 308;  // full screen, rectangle, window

// Segments a (top), b (top right), c (bottom right), d (bottom), e (bottom
// left), f (top left), g (middle) of a character, as bits 0..6.
int SegmentsOf(wxChar ch)
{
    static const int kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // The table is indexed by the digit's value. Any character not listed returns 0, so
    // DrawCharacter draws no segment for it.
    if (ch >= '0' && ch <= '9')
        return kDigits[ch - '0'];
    switch (ch) {
    case '-': return 0x40;
    case 'E': return 0x79;
    case 'r': return 0x50;
    case 'o': return 0x5C;
    default: return 0;
    }
}

wxFont BoldUiFont()
{
    // A new copy is made on each call, so callers can resize the font without touching the system
    // font.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

// The bold UI font, made smaller where the text would not fit the box: the
// marks keep to their own corner whatever the desktop's font size.
wxFont FittedBoldFont(wxGraphicsContext& gc, const wxString& text, double width, double height)
{
    // Up to ten rounds: each round measures the text and scales the point size by the tighter of
    // width/tw and height/th, capped at 0.95 so a near fit still shrinks. For example, text 40
    // wide in a 30 box at 9 pt goes to 6.75 pt; the loop stops on a fit, a zero measure, or 4
    // points.
    constexpr double kSmallestPoints = 4.0;
    wxFont font = BoldUiFont();
    for (int attempt = 0; attempt < 10; ++attempt) {
        gc.SetFont(font, *wxBLACK);
        double tw = 0, th = 0;
        gc.GetTextExtent(text, &tw, &th);
        const double points = font.GetFractionalPointSize();
        if ((tw <= width && th <= height) || tw <= 0 || th <= 0 || points <= kSmallestPoints)
            break;
        const double shrink = std::min({width / tw, height / th, 0.95});
        font.SetFractionalPointSize(std::max(kSmallestPoints, points * shrink));
    }
    return font;
}

// The image as large as fits in the box with its aspect kept; its
// top-left corner is chosen by the caller from the fitted size.
wxSize FitImage(const wxBitmap& image, double boxWidth, double boxHeight)
{
    // An unloaded or zero-sized bitmap gives 0x0, which callers treat as nothing to draw.
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return wxSize(0, 0);
    // For example, a 32x16 image in a 20x20 box gets scale min(0.625, 1.25) = 0.625, giving 20x10;
    // the sizes truncate toward zero.
    const double scale = std::min(boxWidth / image.GetWidth(), boxHeight / image.GetHeight());
    return wxSize(static_cast<int>(image.GetWidth() * scale), static_cast<int>(image.GetHeight() * scale));
}

bool Contains(const wxRect2DDouble& r, wxPoint2DDouble p)
{
    // The test is half-open, so a point on a shared right or bottom edge belongs only to the next
    // rectangle. A default (empty) rectangle never matches.
    return p.m_x >= r.m_x && p.m_x < r.m_x + r.m_width && p.m_y >= r.m_y && p.m_y < r.m_y + r.m_height;
}

// A cell inset by the margins: the digital style's character box.
wxRect2DDouble InsetCell(const wxRect2DDouble& cell)
{
    return wxRect2DDouble(cell.m_x + kHorzMargin, cell.m_y + kVertMargin, cell.m_width - 2 * kHorzMargin,
                          cell.m_height - 2 * kVertMargin);
}

// The seven-segment digit fitted into a cell with a digit's proportions.
wxRect2DDouble DigitBoxIn(const wxRect2DDouble& cellRect)
{
    const wxRect2DDouble cell = InsetCell(cellRect);
    // The digit is at most 0.55 of its height wide and centred across the inset cell. For example,
    // a 30x40 inset cell gives a 22-wide box starting 4 in; a 20x40 cell keeps its width of 20.
    const double w = std::min(cell.m_width, cell.m_height * 0.55);
    return wxRect2DDouble(cell.m_x + (cell.m_width - w) / 2, cell.m_y, w, cell.m_height);
}

// The stroke is 18% of the digit width, never under 1.5; a 20-wide digit gets 3.6.
double ThicknessFor(double digitWidth) { return std::max(1.5, digitWidth * 0.18); }

}  // namespace

wxString FormatIndicatorTime(double seconds)
{
    // The value is truncated toward zero before the sign is dropped, so -59.9 shows as 00.00.59
    // and 3725 as 01.02.05. The %.2lld format pads to two digits but does not cap the hours.
    const long long total = std::llabs(static_cast<long long>(seconds));
    return wxString::Format("%.2lld.%.2lld.%.2lld", total / 3600, (total / 60) % 60, total % 60);
}

double ZoomFromWidths(int startWidth, int currentWidth)
{
    // A current width of zero gives 1.0 instead of dividing by zero; a start of 1920 with a
    // current width of 960 gives 2.0.
    if (currentWidth == 0 || startWidth == currentWidth)
        return 1.0;
    return static_cast<double>(startWidth) / currentWidth;
}

CTimeDigitIndicator::CTimeDigitIndicator()
{
    // The drawing code checks IsOk on these, directly or through FitImage, before using them.
    m_noSound = LoadResourceBitmap(IDR_NO_SOUND);
    m_sound = LoadResourceBitmap(IDR_SOUND);
    m_levelStrip = LoadResourceBitmap(IDR_LEVEL_STRIP);
    for (UINT i = 0; i < 3; ++i)
        m_modeImages[i] = LoadResourceBitmap(IDR_MODE_FIRST + i);
    // The band height defaults to the bold UI font's pixel height, at least 1, until SetFontHeight
    // replaces it.
    m_fontHeight = std::max(1, BoldUiFont().GetPixelSize().y);
}

// Ten equal columns fill the width left after both margins; a width of 202 gives cells 20 wide.
double CTimeDigitIndicator::CellWidth() const { return (m_rect.m_width - 2 * kHorzMargin) / kCells; }

wxRect2DDouble CTimeDigitIndicator::CellRect(int i) const
{
    const double cw = CellWidth();
    // Cell 0 ends at the right margin and cell i lies i widths further left. For example, with x 0
    // and width 202, cell 0 starts at 181 and cell 9 at 1.
    const double right = m_rect.m_x + m_rect.m_width - kHorzMargin;
    // Cell height leaves out the bottom band and is clamped at 0 when the indicator is shorter
    // than the band.
    return wxRect2DDouble(right - (i + 1) * cw, m_rect.m_y, cw, std::max(0.0, m_rect.m_height - m_fontHeight));
}

wxRect2DDouble CTimeDigitIndicator::AreaRect(IndicatorArea area) const
{
    // Cell kCells-1 is the leftmost one, which holds the auto-pan and mode areas.
    const wxRect2DDouble last = CellRect(kCells - 1);
    switch (area) {
    case IndicatorArea::Profile: {
        // The band is the font height plus three margins and spans the full width. It therefore
        // covers the lowest 3*kVertMargin rows of every cell, which HitTest gives to Profile.
        const double h = 3 * kVertMargin + m_fontHeight;
        return wxRect2DDouble(m_rect.m_x, m_rect.m_y + m_rect.m_height - h, m_rect.m_width, h);
    }
    case IndicatorArea::Sound: {
        const wxRect2DDouble cell = CellRect(0);
        // The sound area takes the left three quarters of cell 0.
        return wxRect2DDouble(cell.m_x, cell.m_y, cell.m_width * 3 / 4, cell.m_height);
    }
    // Auto-pan takes the upper half of the leftmost cell and Mode takes the lower half.
    case IndicatorArea::AutoPan: return wxRect2DDouble(last.m_x, last.m_y, last.m_width, last.m_height / 2);
    case IndicatorArea::Mode:
        return wxRect2DDouble(last.m_x, last.m_y + last.m_height / 2, last.m_width, last.m_height / 2);
    case IndicatorArea::None: break;
    }
    // None gives an empty rectangle, which Contains never matches.
    return wxRect2DDouble();
}

wxString CTimeDigitIndicator::AreaText(IndicatorArea area) const
{
    switch (area) {
    case IndicatorArea::Profile: return "Current Profile";
    case IndicatorArea::Sound:
        // The level meter text applies only while recording with channels. Otherwise the text
        // depends on whether channels are set.
        if (recording && soundChannels != 0)
            return "Sound Level Meter";
        return soundChannels != 0 ? "Record Sound" : "No Record Sound";
    case IndicatorArea::AutoPan: return autoPan ? "Auto-Pan is On" : "Auto-Pan is Off";
    case IndicatorArea::Mode:
        if (ShowsZoom())
            return "Current Zoom Level";
        // Any captureMode other than 1 or 2 reads as full screen, the same way DrawCaptureMode
        // picks its image.
        return captureMode == 1 ? "Record Rectangular Area" : captureMode == 2 ? "Record Window" : "Record Full Screen";
    case IndicatorArea::None: break;
    }
    return wxString();
}

IndicatorArea CTimeDigitIndicator::HitTest(wxPoint2DDouble point) const
{
    // The order settles overlaps: the profile band is tested first, so it wins over the cell rows
    // it covers.
    for (IndicatorArea area : {IndicatorArea::Profile, IndicatorArea::Mode, IndicatorArea::AutoPan, IndicatorArea::Sound}) {
        if (Contains(AreaRect(area), point))
            return area;
    }
    return IndicatorArea::None;
}

wxString CTimeDigitIndicator::GetToolTip(wxPoint2DDouble point) const { return AreaText(HitTest(point)); }

wxRect2DDouble CTimeDigitIndicator::DigitBox(int i) const { return DigitBoxIn(CellRect(i)); }

double CTimeDigitIndicator::SegmentThickness(int i) const { return ThicknessFor(DigitBox(i).m_width); }

wxString CTimeDigitIndicator::VisibleTimeText() const
{
    const wxString text = FormatIndicatorTime(value);
    // Only the last eight characters are kept, so a time of 100 hours or more loses leading hour
    // digits: "100.00.00" shows as "00.00.00".
    return text.length() > 8 ? text.Right(8) : text;
}

// --- drawing --------------------------------------------------------------

void CTimeDigitIndicator::Draw(wxGraphicsContext& gc) const
{
    // A zero or negative size draws nothing, which avoids negative geometry in every helper.
    if (m_rect.m_width <= 0 || m_rect.m_height <= 0)
        return;
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(colors.fill));
    gc.DrawRectangle(m_rect.m_x, m_rect.m_y, m_rect.m_width, m_rect.m_height);

    // Drawing order is fill, profile, sound, digits, marks; the outline is drawn last so it lies
    // over everything.
    DrawProfile(gc);
    DrawSoundArea(gc);
    const wxString text = VisibleTimeText();
    const int length = static_cast<int>(text.length());
    // The i-th character from the end goes into cell i, so cells 1..8 fill right to left and cells
    // 0 and 9 stay free. With "01.02.05", '5' lands in cell 1 and the first '0' in cell 8.
    for (int i = 1; i <= 8 && i <= length; ++i) {
        const wxChar ch = text[length - i];
        // One decimal position: the last seconds digit takes the decimal colour.
        const wxColour& colour = i == 1 ? colors.decimal : colors.digit;
        DrawCharacter(gc, ch, CellRect(i), colour);
    }
    DrawAutoPan(gc);
    if (ShowsZoom())
        DrawZoom(gc);
    else
        DrawCaptureMode(gc);

    gc.SetPen(wxPen(colors.outline, 1));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The half-pixel offset centres the one-pixel outline on pixel rows, keeping it crisp and
    // inside R.
    gc.DrawRectangle(m_rect.m_x + 0.5, m_rect.m_y + 0.5, m_rect.m_width - 1, m_rect.m_height - 1);
}

void CTimeDigitIndicator::DrawCharacter(wxGraphicsContext& gc, wxChar ch, const wxRect2DDouble& cellRect,
                                        const wxColour& colour) const
{
    const wxRect2DDouble cell = InsetCell(cellRect);
    if (cell.m_width <= 0 || cell.m_height <= 0)
        return;
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(colour));
    if (ch == '.' || ch == ',') {
        // A colon: it stays while the digits blink.
        const double s = std::max(1.0, std::floor(cell.m_width / 4));
        const double g = (cell.m_height - 2 * s) / 3;
        const double x = cell.m_x + (cell.m_width - s) / 2;
        gc.DrawRectangle(x, cell.m_y + g, s, s);
        gc.DrawRectangle(x, cell.m_y + 2 * g + s, s, s);
        return;
    }
    // When digits are hidden only the segments are skipped, so the colons stay lit while the
    // digits blink.
    if (!digitsVisible)
        return;
    const int segments = SegmentsOf(ch);
    const wxRect2DDouble box = DigitBoxIn(cellRect);
    const double w = box.m_width, h = box.m_height, x0 = box.m_x, y0 = box.m_y;
    const double t = ThicknessFor(w);
    // The gap shortens each segment at both ends so neighbouring segments do not touch.
    const double gap = std::max(0.5, t * 0.15);
    const double mid = y0 + h / 2;
    // Each horizontal segment is a six-point shape centred on y, pointed at x0+gap and x0+w-gap.
    auto horizontal = [&](double y) {
        wxGraphicsPath path = gc.CreatePath();
        path.MoveToPoint(x0 + gap, y);
        path.AddLineToPoint(x0 + gap + t / 2, y - t / 2);
        path.AddLineToPoint(x0 + w - gap - t / 2, y - t / 2);
        path.AddLineToPoint(x0 + w - gap, y);
        path.AddLineToPoint(x0 + w - gap - t / 2, y + t / 2);
        path.AddLineToPoint(x0 + gap + t / 2, y + t / 2);
        path.CloseSubpath();
        gc.FillPath(path);
    };
    auto vertical = [&](double x, double top, double bottom) {
        wxGraphicsPath path = gc.CreatePath();
        path.MoveToPoint(x, top + gap);
        path.AddLineToPoint(x + t / 2, top + gap + t / 2);
        path.AddLineToPoint(x + t / 2, bottom - gap - t / 2);
        path.AddLineToPoint(x, bottom - gap);
        path.AddLineToPoint(x - t / 2, bottom - gap - t / 2);
        path.AddLineToPoint(x - t / 2, top + gap + t / 2);
        path.CloseSubpath();
        gc.FillPath(path);
    };
    // The centre lines sit half a stroke inside the box, so the strokes stay within it.
    const double top = y0 + t / 2, bottom = y0 + h - t / 2;
    const double left = x0 + t / 2, right = x0 + w - t / 2;
    // Bits 0..6 map to segments a..g as SegmentsOf lays them out.
    if (segments & 0x01) horizontal(top);
    if (segments & 0x02) vertical(right, top, mid);
    if (segments & 0x04) vertical(right, mid, bottom);
    if (segments & 0x08) horizontal(bottom);
    if (segments & 0x10) vertical(left, mid, bottom);
    if (segments & 0x20) vertical(left, top, mid);
    if (segments & 0x40) horizontal(mid);
}

void CTimeDigitIndicator::DrawSoundArea(wxGraphicsContext& gc) const
{
    const wxRect2DDouble area = AreaRect(IndicatorArea::Sound);
    if (recording && soundChannels != 0) {
        // The channel count is capped at the size of levels.
        const int channels = std::min(soundChannels, kMaxChannels);
        // Each bar is 2u wide with a gap of u, so n bars fill 3n-1 units. For example, width 15
        // with 2 channels gives u 3, bars at 0 and 9, each 6 wide.
        const double u = area.m_width / (3 * channels - 1);
        for (int k = 0; k < channels; ++k) {
            // Levels above 1 are cut to 1; zero or negative levels draw no bar.
            const double level = std::min(1.0, levels[k]);
            if (level <= 0 || !m_levelStrip.IsOk())
                continue;
            // The bar shows the bottom part of the strip that its level reaches.
            const int stripH = m_levelStrip.GetHeight();
            // At least one source row is taken, so a tiny level still samples the strip.
            const int srcH = std::max(1, static_cast<int>(std::lround(stripH * level)));
            const wxBitmap part = m_levelStrip.GetSubBitmap(wxRect(0, stripH - srcH, m_levelStrip.GetWidth(), srcH));
            const double barH = level * area.m_height;
            // Bars grow upward from the bottom of the area.
            gc.DrawBitmap(part, area.m_x + 3 * k * u, area.m_y + area.m_height - barH, 2 * u, barH);
        }
        return;
    }
    // When not showing levels, the icon depends only on whether channels are set. It is drawn
    // bottom-aligned at the area's left.
    const wxBitmap& image = soundChannels != 0 ? m_sound : m_noSound;
    const wxSize size = FitImage(image, area.m_width, area.m_height);
    if (size.x > 0 && size.y > 0)
        gc.DrawBitmap(image, area.m_x, area.m_y + area.m_height - size.y, size.x, size.y);
}

void CTimeDigitIndicator::DrawAutoPan(wxGraphicsContext& gc) const
{
    if (!autoPan)
        return;
    const wxRect2DDouble cell = CellRect(kCells - 1);
    // The square is limited by the cell width and half its height. "AP" is fitted into it, centred
    // across and top-aligned in the upper half.
    const double side = std::min(cell.m_width, cell.m_height / 2);
    const double x = cell.m_x + (cell.m_width - side) / 2;
    const double y = cell.m_y + (cell.m_height / 2 - side) / 2;
    gc.SetFont(FittedBoldFont(gc, "AP", side, cell.m_height / 2), colors.digit);
    double tw = 0, th = 0;
    gc.GetTextExtent("AP", &tw, &th);
    gc.DrawText("AP", x + (side - tw) / 2, y);
}

void CTimeDigitIndicator::DrawCaptureMode(wxGraphicsContext& gc) const
{
    const wxRect2DDouble cell = CellRect(kCells - 1);
    // The image index follows the same mapping as AreaText: anything other than 1 or 2 uses image
    // 0.
    const wxBitmap& image = m_modeImages[captureMode == 1 ? 1 : captureMode == 2 ? 2 : 0];
    const double side = std::min(cell.m_width, cell.m_height / 2);
    const wxSize size = FitImage(image, side, side);
    if (size.x <= 0 || size.y <= 0)
        return;
    const double x = cell.m_x + (cell.m_width - size.x) / 2;
    // A cell narrower than half its height centres the image on the lower half's midline, at three
    // quarters of the height. Otherwise the image is bottom-aligned.
    const double y = cell.m_width < cell.m_height / 2 ? cell.m_y + cell.m_height * 3 / 4 - size.y / 2.0
                                                      : cell.m_y + cell.m_height - size.y;
    gc.DrawBitmap(image, x, y, size.x, size.y);
}

void CTimeDigitIndicator::DrawZoom(wxGraphicsContext& gc) const
{
    const wxRect2DDouble area = AreaRect(IndicatorArea::Mode);
    // One decimal place is shown, so zoom 2 reads "x2.0". The text is fitted to the mode area,
    // centred across and bottom-aligned.
    const wxString text = wxString::Format("x%0.1f", zoom);
    gc.SetFont(FittedBoldFont(gc, text, area.m_width, area.m_height), colors.digit);
    double tw = 0, th = 0;
    gc.GetTextExtent(text, &tw, &th);
    gc.DrawText(text, area.m_x + (area.m_width - tw) / 2, area.m_y + area.m_height - th);
}

void CTimeDigitIndicator::DrawProfile(wxGraphicsContext& gc) const
{
    if (m_profile.empty())
        return;
    const double cw = CellWidth();
    // The text span is inset a quarter cell from each side, and the baseline area ends two margins
    // above R's bottom.
    const double left = m_rect.m_x + cw / 4, right = m_rect.m_x + m_rect.m_width - cw / 4;
    const double bottom = m_rect.m_y + m_rect.m_height - 2 * kVertMargin;
    gc.SetFont(BoldUiFont(), colors.digit);
    double tw = 0, th = 0;
    gc.GetTextExtent(m_profile, &tw, &th);
    // The clip cuts long names at the span's edges. PopState restores the previous clip for the
    // drawing that follows.
    gc.PushState();
    gc.Clip(left, m_rect.m_y, right - left, m_rect.m_height);
    // Centred when it fits the indicator, else from the left.
    const double x = tw <= m_rect.m_width ? left + (right - left - tw) / 2 : left;
    gc.DrawText(m_profile, x, bottom - th);
    gc.PopState();
}

// --- the control ------------------------------------------------------------

CTimeDigitIndicatorCtrl::CTimeDigitIndicatorCtrl() = default;

// The tips go before the window they are bound to.
CTimeDigitIndicatorCtrl::~CTimeDigitIndicatorCtrl() { m_toolTips.reset(); }

BOOL CTimeDigitIndicatorCtrl::Create(wxWindow* parent, int id, const wxRect& rect)
{
    // Full repaint on resize, together with the paint background style, lets OnPaint redraw
    // everything without a separate erase.
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
        return FALSE;
    // The paint background style must be set before wxAutoBufferedPaintDC is used in OnPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The creation size serves as the layout until the first OnSize.
    m_indicator.SetRect(wxRect2DDouble(0, 0, rect.width, rect.height));
    Bind(wxEVT_PAINT, &CTimeDigitIndicatorCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CTimeDigitIndicatorCtrl::OnSize, this);
    Bind(wxEVT_LEFT_UP, &CTimeDigitIndicatorCtrl::OnLeftUp, this);
    return TRUE;
}

void CTimeDigitIndicatorCtrl::OnPaint(wxPaintEvent&)
{
    // Buffered painting avoids flicker; if no graphics context can be made, only the white clear
    // shows.
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc)
        m_indicator.Draw(*gc);
}

void CTimeDigitIndicatorCtrl::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    // The whole control is refreshed because every cell and area depends on the full size. Skip
    // lets default size handling run.
    m_indicator.SetRect(wxRect2DDouble(0, 0, size.x, size.y));
    Refresh();
    event.Skip();
}

void CTimeDigitIndicatorCtrl::EnableToolTips()
{
    // A second call does nothing. The tip callback asks the indicator at each point, so the text
    // follows the current state.
    if (m_toolTips)
        return;
    m_toolTips = std::make_unique<CAppToolTipCtrl>();
    m_toolTips->AddTool(this, [this](wxPoint point) { return m_indicator.GetToolTip(wxPoint2DDouble(point.x, point.y)); });
}

void CTimeDigitIndicatorCtrl::OnLeftUp(wxMouseEvent& event)
{
    ClickAt(event.GetPosition());
    event.Skip();
}

void CTimeDigitIndicatorCtrl::ClickAt(wxPoint point)
{
    // The click goes to the first area HitTest finds, the same rule the tooltips use.
    const IndicatorArea area = m_indicator.HitTest(wxPoint2DDouble(point.x, point.y));
    const bool idle = !m_indicator.recording;
    auto change = [this](SettingId id, auto&& apply) {
        // Only a declared setting is changed; the lookup's reference ends here.
        if (!m_provider || !CPropRef(m_provider->FindProp(id)))
            return;
        apply();
        m_provider->NotifyMainWnd(id);
    };
    // While recording, only auto-pan clicks act. When idle, sound toggles, mode cycles, and any
    // other point, including the digits and the profile band, posts the profile menu command.
    if (idle && area == IndicatorArea::Sound) {
        change(SettingId::kRecordSound, [&] { m_provider->SetBool(SettingId::kRecordSound, !m_provider->GetBool(SettingId::kRecordSound, FALSE)); });
    } else if (idle && area == IndicatorArea::Mode) {
        change(SettingId::kRecordingArea, [&] { m_provider->CycleOption(SettingId::kRecordingArea); });
    } else if (area == IndicatorArea::AutoPan) {
        change(SettingId::kAutoPan, [&] { m_provider->SetBool(SettingId::kAutoPan, !m_provider->GetBool(SettingId::kAutoPan, FALSE)); });
    } else if (idle) {
        // The command is posted rather than sent, so the menu opens after this handler returns.
        // Without a main window handle nothing happens.
        if (const HWND main = GetUiHost().GetMainWindowHandle())
            PostMessage(main, WM_COMMAND, ID_PROFILE_MENU, 0);
    }
}

void CTimeDigitIndicatorCtrl::RedrawCell(int cell)
{
    const wxRect2DDouble r = m_indicator.CellRect(cell);
    // The cell is rounded outward to whole pixels and spans the full client height, so the band
    // beneath is repainted too. Update paints at once.
    const int left = static_cast<int>(std::floor(r.m_x));
    RefreshRect(wxRect(left, 0, static_cast<int>(std::ceil(r.m_x + r.m_width)) - left, GetClientSize().y));
    Update();
}

void CTimeDigitIndicatorCtrl::SetSoundLevels(int count, const double* levels)
{
    // The count is clamped to 0..kMaxChannels; entries past the count keep their earlier values.
    count = std::clamp(count, 0, CTimeDigitIndicator::kMaxChannels);
    for (int i = 0; i < count; ++i)
        m_indicator.levels[i] = levels[i];
    RedrawCell(0);
}

void CTimeDigitIndicatorCtrl::ClearSoundLevels()
{
    m_indicator.levels.fill(0);
    RedrawCell(0);
}

void CTimeDigitIndicatorCtrl::SetZoom(double zoom)
{
    m_indicator.zoom = zoom;
    // Zoom affects only the leftmost cell, so only that cell is repainted.
    RedrawCell(CTimeDigitIndicator::kCells - 1);
}

void CTimeDigitIndicatorCtrl::SetElapsed(double seconds)
{
    m_indicator.value = seconds;
    // A full repaint is done because any of the digit cells may change.
    Refresh();
    Update();
}

void CTimeDigitIndicatorCtrl::SetDigitsVisible(BOOL visible)
{
    // An unchanged value skips the repaint.
    if (m_indicator.digitsVisible == visible)
        return;
    m_indicator.digitsVisible = visible;
    Refresh();
    Update();
}

wxImage CTimeDigitIndicatorCtrl::RenderToImage(const wxSize* maxSize) const
{
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxImage();
    // The inner scope ends the memory DC before ConvertToImage, so the bitmap is no longer
    // selected into it.
    wxBitmap bitmap(size, 32);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            // A copy is drawn so that SetRect does not touch the shown indicator.
            CTimeDigitIndicator copy = m_indicator;
            copy.SetRect(wxRect2DDouble(0, 0, size.x, size.y));
            copy.Draw(*gc);
        }
    }
    wxImage image = bitmap.ConvertToImage();
    if (maxSize && maxSize->x > 0 && maxSize->y > 0) {
        // The smaller ratio keeps the aspect: 200x50 into 100x100 gives scale 0.5 and 100x25.
        const double scale = std::min(static_cast<double>(maxSize->x) / size.x, static_cast<double>(maxSize->y) / size.y);
        const int w = static_cast<int>(size.x * scale), h = static_cast<int>(size.y * scale);
        if (w > 0 && h > 0)
            image = image.Scale(w, h, wxIMAGE_QUALITY_HIGH);
    }
    return image;
}
