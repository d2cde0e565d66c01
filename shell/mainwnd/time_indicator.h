#pragma once
// The record widget's status display: seven-segment digits with the
// recording time (hh.mm.ss, the dots drawn as colons), the current profile
// under them, the sound area (an icon, or live level bars while recording)
// in the rightmost cell, and in the leftmost cell the auto-pan mark above
// the capture-mode icon or, while recording zoomed, the zoom factor.
//
// CTimeDigitIndicator is the picture and its areas as plain state: the
// layout, the drawing into any graphics context, the tooltip and the click
// areas. CTimeDigitIndicatorCtrl is the child window that shows it, gives
// each area its tooltip (once EnableToolTips is called; a tip stands below
// the pointer and goes when the pointer moves onto another area) and acts
// on clicks: while no recording runs a click on the sound
// area toggles Record the sound, on the mode area advances Recording Area; a
// click on the auto-pan mark toggles Auto-Pan (also while recording); each change goes
// through the Config provider, which tells the main window. Any other click
// while idle posts WM_COMMAND ID_PROFILE_MENU to the main window.
//
// The main window owns the control (through CRecordWidget) and sets its
// inputs; UI thread only.

#include <array>
#include <memory>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/geometry.h>
#include <wx/string.h>
#include <wx/window.h>

#include "platform/core/types.h"

class CAppToolTipCtrl;
class CPropsProvider;
class wxGraphicsContext;

// The time text: whole seconds as "%.2d.%.2d.%.2d" of hours, minutes,
// seconds (the absolute value; hours may take three digits or more).
wxString FormatIndicatorTime(double seconds);

// The zoom factor the engine's report gives: start / current width, 1.0
// when the current width is 0 or both are equal.
double ZoomFromWidths(int startWidth, int currentWidth);

// The digital look's colours.
struct CIndicatorColors {
    wxColour fill{24, 28, 32};
    wxColour outline{112, 120, 128};
    wxColour digit{232, 236, 240};
    wxColour decimal{255, 150, 40};
};

enum class IndicatorArea { None, Profile, Mode, AutoPan, Sound };

class CTimeDigitIndicator {
public:
    static constexpr int kCells = 10;
    static constexpr int kMaxChannels = 10;

    CTimeDigitIndicator();

    // --- inputs (the main window sets them) ------------------------------
    double value = 0;  // elapsed seconds
    BOOL recording = FALSE;
    int soundChannels = 0;
    BOOL autoPan = FALSE;
    int captureMode = 0;  // 0 full screen, 1 rectangular area, 2 window
    BOOL digitsVisible = TRUE;
    double zoom = 1.0;
    std::array<double, kMaxChannels> levels{};

    // Stored in upper case.
    void SetProfile(const wxString& name) { m_profile = name.Upper(); }
    const wxString& GetProfile() const { return m_profile; }
    // The bottom band's height: the UI font's pixel height.
    void SetFontHeight(int height) { m_fontHeight = height; }
    int GetFontHeight() const { return m_fontHeight; }

    // --- layout (indicator rectangle R) ------------------------------------
    void SetRect(const wxRect2DDouble& rect) { m_rect = rect; }
    const wxRect2DDouble& GetRect() const { return m_rect; }
    double CellWidth() const;
    // Cell i counted from the right, above the profile band.
    wxRect2DDouble CellRect(int i) const;
    wxRect2DDouble AreaRect(IndicatorArea area) const;
    // The text of the area's tooltip as the current state gives it.
    wxString AreaText(IndicatorArea area) const;
    // The first area containing the point (profile, mode or zoom, auto-pan, sound).
    IndicatorArea HitTest(wxPoint2DDouble point) const;
    // The tooltip at the point; empty outside every area.
    wxString GetToolTip(wxPoint2DDouble point) const;
    // Where the seven-segment character of cell i stands, and the
    // thickness of its strokes.
    wxRect2DDouble DigitBox(int i) const;
    double SegmentThickness(int i) const;
    // The characters of cells 1..8, leftmost first (the time text's last eight).
    wxString VisibleTimeText() const;
    bool ShowsZoom() const { return recording && zoom != 1.0; }

    // Draws the whole indicator into R.
    void Draw(wxGraphicsContext& gc) const;

    CIndicatorColors colors;

private:
    void DrawCharacter(wxGraphicsContext& gc, wxChar ch, const wxRect2DDouble& cell, const wxColour& colour) const;
    void DrawSoundArea(wxGraphicsContext& gc) const;
    void DrawAutoPan(wxGraphicsContext& gc) const;
    void DrawCaptureMode(wxGraphicsContext& gc) const;
    void DrawZoom(wxGraphicsContext& gc) const;
    void DrawProfile(wxGraphicsContext& gc) const;

    wxString m_profile;
    int m_fontHeight = 13;
    wxRect2DDouble m_rect;
    wxBitmap m_noSound, m_sound, m_levelStrip, m_modeImages[3];
};

class CTimeDigitIndicatorCtrl : public wxWindow {
public:
    CTimeDigitIndicatorCtrl();
    ~CTimeDigitIndicatorCtrl() override;
    BOOL Create(wxWindow* parent, int id, const wxRect& rect);

    CTimeDigitIndicator& Indicator() { return m_indicator; }
    const CTimeDigitIndicator& Indicator() const { return m_indicator; }

    // Where clicks change settings (not owned; null: clicks change nothing).
    void SetConfigProvider(CPropsProvider* provider) { m_provider = provider; }
    // Shows the areas' tips (after Create).
    void EnableToolTips();
    CAppToolTipCtrl* GetToolTips() const { return m_toolTips.get(); }

    void SetProfileName(const wxString& name) { m_indicator.SetProfile(name); }
    // Copies up to 10 levels (0.0..1.0) and redraws the sound cell.
    void SetSoundLevels(int count, const double* levels);
    void ClearSoundLevels();
    void SetZoom(double zoom);
    // Sets the elapsed seconds and redraws at once.
    void SetElapsed(double seconds);
    void SetDigitsVisible(BOOL visible);

    // The indicator drawn off-screen at the control's size on white, or
    // scaled by the smaller ratio to fit maxSize (a scaled size of 0 keeps
    // the unscaled picture).
    wxImage RenderToImage(const wxSize* maxSize = nullptr) const;

    // What a left click at the point does (tests call it with client points).
    void ClickAt(wxPoint point);

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void RedrawCell(int cell);

    CTimeDigitIndicator m_indicator;
    CPropsProvider* m_provider = nullptr;
    std::unique_ptr<CAppToolTipCtrl> m_toolTips;
};
