/*
 * Draws the Info frame's tiles control by hand and turns mouse presses into tile commands. The
 * sizes come from the dialog font's pixel height and the small-icon width, and the colour comes
 * from the visual manager's accent. Populate reads both, builds the four tiles with their pictures
 * and texts, and LayOut places them for the client size. OnPaint draws the caption and each tile
 * from that state, and the mouse handlers keep the hot and pressed tile indices that DrawTile
 * shades. The click handler runs only when the press and the release land on the same tile.
 */
#include "shell/details/info_tiles.h"

#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "foundation/ui/kit_images.h"
#include "foundation/ui/text_wrap.h"
#include "foundation/ui/visual_manager.h"
#include "platform/metrics/system_metrics.h"
#include "shell/app/command_ids.h"

namespace {

// The tiles' colour when the program's accent colours do not apply.
const wxColour kPlainTileColour(43, 87, 154);

// The pictures of About, Check For Updates, Contact Us and Help for the
// 16-pixel class; the 20- and 24-pixel pictures follow each.
constexpr UINT kTileImageAbout = 489;
constexpr UINT kTileImageUpdates = 492;
constexpr UINT kTileImageContact = 495;
constexpr UINT kTileImageHelp = 498;

// Each picture's 20- and 24-pixel variants follow its 16-pixel id, so the id steps by one for
// every 4 pixels of class: About at class 24 is 489 + (24 - 16) / 4 = 491.
UINT ImageOfClass(UINT firstId, int sizeClass) { return firstId + static_cast<UINT>((sizeClass - 16) / 4); }

// The dialog font's character height in pixels.
int DialogFontHeight()
{
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // Points are 1/72 inch, so the pixel height is points times DPI over 72, rounded: a 9-point
    // font at 96 DPI gives 12.
    return static_cast<int>(std::lround(font.GetFractionalPointSize() * GetSystemMetricsDpi() / 72.0));
}

}  // namespace

CInfoTileMetrics MakeInfoTileMetrics(int fontHeight, int smallIconWidth)
{
    CInfoTileMetrics m;
    // The sign is dropped, so -12 and 12 give the same tiles.
    const int h = std::abs(fontHeight);
    // With h = 12 a square tile is 130 by 118 pixels, and the margin equals the size class (16, 20
    // or 24).
    m.tileWidth = h * 10 + 10;
    m.tileHeight = h * 9 + 10;
    m.sizeClass = GetImageSizeClass(smallIconWidth);
    m.margin = m.sizeClass;
    return m;
}

CInfoTileMetrics GetInfoTileMetrics() { return MakeInfoTileMetrics(DialogFontHeight(), GetSystemMetrics(SM_CXSMICON)); }

wxColour GetInfoTileColour()
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    // The fixed blue is used outside full-colour mode, and also when the accent table gives no
    // valid colour.
    if (!look.IsFullColour())
        return kPlainTileColour;
    const wxColour accent = GetAccentTableColour(look.GetAccentIndex());
    return accent.IsOk() ? accent : kPlainTileColour;
}

CInfoTilesCtrl::CInfoTilesCtrl(wxWindow* parent, const wxString& productName, const wxString& productVersion,
                               ClickHandler onClick)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      m_productName(productName), m_productVersion(productVersion), m_onClick(std::move(onClick))
{
    // OnPaint fills the whole background itself through wxAutoBufferedPaintDC, which requires this
    // paint style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CInfoTilesCtrl::OnPaint, this);
    Bind(wxEVT_MOTION, &CInfoTilesCtrl::OnMotion, this);
    Bind(wxEVT_LEFT_DOWN, &CInfoTilesCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CInfoTilesCtrl::OnLeftUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &CInfoTilesCtrl::OnLeave, this);
    // Losing the capture in the middle of a press drops the pressed shading, so no tile stays
    // drawn as pressed.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        m_pressed = -1;
        Refresh();
    });
    // The tiles are placed again on every resize, and Skip lets the default size handling run as
    // well.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        LayOut();
        event.Skip();
    });
    // Populating here sets the metrics before the control is shown, so GetIdealClientSize already
    // works when the frame sizes itself.
    Populate();
}

void CInfoTilesCtrl::ApplyColors()
{
    Populate();
    Refresh();
}

