/*
 * Builds the data and the picture for dragging history files out to any drop target, then runs the
 * drag. CFileDataObject holds the URI list made once from the paths and hands out copies of it.
 * MakeDragPicture composes the resource image over white with a black frame and turns the pure
 * white result transparent. DragFilesOut installs that picture as an override for the duration of
 * a blocking DoDragDrop.
 */
#include "history/grid/drag_files.h"

#include <cstring>

#include <wx/dnd.h>
#include <wx/window.h>

#include "foundation/common/png_resource.h"
#include "platform/gio/file_uri.h"
#include "platform/gtk/drag_picture.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

// Composites an ARGB pixel over an opaque one, channel by channel, rounding to nearest; the result
// is always opaque. For alpha 128, top 0 and bottom 255: (0 + 255·127 + 127) / 255 = 127.
std::uint32_t Over(std::uint32_t top, std::uint32_t bottom)
{
    const std::uint32_t a = top >> 24;
    auto mix = [a](std::uint32_t t, std::uint32_t b) { return (t * a + b * (255 - a) + 127) / 255; };
    return 0xFF000000 | (mix((top >> 16) & 0xFF, (bottom >> 16) & 0xFF) << 16) |
           (mix((top >> 8) & 0xFF, (bottom >> 8) & 0xFF) << 8) | mix(top & 0xFF, bottom & 0xFF);
}

}  // namespace

CFileDataObject::CFileDataObject(const std::vector<wxString>& paths)
    : wxDataObjectSimple(wxDataFormat(wxS("text/uri-list"))), m_uriList(gio::MakeUriList(paths))
{
}

bool CFileDataObject::GetDataHere(void* buffer) const
{
    // No terminator is written: the copy is exactly GetDataSize bytes.
    std::memcpy(buffer, m_uriList.data(), m_uriList.size());
    return true;
}

bool CFileDataObject::SetData(size_t length, const void* buffer)
{
    // A drop into this object replaces the list with the raw bytes received, taken as they are.
    m_uriList.assign(static_cast<const char*>(buffer), length);
    return true;
}

Common::CBitmap32 MakeDragPicture(size_t fileCount)
{
    const std::unique_ptr<Common::CBitmap32> source =
        LoadPngResource(fileCount == 1 ? kDragPictureOneFile : kDragPictureSeveralFiles);
    if (!source || source->IsEmpty())
        return Common::CBitmap32();
    const int width = source->GetWidth(), height = source->GetHeight();
    Common::CBitmap32 picture(width, height, Common::CBitmap32::Format::Argb32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only the outermost ring of pixels composes over black; every inner pixel composes
            // over white.
            const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const std::uint32_t composed = Over(source->GetPixel(x, y), frame ? kBlack : kWhite);
            // White is the colour key: the white area does not show.
            picture.SetPixel(x, y, composed == kWhite ? 0 : composed);
        }
    }
    return picture;
}

void DragFilesOut(wxWindow* source, const std::vector<wxString>& paths, BOOL rightButton)
{
    // The toolkit's drag follows the button that pressed last, which is the
    // one that started the drag: its release drops, Escape cancels.
    (void)rightButton;
    if (!source || paths.empty())
        return;
    CFileDataObject data(paths);
    // A list that came out empty from the paths means there is nothing a target could take.
    if (data.GetDataSize() == 0)
        return;
    const Common::CBitmap32 picture = MakeDragPicture(paths.size());
    // The override, when made, lives until the function returns, so it spans the whole DoDragDrop;
    // the picture's first row and size are passed with a hotspot at x 0 and y equal to the height.
    std::unique_ptr<gtkwin::CDragPictureOverride> pictureOverride;
    if (!picture.IsEmpty()) {
        pictureOverride = std::make_unique<gtkwin::CDragPictureOverride>(
            source, picture.Row(0), picture.GetWidth(), picture.GetHeight(), 0, picture.GetHeight());
    }
    wxDropSource drag(data, source);
    // Copy is what a drop does unless the target asks for a move.
    drag.DoDragDrop(wxDrag_AllowMove);
}
