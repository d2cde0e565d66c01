#include "foundation/common/file_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/core/text.h"
#include "platform/messages/messages.h"

CRegisteredMessage UWM_FOLDER_CHANGED("FBB2ABD7-D664-4CDF-B6C1-B8134C1934F7");

namespace {

// How long a move out of a directory waits for its partner event when the
// two were split across reads. The kernel queues both within one rename, but
// the renaming thread can be preempted between them on a loaded machine; a
// move out of the folder is merely reported that much later.
constexpr int kMovePairWaitMs = 200;
constexpr size_t kReadBufferSize = 64 * 1024;

constexpr DWORD kNameFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
constexpr DWORD kWriteFilters = FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr DWORD kAttributeFilters = FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                                    FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;

// The system events that a notify filter asks for.
uint32_t MaskFor(DWORD filter)
{
    uint32_t mask = IN_ONLYDIR;
    if (filter & kNameFilters)
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (filter & kWriteFilters)
        mask |= IN_MODIFY;
    // A file replaced by renaming another over it (how editors and atomic
    // saves write) has new content under its name: a write for this filter.
    if (filter & FILE_NOTIFY_CHANGE_LAST_WRITE)
        mask |= IN_MOVED_TO;
    if (filter & kAttributeFilters)
        mask |= IN_ATTRIB;
    return mask;
}

bool WantsName(DWORD filter, bool isDirectory)
{
    return (filter & (isDirectory ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) != 0;
}

// A name that is not UTF-8 keeps a readable form, its ill-formed bytes shown as U+FFFD.
wxString NameText(const std::string& bytes) { return text::FromUtf8(bytes); }

}  // namespace

struct CFileWatcher::WatchedDir {
    wxString path;
    DWORD filter = 0;
    HWND window = nullptr;
    int wd = -1;
    int refCount = 1;
};

// A move out of a directory waiting for its partner.
struct PendingMove {
    bool active = false;
    uint32_t cookie = 0;
    int wd = -1;
    bool isDirectory = false;
    std::string name;
};

// ---------------------------------------------------------------- records

CFileWatchNotifier::CFileWatchNotifier() : m_time(static_cast<std::int64_t>(std::time(nullptr))) {}

// ---------------------------------------------------------------- ids

bool CIDManager::IsFree(int id) const
{
    return std::find(m_freeIds.begin(), m_freeIds.end(), id) != m_freeIds.end();
}

int CIDManager::Add(std::unique_ptr<CFileWatchNotifier> record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int id;
    if (m_freeIds.empty()) {
        id = ++m_highestId;
        m_slots.resize(static_cast<size_t>(id) + 1);
    } else {
        id = m_freeIds.back();
        m_freeIds.pop_back();
    }
    m_slots[static_cast<size_t>(id)] = std::move(record);
    return id;
}

const CFileWatchNotifier* CIDManager::Get(int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (id < 0 || id > m_highestId || IsFree(id))
        return nullptr;
    return m_slots[static_cast<size_t>(id)].get();
}

std::unique_ptr<CFileWatchNotifier> CIDManager::Remove(int id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (id < 0 || id > m_highestId || IsFree(id))
        return nullptr;
    std::unique_ptr<CFileWatchNotifier> record = std::move(m_slots[static_cast<size_t>(id)]);
    if (id == m_highestId) {
        --m_highestId;
        for (auto it = std::find(m_freeIds.begin(), m_freeIds.end(), m_highestId); it != m_freeIds.end();
             it = std::find(m_freeIds.begin(), m_freeIds.end(), m_highestId)) {
            m_freeIds.erase(it);
            --m_highestId;
        }
        m_slots.resize(static_cast<size_t>(m_highestId + 1));
        m_slots.shrink_to_fit();
    } else {
        m_freeIds.push_back(id);
    }
    return record;
}

void CIDManager::ForEach(const std::function<void(const CFileWatchNotifier&)>& visit) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t id = 0; id < m_slots.size(); ++id) {
        if (m_slots[id] && !IsFree(static_cast<int>(id)))
            visit(*m_slots[id]);
    }
}

