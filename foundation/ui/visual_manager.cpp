/*
 * Works out each role's colour from one of three fixed schemes and an accent from the table, and
 * derives lighter accent shades through HLS. It also pushes those colours onto windows. Install
 * picks the scheme and accent, decides full-colour mode from the display depth and the desktop
 * theme, then walks every top-level window through ApplyTo. Painters call GetColour on the shared
 * singleton when they paint, so a later Install changes what they all get next. Outside
 * full-colour mode every role maps to a desktop system colour, and the scheme and accent are
 * ignored.
 */
#include "foundation/ui/visual_manager.h"

#include <algorithm>
#include <cmath>

#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "platform/gtk/window_bridge.h"

namespace {

// Rows are red, green and blue bytes indexed by the accent setting; the table is sized by
// kAccentCount, the bound that GetAccentTableColour checks.
constexpr BYTE kAccents[kAccentCount][3] = {
    {43, 87, 154},   // Blue
    {161, 53, 55},   // Brown
    {33, 115, 70},   // Green
    {137, 164, 48},  // Lime
    {216, 0, 115},   // Magenta
    {208, 69, 37},   // Orange
    {230, 113, 184}, // Pink
    {126, 56, 120},  // Purple
    {229, 20, 0},    // Red
    {7, 114, 101},   // Teal
};
constexpr int kLimeAccent = 3;

// The fixed colours of one scheme; the accent-dependent roles are derived.
struct SchemeColours {
    // Filled by position from the initialisers in Scheme, so their order must follow this
    // declaration.
    wxColour face, light, lightBorder, border, text, window, windowText, grayText, inactiveFrame;
    // Zero makes the pressed colour the accent itself, as GetColour checks.
    double pressedLightness;  // lightness of the accent shade used for pressed items
};

// Function-local statics keep the returned references valid; any scheme other than LightGray or
// DarkGray gives white.
const SchemeColours& Scheme(ColorScheme scheme)
{
    static const SchemeColours white{{255, 255, 255}, {255, 255, 255}, {225, 225, 225}, {171, 171, 171},
                                     {68, 68, 68},    {255, 255, 255}, {38, 38, 38},    {150, 150, 150},
                                     {171, 171, 171}, 0.80};
    static const SchemeColours lightGray{{241, 241, 241}, {250, 250, 250}, {225, 225, 225}, {198, 198, 198},
                                         {68, 68, 68},    {255, 255, 255}, {38, 38, 38},    {145, 145, 145},
                                         {190, 190, 190}, 0.80};
    static const SchemeColours darkGray{{214, 214, 214}, {234, 234, 234}, {190, 190, 190}, {150, 150, 150},
                                        {38, 38, 38},    {243, 243, 243}, {30, 30, 30},    {120, 120, 120},
                                        {120, 120, 120}, 0.0};
    switch (scheme) {
    case ColorScheme::LightGray: return lightGray;
    case ColorScheme::DarkGray: return darkGray;
    default: return white;
    }
}

// Hue, lightness and saturation each come out in 0..1: pure red (255, 0, 0) gives max 1, min 0, l
// 0.5, s 1 and h 0.
void ToHls(const wxColour& c, double& h, double& l, double& s)
{
    const double r = c.Red() / 255.0, g = c.Green() / 255.0, b = c.Blue() / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    // Grays have no hue or saturation, and returning here avoids dividing by a zero d.
    if (mx == mn) {
        h = s = 0;
        return;
    }
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h /= 6;
}

double HueToRgb(double p, double q, double t)
{
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// Inverse of ToHls: pure red's hue and saturation at lightness 0.9 give q = 1 and p = 0.8, so red
// takes q (255) and green and blue take p (204), which makes (255, 204, 204).
wxColour FromHls(double h, double l, double s)
{
    double r, g, b;
    if (s == 0) {
        r = g = b = l;
    } else {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        r = HueToRgb(p, q, h + 1.0 / 3);
        g = HueToRgb(p, q, h);
        b = HueToRgb(p, q, h - 1.0 / 3);
    }
    // Clamping before rounding keeps each channel within 0..255.
    auto byte = [](double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return wxColour(byte(r), byte(g), byte(b));
}

wxColour AccentShade(const wxColour& accent, double lightness)
{
    double h, l, s;
    ToHls(accent, h, l, s);
    return FromHls(h, lightness, s);
}

wxColour DesktopColour(ColorRole role)
{
    switch (role) {
    case ColorRole::Face:
    case ColorRole::Light:
    case ColorRole::PropertyGroup: return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    case ColorRole::LightBorder:
    case ColorRole::Border:
    case ColorRole::InactiveFrame: return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    case ColorRole::Text:
    case ColorRole::PropertyText: return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    case ColorRole::Window: return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    case ColorRole::WindowText: return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    case ColorRole::GrayText: return wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    case ColorRole::ActiveFrame:
    case ColorRole::Highlighted:
    case ColorRole::Pressed:
    case ColorRole::Selection: return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    case ColorRole::SelectionText: return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    case ColorRole::Link: return wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT);
    }
    // Reached only for a value outside the listed roles, and gives an invalid colour.
    return wxColour();
}

}  // namespace

wxColour GetAccentTableColour(int accentIndex)
{
    if (accentIndex < 0 || accentIndex >= kAccentCount)
        return wxColour();
    return wxColour(kAccents[accentIndex][0], kAccents[accentIndex][1], kAccents[accentIndex][2]);
}

wxColour MakePaleAccentTint(const wxColour& accent, int accentIndex)
{
    wxColour tint = AccentShade(accent, 0.9);
    // Only the blue channel is overwritten; red and green keep the computed tint.
    if (accentIndex == kLimeAccent)
        tint.Set(tint.Red(), tint.Green(), 129);
    return tint;
}

bool NeedsWhiteText(const wxColour& fill)
{
    // One dark channel is enough: pure red (255, 0, 0) takes white text, but the tint (255, 204,
    // 204) does not.
    return fill.Red() <= 128 || fill.Green() <= 128 || fill.Blue() <= 128;
}

bool IsFullColourDisplay(int bitsPerPixel, const wxString& desktopThemeName)
{
    // A case-insensitive substring test: any theme name containing highcontrast, in any
    // capitalisation, turns full colour off.
    return bitsPerPixel > 8 && !desktopThemeName.Lower().Contains("highcontrast");
}

CModernVisualManager& CModernVisualManager::Get()
{
    // Created on the first call and shared by every caller.
    static CModernVisualManager manager;
    return manager;
}

void CModernVisualManager::Select(int schemeIndex, int accentIndex)
{
    // Only 1 and 2 pick a gray scheme and every other index gives White, while an invalid accent
    // index keeps the current accent instead of resetting it.
    m_scheme = schemeIndex == 1 ? ColorScheme::LightGray : schemeIndex == 2 ? ColorScheme::DarkGray : ColorScheme::White;
    if (accentIndex >= 0 && accentIndex < kAccentCount)
        m_accentIndex = accentIndex;
}

void CModernVisualManager::Install(int schemeIndex, int accentIndex)
{
    CModernVisualManager& manager = Get();
    manager.Select(schemeIndex, accentIndex);
    // Recomputed on every Install, overriding an earlier SetFullColour, and set before the windows
    // are coloured.
    manager.m_fullColour = IsFullColourDisplay(wxDisplayDepth(), gtkwin::GetDesktopThemeName());
    // ApplyTo skips top-level children, so dialogs are reached only through this list.
    for (wxWindow* top : wxTopLevelWindows)
        manager.ApplyTo(top);
}

wxColour CModernVisualManager::GetColour(ColorRole role) const
{
    if (!m_fullColour)
        return DesktopColour(role);
    const SchemeColours& s = Scheme(m_scheme);
    const wxColour accent = GetAccentTableColour(m_accentIndex);
    switch (role) {
    case ColorRole::Face: return s.face;
    case ColorRole::Light: return s.light;
    case ColorRole::LightBorder: return s.lightBorder;
    case ColorRole::Border: return s.border;
    case ColorRole::Text: return s.text;
    case ColorRole::Window: return s.window;
    case ColorRole::WindowText: return s.windowText;
    case ColorRole::GrayText: return s.grayText;
    case ColorRole::ActiveFrame: return accent;
    case ColorRole::InactiveFrame: return s.inactiveFrame;
    case ColorRole::Highlighted:
    // SelectionText derives its colour from this same tint, so selected text stays readable on it.
    case ColorRole::Selection: return MakePaleAccentTint(accent, m_accentIndex);
    // Dark Gray's pressed lightness is 0, so in that scheme the pressed colour is the raw accent.
    case ColorRole::Pressed: return s.pressedLightness > 0 ? AccentShade(accent, s.pressedLightness) : accent;
    case ColorRole::SelectionText: return GetTextColourOn(MakePaleAccentTint(accent, m_accentIndex));
    case ColorRole::Link: return accent;
    case ColorRole::PropertyText: return wxColour(64, 64, 64);
    case ColorRole::PropertyGroup: return wxColour(244, 244, 244);
    }
    return wxColour();
}

wxColour CModernVisualManager::GetTextColourOn(const wxColour& fill) const
{
    if (NeedsWhiteText(fill))
        return *wxWHITE;
    // Outside full-colour mode, text on light fills follows the desktop's button text instead of
    // black.
    return m_fullColour ? *wxBLACK : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
}

void CModernVisualManager::ApplyToGrid(wxGrid* grid) const
{
    grid->SetDefaultCellBackgroundColour(GetColour(ColorRole::Window));
    grid->SetDefaultCellTextColour(GetColour(ColorRole::WindowText));
    grid->SetLabelBackgroundColour(GetColour(ColorRole::Face));
    grid->SetLabelTextColour(GetColour(ColorRole::Text));
    grid->SetGridLineColour(GetColour(ColorRole::LightBorder));
    grid->SetSelectionBackground(GetColour(ColorRole::Selection));
    grid->SetSelectionForeground(GetColour(ColorRole::SelectionText));
}

void CModernVisualManager::ApplyTo(wxWindow* window) const
{
    // The desktop's file choosers are native windows through and through.
    if (!window || dynamic_cast<wxFileDialogBase*>(window) || dynamic_cast<wxDirDialogBase*>(window))
        return;
    // A property grid is coloured through its own setters, and its children are not walked.
    if (auto* grid = dynamic_cast<wxPropertyGrid*>(window)) {
        grid->SetCellTextColour(GetColour(ColorRole::PropertyText));
        grid->SetCaptionBackgroundColour(GetColour(ColorRole::PropertyGroup));
        grid->SetCaptionTextColour(GetColour(ColorRole::PropertyText));
        grid->SetMarginColour(GetColour(ColorRole::PropertyGroup));
        grid->SetLineColour(GetColour(ColorRole::LightBorder));
        grid->SetCellBackgroundColour(GetColour(ColorRole::Window));
        grid->SetEmptySpaceColour(GetColour(ColorRole::Window));
        grid->SetSelectionBackgroundColour(GetColour(ColorRole::Selection));
        grid->SetSelectionTextColour(GetColour(ColorRole::SelectionText));
        grid->Refresh();
        return;
    }
    // A grid also ends the walk; ForceRefresh repaints the cells with the new defaults.
    if (auto* grid = dynamic_cast<wxGrid*>(window)) {
        ApplyToGrid(grid);
        grid->ForceRefresh();
        return;
    }
    // Only top-level windows, and panels that are not controls, get the face background.
    if (dynamic_cast<wxTopLevelWindow*>(window) || (dynamic_cast<wxPanel*>(window) && !dynamic_cast<wxControl*>(window)))
        window->SetBackgroundColour(GetColour(ColorRole::Face));
    // Recurses depth first into every child that is not top-level, whether shown or hidden.
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            ApplyTo(child);
    // Repainting makes self-drawn controls fetch the new colours.
    window->Refresh();
}
