/*
 * Supplies and draws the history's tooltip content. GetToolText asks the grid's tip path source,
 * SetFile brings that file's information up to date only when the path differs, and MeasureTip and
 * DrawTip lay out an optional centred thumbnail above wrapped text. The base class reads a file on
 * the spot and knows only its size text; the derived class hands reads to a loader and receives
 * answers as a window message carrying the request number, which OnLoaded matches against the last
 * request before taking the result. ForgetFile drops cached, shown or pending information for a
 * changed file.
 */
#include "history/grid/history_tooltip.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "foundation/common/path_spec.h"
#include "foundation/ui/text_wrap.h"
#include "foundation/ui/visual_manager.h"
#include "history/model/history_rows.h"
#include "platform/messages/messages.h"

namespace {

constexpr int kMargin = 4;
constexpr UINT kInfoLoadedMessage = WM_APP + 1;

// Copies only the red, green and blue bytes of each pixel; the alpha byte is dropped, so the
// bitmap has no transparency.
wxBitmap ToBitmap(const Common::CBitmap32& picture)
{
    if (picture.IsEmpty())
        return wxBitmap();
    wxImage image(picture.GetWidth(), picture.GetHeight());
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const std::uint32_t p = picture.GetPixel(x, y);
            *rgb++ = static_cast<unsigned char>(p >> 16);
            *rgb++ = static_cast<unsigned char>(p >> 8);
            *rgb++ = static_cast<unsigned char>(p);
        }
    }
    return wxBitmap(image);
}

wxFont TipFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

}  // namespace

CHistoryToolTipCtrl::CHistoryToolTipCtrl(SIZE box) : m_box(box) {}

CHistoryToolTipCtrl::~CHistoryToolTipCtrl() = default;

void CHistoryToolTipCtrl::SetPathSources(PathSource tipPath, PathSource pointerPath)
{
    m_tipPath = std::move(tipPath);
    m_pointerPath = std::move(pointerPath);
}

// The load runs only for a new path; the answer is TRUE when the current path is set and equals
// the one asked for, so a failed load of a new path answers FALSE while the old information stays.
BOOL CHistoryToolTipCtrl::SetFile(const wxString& path)
{
    if (path != m_currentPath && LoadFileInfo(path))
        m_currentPath = path;
    return !m_currentPath.empty() && path == m_currentPath;
}

// The synchronous read fills only the path and the size text; the rest of the information keeps
// its default values.
BOOL CHistoryToolTipCtrl::LoadFileInfo(const wxString& path)
{
    CRecordingFile file;
    if (!ReadRecordingFile(path, &file))
        return FALSE;
    auto info = std::make_unique<CRecordingInfo>();
    info->path = path;
    info->sizeText = FormatByteSizeText(file.size);
    SetInfo(std::move(info));
    return TRUE;
}

// The current path is taken from the information itself, so an answer arriving later for a path
// still becomes the current one.
void CHistoryToolTipCtrl::SetInfo(std::unique_ptr<CRecordingInfo> info)
{
    m_info = std::move(*info);
    m_picture = ToBitmap(m_info.picture);
    m_currentPath = m_info.path;
}

wxString CHistoryToolTipCtrl::GetDescription() const { return DescribeRecording(m_info); }

// An empty text means no tip; m_shownPath is recorded so that ForgetFile can tell whether the tip
// on screen belongs to a changed file.
wxString CHistoryToolTipCtrl::GetToolText(wxWindow*)
{
    const wxString path = m_tipPath ? m_tipPath() : wxString();
    if (path.empty() || !SetFile(path))
        return wxString();
    m_shownPath = path;
    return GetDescription();
}

// The tip is hidden only when it stands for this path, and the cached information is dropped only
// when it is this path's; either can happen without the other.
void CHistoryToolTipCtrl::ForgetFile(const wxString& path)
{
    if (GetTipWindow() && path == m_shownPath)
        HideTip();
    if (path == m_currentPath) {
        m_currentPath.clear();
        m_info = CRecordingInfo();
        m_picture = wxBitmap();
    }
}

// Example: text 200×45 with a 128×96 picture gives a width of max(208, 144) = 208 and a height of
// 53 + 96 + 8 = 157.
wxSize CHistoryToolTipCtrl::MeasureTip(wxDC& dc, const wxString& text) const
{
    dc.SetFont(TipFont());
    const CWrappedText lines = WrapText(dc, text, kMaxTipWidth);
    wxSize size(lines.extent.x + 2 * kMargin, lines.extent.y + 2 * kMargin);
    if (HasPicture()) {
        size.x = std::max(size.x, m_picture.GetWidth() + 4 * kMargin);
        size.y += m_picture.GetHeight() + 2 * kMargin;
    }
    return size;
}

