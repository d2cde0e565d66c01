#pragma once
// A window of the kit whose painting its owner supplies: the wizard's header
// band, a tooltip's tip. UI thread only.

#include <functional>
#include <utility>

#include <wx/dcbuffer.h>

template <class Base>
class CPaintedWindow : public Base {
public:
    using Painter = std::function<void(wxDC&, const wxRect&)>;

    template <class... Args>
    explicit CPaintedWindow(Painter paint, Args&&... args) : Base(std::forward<Args>(args)...), m_paint(std::move(paint))
    {
        this->SetBackgroundStyle(wxBG_STYLE_PAINT);
        this->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            m_paint(dc, wxRect(this->GetClientSize()));
        });
    }

private:
    Painter m_paint;
};