void CInfoTilesCtrl::Populate()
{
    m_tiles.clear();
    // The old hot and pressed indices are dropped because the tiles they pointed at are rebuilt.
    m_hot = m_pressed = -1;
    // Metrics and colour are read anew on every call, so a display or accent change reaches the
    // tiles through ApplyColors.
    m_metrics = GetInfoTileMetrics();
    m_colour = GetInfoTileColour();
    m_caption = wxString::Format(wxS("%s, ver %s"), m_productName, m_productVersion);
    const auto add = [this](const wxString& name, UINT command, UINT firstImage, const wxString& description) {
        CInfoTile tile;
        tile.name = name;
        tile.command = command;
        tile.imageId = ImageOfClass(firstImage, m_metrics.sizeClass);
        tile.image = LoadResourceBitmap(tile.imageId);
        tile.description = description;
        m_tiles.push_back(tile);
    };
    // The order of insertion sets the layout: index i goes to column i % 2 and row i / 2. About
    // and Check For Updates form the top row, and Contact Us and Help form the bottom one.
    add(wxS("About"), ID_SHOW_ABOUT, kTileImageAbout, wxString::Format(wxS("About %s"), m_productName));
    add(wxS("Check For Updates"), ID_CHECK_FOR_UPDATES, kTileImageUpdates,
        wxString::Format(wxS("Check the latest updates available for %s."), m_productName));
    add(wxS("Contact Us"), ID_CONTACT_US, kTileImageContact,
        wxString::Format(wxS("Let us know if you need help, or how we can make %s better."), m_productName));
    add(wxS("Help"), ID_SHOW_HELP, kTileImageHelp, wxString::Format(wxS("Get help using %s"), m_productName));
    LayOut();
}

wxSize CInfoTilesCtrl::GetIdealClientSize() const
{
    // The width is four square tiles and four margins: two wide tiles, the gap between them and
    // half a margin at each side. The height is three and a half tile heights: two for the rows
    // and the rest for the margins and the caption band. With tileWidth 130 and margin 16 the
    // width is 584.
    return wxSize(4 * m_metrics.tileWidth + 4 * m_metrics.margin, m_metrics.tileHeight * 7 / 2);
}

void CInfoTilesCtrl::LayOut()
{
    // Two rows of two wide tiles at the bottom, the caption above them.
    const int m = m_metrics.margin;
    const int wide = 2 * m_metrics.tileWidth + m;
    const wxSize client = GetClientSize();
    // The bottom row ends half a margin above the client's bottom edge. When the client is too
    // short, the rows start at 0 and run off the bottom rather than off the top.
    const int rowsTop = std::max(0, client.y - m / 2 - m - 2 * m_metrics.tileHeight);
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const int column = static_cast<int>(i % 2), row = static_cast<int>(i / 2);
        // With margin 16 and tileWidth 130, a wide tile is 276 pixels wide, the columns start at 8
        // and 300, and the right column ends at 576, which is 8 short of the ideal width of 584.
        m_tiles[i].rect = wxRect(m / 2 + column * (wide + m), rowsTop + row * (m_metrics.tileHeight + m), wide,
                                 m_metrics.tileHeight);
    }
}

int CInfoTilesCtrl::HitTest(wxPoint point) const
{
    // The tiles do not overlap, so the first tile that contains the point is the only one.
    for (size_t i = 0; i < m_tiles.size(); ++i)
        if (m_tiles[i].rect.Contains(point))
            return static_cast<int>(i);
    return -1;
}

void CInfoTilesCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const CModernVisualManager& look = CModernVisualManager::Get();
    dc.SetBackground(wxBrush(look.GetColour(ColorRole::Face)));
    dc.Clear();

    // The caption: the dialog font at twice its height, in the tile colour,
    // centred in the band above the tiles.
    wxFont captionFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    captionFont.SetFractionalPointSize(captionFont.GetFractionalPointSize() * 2);
    dc.SetFont(captionFont);
    dc.SetTextForeground(m_colour);
    // The caption is centred vertically in the band between the top and the first row; with no
    // tiles the whole client area is the band.
    const int bandBottom = m_tiles.empty() ? GetClientSize().y : m_tiles.front().rect.y;
    const wxSize extent = dc.GetTextExtent(m_caption);
    // The caption's left edge lines up with the tiles' left edge, half a margin in.
    dc.DrawText(m_caption, m_metrics.margin / 2, std::max(0, (bandBottom - extent.y) / 2));

    for (size_t i = 0; i < m_tiles.size(); ++i)
        DrawTile(dc, m_tiles[i], static_cast<int>(i));
}