// ---------------------------------------------------------------- watcher

CFileWatcher::CFileWatcher() = default;

CFileWatcher::~CFileWatcher() { RemoveAllDirectories(); }

void CFileWatcher::SetErrorOwner(HWND owner)
{
    m_ownerThread.Check("CFileWatcher::SetErrorOwner");
    m_error.SetOwner(owner);
}

BOOL CFileWatcher::OnFileChange(CFileWatchNotifier) { return FALSE; }

BOOL CFileWatcher::AddWatchedDirectory(const wxString& path, BOOL, DWORD filter)
{
    m_ownerThread.Check("CFileWatcher::AddWatchedDirectory");
    m_lastError = 0;
    if (m_inotify < 0) {
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0) {
            m_lastError = errno;
            return FALSE;
        }
    }
    const std::string bytes = text::ToUtf8(path);
    {
        // The lock is held across the system call so the thread never sees
        // an event of a watch it cannot map yet.
        std::lock_guard<std::mutex> guard(m_listLock);
        auto existing = std::find_if(m_dirs.begin(), m_dirs.end(),
                                     [&](const std::unique_ptr<WatchedDir>& d) { return d->path == path; });
        if (existing != m_dirs.end()) {
            WatchedDir& dir = **existing;
            ++dir.refCount;
            // The watch is renewed even when the filter is covered: the
            // directory may have been deleted and made again under the path
            // (its old watch is gone then). For a directory still watched the
            // system returns the same watch.
            const int wd = ::inotify_add_watch(m_inotify, bytes.c_str(), MaskFor(dir.filter | filter) | IN_MASK_ADD);
            if (wd < 0) {
                m_lastError = errno;
                return FALSE;
            }
            dir.filter |= filter;
            dir.wd = wd;
        } else {
            auto dir = std::make_unique<WatchedDir>();
            dir->path = path;
            dir->filter = filter;
            // IN_MASK_ADD: another entry may name the same directory by another path.
            dir->wd = ::inotify_add_watch(m_inotify, bytes.c_str(), MaskFor(filter) | IN_MASK_ADD);
            if (dir->wd < 0) {
                m_lastError = errno;
                return FALSE;
            }
            m_dirs.push_back(std::move(dir));
        }
    }
    if (m_running)
        return TRUE;
    return StartThread();
}

BOOL CFileWatcher::StartThread()
{
    if (m_thread.joinable())
        m_thread.join();  // a thread that ended on an error
    if (m_wake < 0) {
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0) {
            m_lastError = errno;
            return FALSE;
        }
    }
    m_error.Reset();
    m_running = true;
    try {
        m_thread = std::thread(&CFileWatcher::ThreadProc, this);
    } catch (const std::system_error& e) {
        m_running = false;
        m_lastError = e.code().value();
        return FALSE;
    }
    return TRUE;
}

void CFileWatcher::StopThread()
{
    if (!m_thread.joinable())
        return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_wake, &one, sizeof(one));
    m_thread.join();
    uint64_t drained;
    [[maybe_unused]] ssize_t read = ::read(m_wake, &drained, sizeof(drained));
}

void CFileWatcher::RemoveAllDirectories()
{
    m_ownerThread.Check("CFileWatcher::RemoveAllDirectories");
    StopThread();
    std::lock_guard<std::mutex> guard(m_listLock);
    m_dirs.clear();
    // Closing the instance drops every watch and any queued event with it.
    if (m_inotify >= 0) {
        ::close(m_inotify);
        m_inotify = -1;
    }
    if (m_wake >= 0) {
        ::close(m_wake);
        m_wake = -1;
    }
}

void CFileWatcher::SetNotifyWindow(const wxString& path, HWND window)
{
    m_ownerThread.Check("CFileWatcher::SetNotifyWindow");
    std::lock_guard<std::mutex> guard(m_listLock);
    for (auto& dir : m_dirs) {
        if (dir->path == path) {
            dir->window = window;
            return;
        }
    }
}

