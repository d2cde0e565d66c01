#pragma once
// CLinkStyleButton: a push button that looks like a hyperlink: its text in
// the look's link colour, underlined while the pointer is over it (or always,
// when asked), with a hand pointer. A click, Space or Enter sends the usual
// button event. It can size itself to its text.
//
// UI thread only.

#include <wx/bitmap.h>
#include <wx/control.h>

// The rectangle (in the parent's coordinates) a button at `current` takes
// for a text of `text` pixels: 3 pixels around the text on every side; with
// centring, moved by half the change so the text stays where it was.
wxRect ComputeSizeToContent(const wxRect& current, const wxSize& text, bool centreVertically, bool centreHorizontally);

enum class LinkAlign { Left = 0, Right = 1, Centre = 2 };

class CLinkStyleButton : public wxControl {
public:
    CLinkStyleButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);

    void SetAlwaysUnderline(bool always);
    void SetAlignment(LinkAlign align);
    void SetMultiLine(bool multiLine);
    // An optional picture before the text.
    void SetBitmap(const wxBitmap& bitmap);

    // Resizes the button to its text (see ComputeSizeToContent) without
    // activating or restacking it; returns the new size.
    wxSize SizeToContent(bool centreVertically, bool centreHorizontally);

    bool IsHovered() const { return m_hover; }
    // The font the text is drawn in now.
    wxFont GetTextFont() const;

protected:
    wxSize DoGetBestClientSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnKey(wxKeyEvent& event);
    void Click();
    wxFont LinkFont() const;

    bool m_hover = false;
    bool m_pressed = false;
    bool m_alwaysUnderline = false;
    bool m_multiLine = false;
    LinkAlign m_align = LinkAlign::Left;
    wxBitmap m_bitmap;
};