void CInfoTilesCtrl::DrawTile(wxDC& dc, const CInfoTile& tile, int index)
{
    wxColour fill = m_colour;
    // The pressed shade shows only while the pointer is still over the pressed tile. This matches
    // OnLeftUp, which fires only when the release is on that same tile.
    if (index == m_pressed && index == m_hot)
        fill = m_colour.ChangeLightness(85);
    else if (index == m_hot)
        fill = m_colour.ChangeLightness(115);
    dc.SetBrush(wxBrush(fill));
    dc.SetPen(wxPen(m_colour.ChangeLightness(85)));
    dc.DrawRectangle(tile.rect);

    // The pad is half a margin plus 4 pixels; the picture, the name and the text column are all
    // inset by it.
    const int pad = m_metrics.margin / 2 + 4;
    int textLeft = tile.rect.x + pad;
    if (tile.image.IsOk()) {
        dc.DrawBitmap(tile.image, tile.rect.x + pad, tile.rect.y + (tile.rect.height - tile.image.GetHeight()) / 2,
                      true);
        textLeft += tile.image.GetWidth() + pad;
    }
    // The text column runs from just after the picture to one pad before the tile's right edge.
    const int textWidth = tile.rect.GetRight() - pad - textLeft;
    dc.SetTextForeground(*wxWHITE);
    wxFont nameFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    nameFont.SetFractionalPointSize(nameFont.GetFractionalPointSize() * 1.4);
    dc.SetFont(nameFont);
    const int nameTop = tile.rect.y + pad;
    dc.DrawText(tile.name, textLeft, nameTop);
    const int descriptionTop = nameTop + dc.GetTextExtent(tile.name).y + 4;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // The wrap width is kept at 1 or more, so a very narrow tile never passes a width of zero or
    // less.
    const CWrappedText description = WrapText(dc, tile.description, std::max(1, textWidth));
    // The clip keeps a long description inside the tile's border. It is removed again afterwards
    // so the next tile and any later drawing are not clipped.
    dc.SetClippingRegion(wxRect(tile.rect).Deflate(1));
    DrawWrappedText(dc, description,
                    wxRect(textLeft, descriptionTop, textWidth, tile.rect.GetBottom() - descriptionTop));
    dc.DestroyClippingRegion();
}

void CInfoTilesCtrl::OnMotion(wxMouseEvent& event)
{
    const int hot = HitTest(event.GetPosition());
    // Tooltip, cursor and repaint are updated only when the hot tile changes, so motion within one
    // tile does nothing.
    if (hot != m_hot) {
        m_hot = hot;
        SetToolTip(hot >= 0 ? m_tiles[static_cast<size_t>(hot)].name : wxString());
        SetCursor(hot >= 0 ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
        Refresh();
    }
}

void CInfoTilesCtrl::OnLeftDown(wxMouseEvent& event)
{
    // The hot tile is set as well so the pressed shade shows at once. The mouse is captured only
    // on a tile, so the release still arrives when it ends outside the control.
    m_pressed = m_hot = HitTest(event.GetPosition());
    if (m_pressed >= 0 && !HasCapture())
        CaptureMouse();
    Refresh();
}

void CInfoTilesCtrl::OnLeftUp(wxMouseEvent& event)
{
    if (HasCapture())
        ReleaseMouse();
    // The pressed state is cleared and repainted before the handler runs, because the handler can
    // open a modal box and the tile should not stay drawn pressed under it.
    const int pressed = m_pressed;
    m_pressed = -1;
    Refresh();
    if (pressed >= 0 && pressed == HitTest(event.GetPosition()) && m_onClick)
        m_onClick(m_tiles[static_cast<size_t>(pressed)].command);
}

void CInfoTilesCtrl::OnLeave(wxMouseEvent&)
{
    // A leave during a capture is ignored; motion events keep arriving and OnMotion updates the
    // hot tile.
    if (m_hot >= 0 && !HasCapture()) {
        m_hot = -1;
        SetToolTip(wxString());
        Refresh();
    }
}
