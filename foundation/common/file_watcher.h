#pragma once
// The directory watcher: watches directories for changes on a thread of its
// own (one per CFileWatcher) and reports each change as a CFileWatchNotifier
// record. A record is first offered to OnFileChange on the watcher thread;
// when that does not take it and the directory is bound to a window, it is
// stored under a small id and the window receives UWM_FOLDER_CHANGED (wParam
// = id, lParam = 0), after which the window fetches it with GetNotification.
//
// Threads: every call except OnFileChange comes from the owner's thread (the
// thread that constructed the watcher; debug builds check it). OnFileChange
// runs on the watcher thread with a copy of the record. An owner that
// overrides OnFileChange must call RemoveAllDirectories in its own
// destructor, so the thread has stopped before the override's object is gone.
//
// Errors on the watcher thread: an exception from OnFileChange leaves its
// record not taken and the thread goes on; a failure of the system's event
// queue, or any other exception, ends the thread (IsRunning turns FALSE).
// Either way the first error of a run is kept as a code and a text
// (GetThreadError) and the error owner's window, when set, is told once with
// UWM_THREAD_ERROR (platform/messages/thread_error.h). A failing queue's code
// is HRESULT_FROM_WIN32 of its errno value.
//
// Lost events: when the system's event queue overflows, every watched
// directory receives one record with action 0 and no names (as for a change
// signal without detail); owners then look at the directory again.
//
// Writes: a file being written reports a change per write. While a window has
// not yet fetched a "modified" record for a name, and nothing about that name
// was posted to it since, further writes to the file make no new record: the
// waiting one stands for them (OnFileChange still sees every change).

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "platform/core/thread_check.h"
#include "platform/core/types.h"
#include "platform/messages/registered_message.h"
#include "platform/messages/thread_error.h"

// The registered message that carries a stored record's id to its window;
// registered by CFoundationStartup.
extern CRegisteredMessage UWM_FOLDER_CHANGED;

// Notify filters of the program (they decide which changes are reported).
constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020;
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x040;
constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x100;

// One change. A default record has empty texts, zero numbers and the current time.
class CFileWatchNotifier {
public:
    enum Action : DWORD { kUnknown = 0, kAdded = 1, kRemoved = 2, kModified = 4, kRenamed = 8 };

    CFileWatchNotifier();
    virtual ~CFileWatchNotifier() = default;

    const wxString& GetDirectory() const { return m_strDirectory; }
    BOOL IsSubtree() const { return m_bSubtree; }
    DWORD GetFilter() const { return m_dwFilter; }
    DWORD GetAction() const { return m_dwAction; }
    // The changed entry's name relative to the directory; for a rename the old name.
    const wxString& GetFileName() const { return m_strFileName; }
    const wxString& GetNewName() const { return m_strNewName; }
    BOOL AreNamesKnown() const { return m_bNamesKnown; }
    // Seconds since 1970-01-01 UTC when the record was made.
    std::int64_t GetTime() const { return m_time; }

private:
    friend class CFileWatcher;
    wxString m_strDirectory;
    BOOL m_bSubtree = FALSE;
    DWORD m_dwFilter = 0;
    DWORD m_dwAction = 0;
    wxString m_strFileName;
    wxString m_strNewName;
    BOOL m_bNamesKnown = FALSE;
    std::int64_t m_time = 0;
    // The watcher's bookkeeping for a stored record, not part of the change:
    // the window it was posted to and its place in the order of posting.
    HWND m_window = nullptr;
    std::uint64_t m_sequence = 0;
};

// Small integer ids for stored records. When no id is free the next id is
// the highest plus one; otherwise the most recently freed id is used again.
// Thread-safe: the watcher thread adds, the receiving window gets and removes.
class CIDManager {
public:
    CIDManager() = default;
    CIDManager(const CIDManager&) = delete;
    CIDManager& operator=(const CIDManager&) = delete;

    int Add(std::unique_ptr<CFileWatchNotifier> record);
    // The stored record (still owned here), or null for an id that holds none.
    const CFileWatchNotifier* Get(int id) const;
    // Takes the record out; null for an id that holds none.
    std::unique_ptr<CFileWatchNotifier> Remove(int id);
    // Calls `visit` with every stored record while holding the lock, so that
    // none of them is fetched meanwhile.
    void ForEach(const std::function<void(const CFileWatchNotifier&)>& visit) const;

private:
    bool IsFree(int id) const;

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<CFileWatchNotifier>> m_slots;
    std::vector<int> m_freeIds;
    int m_highestId = -1;
};

class CFileWatcher {
public:
    CFileWatcher();
    CFileWatcher(const CFileWatcher&) = delete;
    CFileWatcher& operator=(const CFileWatcher&) = delete;
    virtual ~CFileWatcher();

    // Watches the directory with the notify filter. The same path (compared
    // exactly) added again shares its entry, its filter widened by the new
    // one, and watches what the path names now (a folder deleted and made
    // again is watched anew). FALSE when the directory cannot be watched or
    // the thread cannot be started; GetLastError then tells why (an errno value).
    BOOL AddWatchedDirectory(const wxString& path, BOOL unused, DWORD filter);
    // Binds the entry with exactly this path to the window; no match changes nothing.
    void SetNotifyWindow(const wxString& path, HWND window);
    // Fills `record` from the record stored under the id and frees the id; an
    // id without record leaves a default record.
    void GetNotification(CFileWatchNotifier& record, int id);
    // Stops the thread and forgets every directory.
    void RemoveAllDirectories();

    int GetLastError() const { return m_lastError; }
    BOOL IsRunning() const { return m_running.load() ? TRUE : FALSE; }

    // The window told with UWM_THREAD_ERROR when the watcher thread fails;
    // null (the default) keeps the error without telling anyone.
    void SetErrorOwner(HWND owner);
    // The first error of the thread's current or last run.
    const CThreadErrorReport& GetThreadError() const { return m_error; }

protected:
    // Watcher thread: offered every record first; TRUE consumes it. An
    // exception it throws is caught there and leaves the record not taken.
    virtual BOOL OnFileChange(CFileWatchNotifier record);

private:
    struct WatchedDir;

    BOOL StartThread();
    void StopThread();
    void ThreadProc();
    // The thread's loop; FALSE when the system's event queue failed.
    bool WatchEvents();
    void ProcessEvents(const char* buffer, size_t length, struct PendingMove* pending);
    // The entries a watch descriptor stands for, copied so that no lock is
    // held while records are dispatched.
    std::vector<WatchedDir> EntriesFor(int wd);
    // Reports a move out still waiting for its partner as a removal.
    void SettleMoveOut(PendingMove* pending);
    void Dispatch(const WatchedDir& dir, DWORD action, const wxString& name, const wxString& newName,
                  BOOL namesKnown);
    // Whether the newest stored record about the same name, posted to the same
    // window, is a "modified" record identical to this one.
    bool IsWaitingAlready(const CFileWatchNotifier& record) const;
    void ReportOverflow();

    COwnerThreadCheck m_ownerThread;
    CThreadErrorReport m_error;
    std::mutex m_listLock;  // guards m_dirs (owner writes, watcher thread reads)
    std::vector<std::unique_ptr<WatchedDir>> m_dirs;
    CIDManager m_ids;
    int m_inotify = -1;
    int m_wake = -1;  // eventfd that asks the thread to end
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_lastError{0};
    std::uint64_t m_postedCount = 0;  // watcher thread only
};
