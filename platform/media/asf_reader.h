#pragma once
// CAsfReader: reads what the history needs from a recorded file: header
// attributes and the first video frame. A file from the history is outside
// input, so only a regular file is read (never waiting on a FIFO or a
// device), as ASF only (no format probing), and only the WMV family of video
// decoders may run on it, on frames of plausible size; anything else fails
// cleanly. Synchronous; one thread at a time (the history's: the UI thread).

#include <memory>
#include <vector>

#include <wx/string.h>

#include "platform/media/media_types.h"

namespace media {

// A decoded frame as top-down 32-bit BGRA rows (width * 4 bytes), with the
// size at which it is meant to be shown (pixel aspect ratio applied).
struct CDecodedFrame {
    LONG width = 0;
    LONG height = 0;
    LONG displayWidth = 0;
    LONG displayHeight = 0;
    LONGLONG time = 0;  // 100 ns
    std::vector<BYTE> bgra;
};

class CAsfReader {
public:
    CAsfReader();
    ~CAsfReader();
    CAsfReader(const CAsfReader&) = delete;
    CAsfReader& operator=(const CAsfReader&) = delete;

    // NS_E_FILE_OPEN_FAILED when the file cannot be opened or is no regular
    // file, NS_E_INVALID_DATA when it is not a readable ASF file.
    HRESULT Open(const wxString& path);
    void Close();

    // File-level attributes, read from the header's own objects, so that
    // they hold for a file without data or cut short behind its header:
    // "Duration" (100 ns, the play duration less the preroll; absent when the
    // header leaves it at 0) and the numeric descriptors such as
    // "WM/VideoWidth", whether stored as numbers or as decimal text.
    // NS_E_NOMATCHING_ELEMENT when absent, NS_E_INVALID_DATA when the value
    // is no number.
    HRESULT GetAttributeByName(const wxString& name, ULONGLONG* value) const;
    BOOL HasVideo() const;
    BOOL IsSeekable() const;
    // The first frame of the first video stream. NS_E_INVALID_DATA also for a
    // frame over 16384 pixels a side or 64 Mi pixels, refused before any
    // picture memory is allocated; E_OUTOFMEMORY when memory runs out.
    HRESULT ReadFirstFrame(CDecodedFrame* frame);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace media
