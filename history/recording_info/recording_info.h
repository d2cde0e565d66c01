#pragma once
// What the history's tooltip shows of a recording, read from the file: its
// size, a picture of its first frame fitted into a box, its length and its
// frame size; and a loader that reads it on a thread of its own, so that a
// slow disk or a huge file never holds up the window.
//
// Only regular files are read: a name that has come to stand for a pipe or
// a device is never opened.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/string.h>

#include "foundation/common/bitmap.h"
#include "platform/core/types.h"
#include "platform/messages/msg_wnd.h"

struct CRecordingInfo {
    wxString path;
    wxString sizeText;           // "1.50 MB"
    Common::CBitmap32 picture;   // the first frame; empty when none could be made
    bool hasRecording = false;   // length and frame size below were looked for
    LONGLONG lengthSeconds = 0;
    LONG frameWidth = 0;
    LONG frameHeight = 0;
};

// The box pictures are fitted into: the Workspace size (each side kept
// within 16 to 1024 pixels, 256 for a side that is not a size) scaled by the
// small-icon width over 16.
SIZE GetThumbnailBox(SIZE setting, int smallIconWidth);

// Reads the file. FALSE, and nothing to show, when the path is not a
// regular file. A file with no picture still gives its size, and its length
// and frame size from the header (0 when it has none).
BOOL ReadRecordingInfo(const wxString& path, SIZE box, CRecordingInfo* info);

// The tip's lines: "Size: 1.50 MB", "Length: 00:00:03" (whole hours,
// however many), "Frame: 1280x720", each on a line of its own.
wxString DescribeRecording(const CRecordingInfo& info);

// Reads recordings on its thread, one request at a time; a newer request
// replaces one not yet started. Each result is announced to the window with
// the message (wParam: the request's number) and fetched by TakeResult.
//
// Threads: Request, TakeResult and the destructor on the owner's thread (the
// UI thread); the reading on the loader's thread, which the destructor ends
// (after the read in progress, if any).
class CRecordingInfoLoader {
public:
    CRecordingInfoLoader(HWND notify, UINT message);
    ~CRecordingInfoLoader();
    CRecordingInfoLoader(const CRecordingInfoLoader&) = delete;
    CRecordingInfoLoader& operator=(const CRecordingInfoLoader&) = delete;

    // Asks for the recording; returns the request's number.
    UINT_PTR Request(const wxString& path, SIZE box);
    // The result of that request, once announced; null when it is not the
    // newest or the file could not be read.
    std::unique_ptr<CRecordingInfo> TakeResult(UINT_PTR request);

private:
    void Run();

    HWND m_notify;
    UINT m_message;
    std::mutex m_lock;  // guards everything below
    std::condition_variable m_wake;
    bool m_stop = false;
    UINT_PTR m_requested = 0;      // the newest request's number
    UINT_PTR m_started = 0;        // the request being (or last) read
    wxString m_path;
    SIZE m_box{};
    UINT_PTR m_resultOf = 0;
    std::unique_ptr<CRecordingInfo> m_result;
    std::thread m_thread;
};
