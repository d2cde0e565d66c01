#pragma once
// CWmvThumbnailGenerator: a picture of a recorded file's first frame,
// scaled to fit a requested size (aspect kept, never enlarged) on white,
// plus the file's duration and display rectangle. Synchronous, on the
// caller's thread (the UI thread).

#include <memory>
#include <vector>

#include <wx/string.h>

#include "foundation/common/bitmap.h"
#include "platform/core/types.h"

class CWmvThumbnailGenerator {
public:
    CWmvThumbnailGenerator() = default;
    virtual ~CWmvThumbnailGenerator() = default;

    // size in: the largest size wanted; out: the picture's size. The picture
    // is opaque (Argb32, alpha 255). Null on any
    // failure (no file, not a recording, no video stream, no decodable frame).
    std::unique_ptr<Common::CBitmap32> CreateThumbnail(const wxString& path, SIZE* size);

    // The picture size for a frame of (fw, fh) in a box of wanted: aspect kept,
    // never enlarged, at least one pixel a side.
    static SIZE FitSize(SIZE frame, SIZE wanted);

    LONGLONG GetDuration() const { return m_duration; }  // 100 ns
    const RECT& GetDisplayRect() const { return m_displayRect; }
    LONG GetFrameWidth() const { return m_frameWidth; }
    LONG GetFrameHeight() const { return m_frameHeight; }
    BOOL IsSeekable() const { return m_seekable; }

private:
    std::unique_ptr<Common::CBitmap32> MakeThumbnail(const wxString& path, SIZE* size);

    LONG m_frameWidth = 0;
    LONG m_frameHeight = 0;
    BOOL m_topDown = TRUE;
    RECT m_displayRect{};
    LONGLONG m_duration = 0;
    BOOL m_seekable = FALSE;
};
