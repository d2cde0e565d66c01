/*
 * Brings a second start's command line to the main window. PostCommandLine stores the line in a
 * global atom and posts UWM_COMMAND_LINE. CWindowLineSink is how the socket listener reaches the
 * window. CHandOverFileReceiver watches the data folder and posts the parameters file's line once
 * the flag file is removed.
 */
#include "shell/app/handoff_receiver.h"

#include "foundation/common/file_watcher.h"
#include "platform/core/atoms.h"
#include "platform/messages/messages.h"
#include "shell/app/handoff_files.h"
#include "shell/app/shell_messages.h"

bool PostCommandLine(HWND window, const wxString& line)
{
    const ATOM atom = GlobalAddAtom(line);
    if (!atom)
        return false;
    // The window deletes the atom only after it receives the message, so a failed post deletes it
    // here.
    if (!PostMessage(window, UWM_COMMAND_LINE, atom, 0)) {
        GlobalDeleteAtom(atom);
        return false;
    }
    return true;
}

CWindowLineSink::CWindowLineSink(HWND window) : m_window(window), m_errors(window) {}

// Once the window is destroyed this returns false, and the listener answers "not taken".
bool CWindowLineSink::CanTake() { return IsWindow(m_window) != FALSE; }

void CWindowLineSink::TakeLine(const wxString& line) { PostCommandLine(m_window, line); }

void CWindowLineSink::ListenerFailed(const wxString& text) { m_errors.Report(E_FAIL, text); }

class CHandOverFileReceiver::CWatch : public CFileWatcher {
public:
    explicit CWatch(CHandOverFileReceiver& owner) : m_owner(owner) {}
    ~CWatch() override { RemoveAllDirectories(); }

protected:
    BOOL OnFileChange(CFileWatchNotifier record) override
    {
        // A lost-events record (action 0) may hide the signal: look anyway.
        const bool signalled =
            record.GetAction() == CFileWatchNotifier::kUnknown ||
            (record.GetAction() == CFileWatchNotifier::kRemoved && record.GetFileName() == kHandOverFlagFile);
        if (signalled) {
            wxString line;
            // This runs on the watcher's thread; an empty line is dropped.
            if (ReadCommandLineHandOff(m_owner.m_places, line) && !line.empty())
                PostCommandLine(m_owner.m_window, line);
        }
        return TRUE;  // nothing else in the folder concerns the window
    }

private:
    CHandOverFileReceiver& m_owner;
};

CHandOverFileReceiver::CHandOverFileReceiver(const CHandOverPlaces& places) : m_places(places) {}

CHandOverFileReceiver::~CHandOverFileReceiver() { Stop(); }

BOOL CHandOverFileReceiver::Start(HWND window)
{
    // Stopping first means a second Start replaces the old watch instead of running two.
    Stop();
    m_window = window;
    // This is done before watching, so a file left by an earlier run is not taken for a new
    // hand-over.
    DiscardStaleCommandLineHandOff(m_places);
    m_watch = std::make_unique<CWatch>(*this);
    if (m_watch->AddWatchedDirectory(m_places.dataFolder, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME))
        return TRUE;
    m_watch.reset();
    return FALSE;
}

void CHandOverFileReceiver::Stop() { m_watch.reset(); }