void CFileWatcher::GetNotification(CFileWatchNotifier& record, int id)
{
    m_ownerThread.Check("CFileWatcher::GetNotification");
    std::unique_ptr<CFileWatchNotifier> stored = m_ids.Remove(id);
    record = stored ? *stored : CFileWatchNotifier();
}

void CFileWatcher::Dispatch(const WatchedDir& dir, DWORD action, const wxString& name, const wxString& newName,
                            BOOL namesKnown)
{
    auto record = std::make_unique<CFileWatchNotifier>();
    record->m_strDirectory = dir.path;
    record->m_bSubtree = FALSE;
    record->m_dwFilter = dir.filter;
    record->m_dwAction = action;
    record->m_strFileName = name;
    record->m_strNewName = newName;
    record->m_bNamesKnown = namesKnown;
    // A handler that failed has not taken the record; the thread goes on.
    BOOL consumed = FALSE;
    RunReportingErrors(m_error, "directory watcher", [&] { consumed = OnFileChange(*record); });
    if (consumed || !dir.window)
        return;
    record->m_window = dir.window;
    if (action == CFileWatchNotifier::kModified && IsWaitingAlready(*record))
        return;
    record->m_sequence = ++m_postedCount;
    const int id = m_ids.Add(std::move(record));
    // A window that is gone never fetches the record: take it back at once.
    if (!PostMessage(dir.window, UWM_FOLDER_CHANGED, static_cast<WPARAM>(id), 0))
        m_ids.Remove(id);
}

bool CFileWatcher::IsWaitingAlready(const CFileWatchNotifier& record) const
{
    // Only the newest record about the name may stand for this change: merging
    // into an older one would reorder it behind a later removal or rename.
    std::uint64_t newest = 0;
    bool identical = false;
    m_ids.ForEach([&](const CFileWatchNotifier& stored) {
        if (stored.m_window != record.m_window || stored.m_strDirectory != record.m_strDirectory ||
            (stored.m_strFileName != record.m_strFileName && stored.m_strNewName != record.m_strFileName) ||
            stored.m_sequence < newest)
            return;
        newest = stored.m_sequence;
        identical = stored.m_dwAction == record.m_dwAction && stored.m_strFileName == record.m_strFileName &&
                    stored.m_strNewName == record.m_strNewName && stored.m_dwFilter == record.m_dwFilter &&
                    stored.m_bNamesKnown == record.m_bNamesKnown;
    });
    return identical;
}

void CFileWatcher::ReportOverflow()
{
    std::vector<WatchedDir> dirs;
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        for (const auto& dir : m_dirs)
            dirs.push_back(*dir);
    }
    for (const WatchedDir& dir : dirs)
        Dispatch(dir, CFileWatchNotifier::kUnknown, wxString(), wxString(), FALSE);
}

std::vector<CFileWatcher::WatchedDir> CFileWatcher::EntriesFor(int wd)
{
    std::vector<WatchedDir> found;
    std::lock_guard<std::mutex> guard(m_listLock);
    for (const auto& dir : m_dirs) {
        if (dir->wd == wd)
            found.push_back(*dir);
    }
    return found;
}

void CFileWatcher::SettleMoveOut(PendingMove* pending)
{
    if (!pending->active)
        return;
    pending->active = false;
    for (const WatchedDir& dir : EntriesFor(pending->wd)) {
        if (WantsName(dir.filter, pending->isDirectory))
            Dispatch(dir, CFileWatchNotifier::kRemoved, NameText(pending->name), wxString(), TRUE);
    }
}