void CHistoryToolTipCtrl::DrawThumbnail(wxDC& dc, const wxRect& rect) const
{
    if (!HasPicture())
        return;
    // The picture is centred across the tip and placed two margins below its top, which is the
    // space DrawTip skips above the text.
    dc.DrawBitmap(m_picture, rect.x + (rect.width - m_picture.GetWidth()) / 2, rect.y + 2 * kMargin);
}

void CHistoryToolTipCtrl::DrawTip(wxDC& dc, const wxRect& rect, const wxString& text) const
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    dc.SetBrush(wxBrush(look.GetColour(ColorRole::Window)));
    dc.SetPen(wxPen(look.GetColour(ColorRole::Border)));
    dc.DrawRectangle(rect);
    DrawThumbnail(dc, rect);
    dc.SetFont(TipFont());
    dc.SetTextForeground(look.GetColour(ColorRole::WindowText));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // The text box is the tip less one margin on each side, shifted down past the picture and its
    // two margins when there is a picture.
    wxRect textBox = wxRect(rect).Deflate(kMargin);
    if (HasPicture()) {
        const int pictureSpace = m_picture.GetHeight() + 2 * kMargin;
        textBox.y += pictureSpace;
        textBox.height -= pictureSpace;
    }
    DrawWrappedText(dc, WrapText(dc, text, kMaxTipWidth), textBox);
}

CVntRecHstToolTipCtrl::CVntRecHstToolTipCtrl(SIZE box) : CHistoryToolTipCtrl(box), m_window(*this)
{
    m_window.CreateHandle();
}

CVntRecHstToolTipCtrl::~CVntRecHstToolTipCtrl()
{
    // The loader's thread ends before the handle it posts to goes.
    m_loader.reset();
    m_window.DestroyHandle();
}

// Without this check, the base would see a path differing from the current one and request the
// same file again.
BOOL CVntRecHstToolTipCtrl::SetFile(const wxString& path)
{
    // A tip that is due for the file being read waits for it.
    if (path == m_loadingPath)
        return FALSE;
    return CHistoryToolTipCtrl::SetFile(path);
}

// Always answers FALSE, so the base SetFile leaves the current path alone; the information becomes
// current only when OnLoaded passes it to SetInfo. A new request replaces the number of any
// earlier one, so an earlier answer is ignored when it arrives.
BOOL CVntRecHstToolTipCtrl::LoadFileInfo(const wxString& path)
{
    if (!m_window.GetSafeHwnd())
        return FALSE;
    if (!m_loader)
        m_loader = std::make_unique<CRecordingInfoLoader>(m_window.GetSafeHwnd(), kInfoLoadedMessage);
    m_loadingPath = path;
    m_request = m_loader->Request(path, GetBox());
    return FALSE;
}

void CVntRecHstToolTipCtrl::ForgetFile(const wxString& path)
{
    CHistoryToolTipCtrl::ForgetFile(path);
    if (path != m_loadingPath)
        return;
    m_loadingPath.clear();
    // Clearing the request number makes OnLoaded ignore the answer already on its way.
    m_request = 0;
    if (IsTipDue())
        LoadFileInfo(path);
}

void CVntRecHstToolTipCtrl::OnLoaded(UINT_PTR request)
{
    // Answers whose number is not the last request's are dropped here.
    if (!m_loader || request != m_request)
        return;
    const wxString path = m_loadingPath;
    m_loadingPath.clear();
    // The loading path is already cleared at this point, so a failed read leaves nothing that
    // blocks a later SetFile from asking again.
    std::unique_ptr<CRecordingInfo> info = m_loader->TakeResult(request);
    // A file that could not be read is tried again at the next request.
    if (!info)
        return;
    SetInfo(std::move(info));
    // Only a tip still waited for shows: after a press, a key or the
    // pointer's leaving it would stand where the user acts next.
    if (IsTipDue() && m_pointerPath && m_pointerPath() == path)
        ShowTip();
}

LRESULT CVntRecHstToolTipCtrl::CLoaderWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The request number travels in wParam; every other message goes to the default handling.
    if (message == kInfoLoadedMessage) {
        m_owner.OnLoaded(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return CMsgWnd::WindowProc(message, wParam, lParam);
}
