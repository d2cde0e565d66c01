#pragma once
// COptionsPageList: the list of the Options pages on the left of the sheet:
// one row per page with the page's picture and caption, one selected. The
// rows are a quarter higher than the picture and text need.
//
// The pictures come from one strip of square images (one per page, in page
// order) chosen by the desktop's small-icon width; magenta marks
// transparent pixels in a strip without an alpha channel.
//
// Owner: the options sheet (a child window). UI thread only.

#include <vector>

#include <wx/bitmap.h>
#include <wx/vlbox.h>

#include "platform/core/types.h"

// The picture strip for a small-icon width: resource 508 with 32-pixel
// pictures (and a 150-pixel list) up to 19 pixels, 509 with 40 (190) up to
// 23, 510 with 48 (230) from 24 on.
struct PageStripChoice {
    UINT resourceId;
    int imageSize;
    int listWidth;
};
PageStripChoice ChoosePageStrip(int smallIconWidth);

class COptionsPageList : public wxVListBox {
public:
    COptionsPageList(wxWindow* parent, const PageStripChoice& strip);

    void AddPage(const wxString& caption);
    const wxString& GetCaption(size_t index) const { return m_captions[index]; }
    int GetImageSize() const { return m_imageSize; }
    // The row height: what the picture and text need, plus a quarter.
    int GetRowHeight() const;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

private:
    std::vector<wxString> m_captions;
    std::vector<wxBitmap> m_images;
    int m_imageSize;
};
