/*
 * Builds what a recording's tooltip shows and loads it off the UI thread. Request stores only the
 * newest path and box under the lock and wakes the worker. The worker copies them and reads
 * without the lock. It then stores the result, tagged with its request number, and posts that
 * number to the window. TakeResult hands the result over only while that number is still the
 * newest. The destructor sets the stop flag and joins the worker once any read in progress has
 * finished.
 */
#include "history/recording_info/recording_info.h"

#include <algorithm>

#include "foundation/common/path_spec.h"
#include "history/model/history_rows.h"
#include "platform/core/thread_name.h"
#include "platform/messages/messages.h"
#include "recording/wmv/wmv_properties_reader.h"
#include "recording/wmv/wmv_thumbnail.h"

namespace {

constexpr LONG kDefaultThumbnailSide = 256;
constexpr LONG kSmallestThumbnailSide = 16;
constexpr LONG kLargestThumbnailSide = 1024;
constexpr LONGLONG kUnitsPerSecond = 10000000;  // durations come in 100 ns

LONG ThumbnailSide(LONG side)
{
    // Zero or negative becomes 256; other values are clamped, so 2000 gives 1024 and 8 gives 16.
    return side <= 0 ? kDefaultThumbnailSide : std::clamp(side, kSmallestThumbnailSide, kLargestThumbnailSide);
}

}  // namespace

SIZE GetThumbnailBox(SIZE setting, int smallIconWidth)
{
    const int icon = smallIconWidth > 0 ? smallIconWidth : 16;
    // Multiplies before dividing. With a setting of 0 by 300 and 24-pixel icons: 256*24/16 = 384
    // and 300*24/16 = 450. A non-positive icon width counts as 16, which leaves the scale at 1.
    return SIZE{ThumbnailSide(setting.cx) * icon / 16, ThumbnailSide(setting.cy) * icon / 16};
}

BOOL ReadRecordingInfo(const wxString& path, SIZE box, CRecordingInfo* info)
{
    *info = CRecordingInfo();
    CRecordingFile file;
    if (!ReadRecordingFile(path, &file))
        return FALSE;
    info->path = path;
    info->sizeText = FormatByteSizeText(file.size);
    info->hasRecording = true;

    CWmvThumbnailGenerator thumbnails;
    SIZE size = box;
    // When a picture can be made, the thumbnail generator also supplies the length and display
    // size. The header reader below serves only when no picture was made.
    if (std::unique_ptr<Common::CBitmap32> picture = thumbnails.CreateThumbnail(path, &size)) {
        info->picture = std::move(*picture);
        // Whole seconds, truncated: 45,000,000 units of 100 ns give 4.
        info->lengthSeconds = thumbnails.GetDuration() / kUnitsPerSecond;
        info->frameWidth = thumbnails.GetDisplayRect().right - thumbnails.GetDisplayRect().left;
        info->frameHeight = thumbnails.GetDisplayRect().bottom - thumbnails.GetDisplayRect().top;
        return TRUE;
    }
    CWMVPropertiesReader properties;
    properties.ReadProperties(path);
    info->lengthSeconds = static_cast<LONGLONG>(properties.GetDuration() / kUnitsPerSecond);
    info->frameWidth = static_cast<LONG>(properties.GetWidth());
    info->frameHeight = static_cast<LONG>(properties.GetHeight());
    // TRUE once the file itself was read, whether or not a picture or header values were had.
    return TRUE;
}

wxString DescribeRecording(const CRecordingInfo& info)
{
    wxString text;
    if (!info.sizeText.empty())
        text = wxS("Size: ") + info.sizeText;
    if (!info.hasRecording)
        return text;
    // Whole hours, however many: a recording of a day and more says so.
    const LONGLONG seconds = std::max<LONGLONG>(info.lengthSeconds, 0);
    // For example, 90061 seconds gives 25:01:01.
    const wxString length = wxString::Format(wxS("%.02lld:%.02lld:%.02lld"), seconds / 3600, seconds / 60 % 60,
                                             seconds % 60);
    // The newline goes in only when a size line precedes.
    text += (text.empty() ? wxS("") : wxS("\n")) + wxString(wxS("Length: ")) + length;
    text += wxString::Format(wxS("\nFrame: %dx%d"), static_cast<int>(info.frameWidth), static_cast<int>(info.frameHeight));
    return text;
}

CRecordingInfoLoader::CRecordingInfoLoader(HWND notify, UINT message) : m_notify(notify), m_message(message) {}

CRecordingInfoLoader::~CRecordingInfoLoader()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    // Notified after the lock is released. The worker checks m_stop before it waits again, so it
    // also ends after a read in progress.
    m_wake.notify_all();
    // Not joinable when no request ever started the worker.
    if (m_thread.joinable())
        m_thread.join();
}

UINT_PTR CRecordingInfoLoader::Request(const wxString& path, SIZE box)
{
    UINT_PTR number = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Numbers start at 1, so 0 in m_resultOf means no result is waiting.
        number = ++m_requested;
        m_path = path;
        m_box = box;
        // Started on first use, not with the window: most runs never show a tip.
        if (!m_thread.joinable())
            m_thread = std::thread(&CRecordingInfoLoader::Run, this);
    }
    m_wake.notify_all();
    return number;
}

std::unique_ptr<CRecordingInfo> CRecordingInfoLoader::TakeResult(UINT_PTR request)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Null for a stale number or for one already taken. Clearing m_resultOf makes a second take of
    // the same number fail.
    if (m_resultOf != request || request != m_requested)
        return nullptr;
    m_resultOf = 0;
    return std::move(m_result);
}

void CRecordingInfoLoader::Run()
{
    SetCurrentThreadName("vantyra-info");
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        // Wakes for stop or for a request not yet begun. Several requests made during one read
        // collapse into the newest, and the ones in between are never read.
        m_wake.wait(hold, [this] { return m_stop || m_started != m_requested; });
        if (m_stop)
            return;
        m_started = m_requested;
        const UINT_PTR number = m_started;
        // Clone gives the worker its own copy of the text, separate from m_path, which Request may
        // overwrite.
        const wxString path = m_path.Clone();
        const SIZE box = m_box;
        // Unlocked for the read, so Request and TakeResult on the UI thread are not held up by a
        // slow file.
        hold.unlock();
        auto info = std::make_unique<CRecordingInfo>();
        bool read = false;
        // Any exception counts as an unreadable file, and a null result is still announced.
        try {
            read = ReadRecordingInfo(path, box, info.get()) != FALSE;
        } catch (...) {
            // Nothing to show for this file; the loader goes on.
        }
        hold.lock();
        m_resultOf = number;
        // Stored even when a newer request has arrived meanwhile; TakeResult then refuses it by
        // its number.
        m_result = read ? std::move(info) : nullptr;
        // wParam carries the request number that TakeResult must be given.
        PostMessage(m_notify, m_message, number, 0);
    }
}
