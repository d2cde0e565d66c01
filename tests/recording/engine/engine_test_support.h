#pragma once
// Helpers of the engine tests: an owner window that logs the engine's
// reports, a known moving picture shown full-screen on the test display,
// pointer and button injection through XTest, a watchdog for every test and
// read-backs of a recording (packet times, decoded frames).

// gtest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/types.h"
#include "platform/messages/messages.h"

typedef struct _XDisplay Display;

namespace enginetest {

using Clock = std::chrono::steady_clock;

// One report the owner received.
struct Report {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Clock::time_point when;
    std::string atomText;  // the text a FINISHED, ERROR or SOUND_DEVICES_* atom carried
};

// An owner window: keeps every message it gets, in order. UI thread.
class TestOwner : public CMessageTarget {
public:
    TestOwner();
    ~TestOwner() override;
    HWND Hwnd() const { return m_hwnd; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    const std::vector<Report>& Reports() const { return m_reports; }
    size_t Count(UINT message) const;
    bool Has(UINT message) const { return Count(message) > 0; }
    const Report* First(UINT message) const;
    void Clear() { m_reports.clear(); }

private:
    HWND m_hwnd;
    std::vector<Report> m_reports;
};

// Pumps the UI thread's messages until the condition holds; false after the
// time-out.
bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs = 15000);
// Pumps for the given time (lets a recording run for a while).
void PumpFor(unsigned ms);
// Pumps until everything posted to the UI thread so far, and what that
// posted in turn, has been handled: the marker of a "nothing happened"
// check, which so cannot pass before the request it follows was handled.
bool WaitPostsHandled(unsigned timeoutMs = 15000);
// Pumps until a timer of the message layer started now for ms has ticked,
// then WaitPostsHandled: every timer due before it (a zoom's steps, say)
// has ticked by then, however late this thread got to run.
bool LetTimePass(unsigned ms, unsigned timeoutMs = 30000);

// Ends the process with a message when a test runs past its limit, so a hang
// is reported where it happens instead of when the test runner gives up.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds);
    ~Watchdog();

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_disarmed = false;
    std::thread m_thread;
};

// The test picture: quadrants of four colours, an 8-pixel checkerboard, a
// white square that moves with the picture number and the number itself as
// eight black or white blocks. Colour of a pixel as 0xRRGGBB.
std::uint32_t PicturePixel(int number, int x, int y);
// The number shown in a frame, read from its blocks; -1 when unreadable.
// rgb: top-down RGB24 of the screen area starting at (left, top).
int ReadPictureNumber(const std::vector<BYTE>& rgb, int width, int height, int left, int top);
// The expected picture of an area as top-down RGB24.
std::vector<BYTE> ExpectedPicture(int number, const RECT& area);

// Shows the picture full-screen in a window of its own (outside the window
// manager's control, so nothing covers it). Own X connection; test thread.
class TestPicture {
public:
    TestPicture();
    ~TestPicture();
    bool Ok() const { return m_window != 0; }
    // Draws picture `number` and waits until the server has drawn it.
    void Show(int number);
    int Number() const { return m_number; }

private:
    Display* m_dpy = nullptr;
    unsigned long m_window = 0;
    unsigned long m_pixmap = 0;
    void* m_gc = nullptr;
    int m_number = -1;
};

// Pointer and buttons through XTest on a connection of its own.
class Pointer {
public:
    Pointer();
    ~Pointer();
    void MoveTo(int x, int y);
    // Relative moves produce the raw motion events the input observers see.
    void MoveBy(int dx, int dy);
    void Press(unsigned button);
    void Release(unsigned button);
    void Click(unsigned button) { Press(button), Release(button); }
    POINT Position();
    // The cursor picture the server shows now: premultiplied ARGB, hot spot.
    bool CursorImage(std::vector<std::uint32_t>* pixels, int* width, int* height, int* xHot, int* yHot);

private:
    Display* m_dpy = nullptr;
};

// What a recording holds: packet times per stream and the stream formats.
struct Recording {
    bool opened = false;
    double durationSeconds = 0;
    double startSeconds = 0;  // the file's first time (a compressed track's priming packet lies before 0)
    int width = 0, height = 0;
    int audioRate = 0, audioChannels = 0;
    std::vector<double> videoTimes;  // presentation times of the video packets
    std::vector<double> audioStarts;  // start of each audio packet
    double audioEnd = 0;              // end of the last audio packet
    double VideoEnd() const { return videoTimes.empty() ? 0 : videoTimes.back(); }
    // Where players take the file to end.
    double FileEnd() const { return startSeconds + durationSeconds; }
};
Recording ReadRecording(const std::string& path);

// Decodes every video frame in order and hands it to the callback as
// top-down RGB24 with its time; the callback returns false to stop.
bool DecodeFrames(const std::string& path,
                  const std::function<bool(double seconds, const std::vector<BYTE>& rgb, int width, int height)>& frame);

// Saves the picture as PNG for a look when VANTYRA_TEST_PICTURE_DIR names a folder.
void SaveForLook(const std::string& name, const std::vector<BYTE>& rgb, int width, int height);

// Peak signal-to-noise ratio over a part of two RGB24 pictures of the same
// width (the part as x, y, width, height); 99 for identical parts.
double PsnrOver(const std::vector<BYTE>& a, const std::vector<BYTE>& b, int width, const RECT& part);

}  // namespace enginetest
