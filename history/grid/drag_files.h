#pragma once
// Dragging recordings out of the history to a file manager, the desktop, a
// mail program or any other drop target: the files travel as a
// text/uri-list of their "file://" URIs, with copy offered first (move is
// allowed; the drop target chooses). The drag shows picture 311 for one
// file and 312 for several, with the pointer at its bottom-left corner.
//
// UI thread only.

#include <string>
#include <vector>

#include <wx/dataobj.h>
#include <wx/string.h>

#include "foundation/common/bitmap.h"
#include "platform/core/types.h"

class wxWindow;

// The files as the desktop's file list (text/uri-list). Built once; a
// target may ask for it again and again.
class CFileDataObject : public wxDataObjectSimple {
public:
    explicit CFileDataObject(const std::vector<wxString>& paths);

    size_t GetDataSize() const override { return m_uriList.size(); }
    bool GetDataHere(void* buffer) const override;
    bool SetData(size_t length, const void* buffer) override;

    const std::string& GetUriList() const { return m_uriList; }

private:
    std::string m_uriList;
};

constexpr UINT kDragPictureOneFile = 311;
constexpr UINT kDragPictureSeveralFiles = 312;

// The drag picture for the number of files: the resource drawn over a white
// area with a one-pixel black frame, then every white pixel made
// transparent. Empty when the resource cannot be loaded.
Common::CBitmap32 MakeDragPicture(size_t fileCount);

// Runs the whole drag and returns when it is over (dropped or cancelled:
// Escape, or the other mouse button). rightButton: the right button started
// the drag and its release drops. Nothing for no paths.
void DragFilesOut(wxWindow* source, const std::vector<wxString>& paths, BOOL rightButton);
