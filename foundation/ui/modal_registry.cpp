/*
 * Defines the modal list and the loop count, which change only in constructor and destructor
 * pairs. CModalLoopCount creates the idle timer when the count goes from 0 to 1 and disposes of it
 * when it returns to 0. CModalRegistration appends and removes the newest list entry and tells the
 * main window each time. IdleTimerProc marks a running pass with g_idleGuard, and the loop-count
 * destructor reads that flag to choose between deleting the timer at once or later.
 */
#include "foundation/ui/modal_registry.h"

#include <memory>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "foundation/ui/ui_host.h"
#include "platform/messages/message_loop.h"

COpenModalWindows g_OpenModalWindows;
int g_nModalLoops = 0;

namespace {

constexpr int kIdlePeriodMs = 300;

class CIdleTimer : public wxTimer {
public:
    void Notify() override { IdleTimerProc(); }
};

std::unique_ptr<CIdleTimer> g_idleTimer;
bool g_idleGuard = false;

void TellMainWindow(BOOL opened)
{
    IUiHost& host = GetUiHost();
    if (host.GetMainWindow())
        host.OnModalStateChanged(opened);
}

}  // namespace

void COpenModalWindows::Append(wxWindow* window) { m_windows.emplace_back(window); }

wxWindow* COpenModalWindows::RemoveNewest()
{
    wxWindow* newest = m_windows.back().get();
    m_windows.pop_back();
    return newest;
}

wxWindow* COpenModalWindows::GetNewest() const { return m_windows.empty() ? nullptr : m_windows.back().get(); }

bool IsRegisteredModalParent(wxWindow* parent)
{
    if (!parent)
        return true;
    wxWindow* main = GetAppMainWindow();
    // Comparing top-level parents lets a control inside the main window count as the main window;
    // with no main window, only a null parent counts.
    return main && wxGetTopLevelParent(parent) == wxGetTopLevelParent(main);
}

CModalLoopCount::CModalLoopCount()
{
    // Post-increment: only the call that finds the count at 0 creates the timer, and nested loops
    // only add to it.
    if (g_nModalLoops++ == 0) {
        g_idleTimer = std::make_unique<CIdleTimer>();
        g_idleTimer->Start(kIdlePeriodMs, wxTIMER_CONTINUOUS);
    }
}

CModalLoopCount::~CModalLoopCount()
{
    // Only the call that brings the count back to 0 disposes of the timer; the guard on
    // g_idleTimer skips a timer that is gone already.
    if (--g_nModalLoops == 0 && g_idleTimer) {
        g_idleTimer->Stop();
        // A pass in progress belongs to the timer's own tick: let it finish
        // before the object goes.
        if (g_idleGuard && wxTheApp)
            wxTheApp->CallAfter([timer = g_idleTimer.release()] { delete timer; });
        else
            g_idleTimer.reset();
    }
}

CModalRegistration::CModalRegistration(wxWindow* window, bool registered) : m_registered(registered)
{
    if (!m_registered)
        return;
    g_OpenModalWindows.Append(window);
    TellMainWindow(TRUE);
}

CModalRegistration::~CModalRegistration()
{
    if (!m_registered)
        return;
    g_OpenModalWindows.RemoveNewest();
    TellMainWindow(FALSE);
}

void IdleTimerProc()
{
    if (g_idleGuard)
        return;
    g_idleGuard = true;
    // Cleared by a destructor so that an exception from an idle handler still lets later ticks
    // run.
    struct Clear {
        ~Clear() { g_idleGuard = false; }
    } clear;
    msgloop::RunIdleHandlers();
}

bool IsIdleTimerRunning() { return g_idleTimer != nullptr; }
