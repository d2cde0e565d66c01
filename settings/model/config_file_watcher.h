#pragma once
// CConfigFileWatcher: watches the folder of the configuration file and asks
// the main window to read the file again when someone else changed it: a
// write, an editor's save by rename onto the file, or a change of its
// modification time. A change counts only when the file's modification time
// is more than 2 seconds after the time last taken, so the provider's own
// saves (it detaches the watcher while writing and takes the new time right
// after) are never reported, nor a second change within 2 seconds. The
// folder is watched even while the file is absent.
//
// Threads: Watch, RememberWriteTime, Detach and the destructor run on the
// UI thread; OnFileChange runs on the watcher's thread. What they share is
// atomic, and Detach waits for a change being examined, so after it returns
// no reload request can come from the old attachment. The owner stops the
// thread with RemoveAllDirectories (the destructor does too).

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/common/file_watcher.h"
#include "platform/messages/thread_error.h"

class CSettingsProps;

class CConfigFileWatcher : public CFileWatcher {
public:
    CConfigFileWatcher() = default;
    ~CConfigFileWatcher() override;

    // Attaches the provider and watches the file's folder; FALSE when the
    // folder cannot be watched (the provider works on without notices).
    BOOL Watch(CSettingsProps* provider, const wxString& path);
    // While attached, the file's current modification time becomes the reference.
    void RememberWriteTime();
    // The provider is forgotten; returns once no change is being examined.
    void Detach();

    std::int64_t GetReferenceTime() const { return m_referenceTime.load(); }
    // What the watcher's thread caught, reported to the main window once.
    CThreadErrorReport& GetErrorReport() { return m_errors; }

protected:
    BOOL OnFileChange(CFileWatchNotifier record) override;

private:
    void Examine(const CFileWatchNotifier& record);
    // The file's modification time in whole seconds; FALSE when it cannot be read.
    bool ReadWriteTime(std::int64_t* seconds) const;

    CThreadErrorReport m_errors;
    std::mutex m_attachLock;  // held while a change is examined and while detaching
    std::atomic<CSettingsProps*> m_provider{nullptr};
    std::atomic<bool> m_busy{false};
    std::atomic<std::int64_t> m_referenceTime{0};
    wxString m_path;      // UI thread writes it only while no directory is watched
    wxString m_fileName;  // the name part of m_path
    bool m_watching = false;
};
