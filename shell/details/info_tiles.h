#pragma once
// CInfoTilesCtrl: the Info frame's content, drawn by the program: a caption
// with the product's name and version in the accent colour, and four wide
// tiles (About, Check For Updates, Contact Us, Help), each with its picture,
// name and description, white on the accent colour. A click on a tile (press
// and release on the same tile) reports the tile's command id.
//
// The sizes come from the dialog font and the small-icon size, so the frame
// can size itself before the control is shown (GetMetrics).
//
// Ownership: a child window of the Info frame. UI thread only.

#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/window.h>

#include "platform/core/types.h"

// The tiles' sizes in pixels.
struct CInfoTileMetrics {
    int tileWidth = 0;   // one square tile; a wide tile is two and a margin
    int tileHeight = 0;
    int margin = 0;      // between tiles and around them
    int sizeClass = 16;  // the pictures' class: 16, 20 or 24 (48, 60, 72 pixels)
};

// From the dialog font's height in pixels and the small-icon width.
CInfoTileMetrics MakeInfoTileMetrics(int fontHeight, int smallIconWidth);
// The same for the display now.
CInfoTileMetrics GetInfoTileMetrics();
// The tiles' colour: the program's accent colour in full-colour mode, else a
// fixed blue.
wxColour GetInfoTileColour();

struct CInfoTile {
    wxString name;
    wxString description;
    UINT command = 0;
    UINT imageId = 0;  // PNG resource
    wxBitmap image;
    wxRect rect;       // in the control
};

class CInfoTilesCtrl : public wxWindow {
public:
    using ClickHandler = std::function<void(UINT command)>;

    CInfoTilesCtrl(wxWindow* parent, const wxString& productName, const wxString& productVersion, ClickHandler onClick);

    // Rebuilds the tiles in the current colours and sizes and repaints.
    void ApplyColors();
    // Recreates the tiles (caption, colour, pictures, texts).
    void Populate();

    // The client size the four tiles and the caption need.
    wxSize GetIdealClientSize() const;
    const CInfoTileMetrics& GetMetrics() const { return m_metrics; }
    const std::vector<CInfoTile>& GetTiles() const { return m_tiles; }
    const wxString& GetCaption() const { return m_caption; }
    const wxColour& GetTileColour() const { return m_colour; }
    // The tile under the point (client coordinates), -1 for none.
    int HitTest(wxPoint point) const;

private:
    void LayOut();
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void DrawTile(wxDC& dc, const CInfoTile& tile, int index);

    wxString m_productName;
    wxString m_productVersion;
    ClickHandler m_onClick;
    CInfoTileMetrics m_metrics;
    wxColour m_colour;
    wxString m_caption;
    std::vector<CInfoTile> m_tiles;
    int m_hot = -1;
    int m_pressed = -1;
};