void CFileWatcher::ProcessEvents(const char* buffer, size_t length, PendingMove* pending)
{
    size_t offset = 0;
    while (offset + sizeof(inotify_event) <= length) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        offset += sizeof(inotify_event) + event->len;
        if (offset > length)
            break;
        const std::string name(event->len ? event->name : "", event->len ? ::strnlen(event->name, event->len) : 0);
        const bool isDirectory = (event->mask & IN_ISDIR) != 0;

        if (event->mask & IN_Q_OVERFLOW) {
            SettleMoveOut(pending);
            ReportOverflow();
            continue;
        }
        if (event->mask & IN_IGNORED) {
            std::lock_guard<std::mutex> guard(m_listLock);
            for (auto& dir : m_dirs) {
                if (dir->wd == event->wd)
                    dir->wd = -1;
            }
            continue;
        }
        if (name.empty())
            continue;  // a change of the watched directory itself

        if (event->mask & IN_MOVED_TO && pending->active && pending->cookie == event->cookie &&
            pending->wd == event->wd) {
            pending->active = false;
            for (const WatchedDir& dir : EntriesFor(event->wd)) {
                if (WantsName(dir.filter, isDirectory))
                    Dispatch(dir, CFileWatchNotifier::kRenamed, NameText(pending->name), NameText(name), TRUE);
                else if (!isDirectory && (dir.filter & FILE_NOTIFY_CHANGE_LAST_WRITE))
                    Dispatch(dir, CFileWatchNotifier::kModified, NameText(name), wxString(), TRUE);
            }
            continue;
        }
        SettleMoveOut(pending);
        if (event->mask & IN_MOVED_FROM) {
            *pending = PendingMove{true, event->cookie, event->wd, isDirectory, name};
            continue;
        }

        for (const WatchedDir& dir : EntriesFor(event->wd)) {
            DWORD action = CFileWatchNotifier::kUnknown;
            if (event->mask & IN_CREATE) {
                if (WantsName(dir.filter, isDirectory))
                    action = CFileWatchNotifier::kAdded;
            } else if (event->mask & IN_DELETE) {
                if (WantsName(dir.filter, isDirectory))
                    action = CFileWatchNotifier::kRemoved;
            } else if (event->mask & IN_MOVED_TO) {
                if (WantsName(dir.filter, isDirectory))
                    action = CFileWatchNotifier::kAdded;
                else if (!isDirectory && (dir.filter & FILE_NOTIFY_CHANGE_LAST_WRITE))
                    action = CFileWatchNotifier::kModified;
            } else if (event->mask & IN_MODIFY) {
                if (dir.filter & kWriteFilters)
                    action = CFileWatchNotifier::kModified;
            } else if (event->mask & IN_ATTRIB) {
                if (dir.filter & kAttributeFilters)
                    action = CFileWatchNotifier::kModified;
            }
            if (action != CFileWatchNotifier::kUnknown)
                Dispatch(dir, action, NameText(name), wxString(), TRUE);
        }
    }
    // A move out whose partner is not in this read is settled by the thread
    // loop: by the next read, or as a move out when none comes.
}

void CFileWatcher::ThreadProc()
{
    RunReportingErrors(m_error, "directory watcher", [this] {
        if (!WatchEvents())
            m_error.Report(HRESULT_FROM_WIN32(static_cast<DWORD>(m_lastError.load())),
                           wxString::Format(wxS("directory watcher: the event queue failed: %s"),
                                            text::FromUtf8(std::strerror(m_lastError.load()))));
    });
    m_running = false;
}

bool CFileWatcher::WatchEvents()
{
    std::vector<char> storage(kReadBufferSize + alignof(inotify_event));
    char* buffer = storage.data();
    while (reinterpret_cast<uintptr_t>(buffer) % alignof(inotify_event) != 0)
        ++buffer;
    PendingMove pending;
    for (;;) {
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_inotify, POLLIN, 0}};
        // With a move waiting for its partner, wait only briefly.
        const int ready = ::poll(fds, 2, pending.active ? kMovePairWaitMs : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            return false;
        }
        if (fds[0].revents)
            return true;  // asked to end
        if (ready == 0) {
            // No partner came: the entry was moved out of the directory.
            SettleMoveOut(&pending);
            continue;
        }
        if (fds[1].revents & (POLLERR | POLLNVAL)) {
            m_lastError = EIO;
            return false;
        }
        const ssize_t n = ::read(m_inotify, buffer, kReadBufferSize);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            m_lastError = errno;
            return false;
        }
        ProcessEvents(buffer, static_cast<size_t>(n), &pending);
    }
}
