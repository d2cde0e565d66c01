#pragma once
// CAppToolTipCtrl: the program's tooltips. Tools (windows) register with a
// text, or with a function giving the text at a point of the tool (the
// items of a strip, the areas of a display: moving onto another text hides
// the tip, and the new one comes once the pointer rests again); resting the
// pointer on a tool shows the tip after a short delay, below the pointer
// inside the work area; leaving, pressing a button or typing hides it.
//
// The program's rule then moves the tip (OnShow), from the place the shown
// tip has on the screen: a tip whose top-left corner lies outside the main
// window starts at the pointer's x instead, at the same height, and one that
// began left of the main window and would pass its right edge ends 4 pixels
// inside that edge. While a modal window of the program is open, only the
// tools inside it show tips: a tip stays above every window and would cover
// the modal one; for the same reason no tip shows while one of the
// program's popup menus is open (CNoToolTipsScope). Subclasses (the
// history's tips) draw their own content.
//
// UI thread only.

#include <functional>
#include <map>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class wxPopupWindow;
class wxWindow;
class wxDC;

// Hides the tip of every tooltip control of the program (a modal window is
// about to show).
void HideAllToolTips();

// While one lives (a popup menu of the program is open), every tip is
// hidden and none shows.
class CNoToolTipsScope {
public:
    CNoToolTipsScope();
    ~CNoToolTipsScope();
    CNoToolTipsScope(const CNoToolTipsScope&) = delete;
    CNoToolTipsScope& operator=(const CNoToolTipsScope&) = delete;
};

// The program's placement rule for a tip at `tip` (screen coordinates). FALSE
// when the tip stays where it is (no main window, or its top-left corner lies
// in it); TRUE with the new top-left corner otherwise.
bool PlaceToolTip(const wxRect& tip, const wxRect* mainWindow, int cursorX, wxPoint* moved);

class CAppToolTipCtrl : public wxEvtHandler {
public:
    CAppToolTipCtrl();
    ~CAppToolTipCtrl() override;

    // The tool's text at a point of it (client coordinates); empty where
    // no tip shows.
    using TextAt = std::function<wxString(wxPoint)>;

    void AddTool(wxWindow* tool, const wxString& text);
    void AddTool(wxWindow* tool, TextAt textAt);
    void RemoveTool(wxWindow* tool);
    void SetDelay(int ms) { m_delayMs = ms; }

    // The tip being shown, or null; its text.
    wxWindow* GetTipWindow() const;
    wxString GetShownText() const { return m_shownText; }
    // For a tool added with a TextAt: its text where the pointer was last
    // seen on it.
    wxString GetTextAtPointer() const { return m_textAtPointer; }
    void HideTip();

protected:
    virtual wxSize MeasureTip(wxDC& dc, const wxString& text) const;
    virtual void DrawTip(wxDC& dc, const wxRect& rect, const wxString& text) const;
    // Called once the tip stands where the toolkit's placement put it;
    // applies the program's rule. TRUE when it moved the tip.
    virtual bool OnShow(wxWindow* tip);
    // The text of the tool's tip when it is about to be shown (the text it
    // was added with, unless a subclass supplies it on demand); an empty
    // text shows no tip.
    virtual wxString GetToolText(wxWindow* tool);
    // The pointer moved on the tool: the tip shows once it rests again for
    // the delay (a tip already shown stays).
    void RestartDelay(wxWindow* tool);
    // Shows the tip of the tool under the pointer now (replacing a shown one).
    void ShowTip();
    // Whether the pointer has rested for the delay and no tip came of it yet
    // (its text was not ready), with no press, key, leave or hide since: a
    // text that becomes ready later may show it. A tip that came late over
    // a row the user meant to click next would take that click.
    bool IsTipDue() const { return m_due; }

private:
    struct Tool {
        wxString text;
        TextAt textAt;
    };

    void BindTool(wxWindow* tool, bool followPointer);
    void UnbindTool(wxWindow* tool);
    void OnEnter(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnDismiss(wxEvent& event);
    void OnToolDestroyed(wxWindowDestroyEvent& event);
    void OnDelayElapsed();

    std::map<wxWindow*, Tool> m_tools;
    wxWeakRef<wxWindow> m_hot;
    wxWeakRef<wxPopupWindow> m_tip;
    wxString m_shownText;
    wxString m_textAtPointer;
    wxTimer m_delay;
    int m_delayMs = 500;
    bool m_due = false;
};
