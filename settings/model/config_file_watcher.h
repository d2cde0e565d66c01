#pragma once
// CConfigFileWatcher: watches the folder of the configuration file and asks
// the main window to read the file again when someone else changed it: a
// write, an editor's save by rename onto the file, or a change of its
// modification time.
//
// What is someone else's change is decided by what the file is, never by
// when it changed: the provider tells the watcher the identity (device,
// inode, size, modification time) of the file as it last read or wrote it,
// and a change counts only when the file found at the path then differs from
// that. The provider's own saves are therefore never reported, however late
// their notices arrive, and an outside edit is reported however soon after
// a save it comes. Once a change is reported its identity becomes the known
// one, so the several notices of one edit make one report.
//
// The folder is watched even while the file is absent. For a file that is a
// symbolic link, the folder of the file it names is watched.
//
// Threads: Watch, Detach and the destructor run on the UI thread;
// OnFileChange runs on the watcher's thread. What they share is guarded by
// one lock, and Detach waits for a change being examined, so after it
// returns no reload request can come from the old attachment. The owner
// stops the thread with RemoveAllDirectories (the destructor does too).

#include <mutex>

#include "foundation/common/file_watcher.h"
#include "platform/messages/thread_error.h"
#include "settings/model/xml_file.h"

class CSettingsProps;

class CConfigFileWatcher : public CFileWatcher {
public:
    CConfigFileWatcher() = default;
    ~CConfigFileWatcher() override;

    // Attaches the provider with the identity of the file as it last read or
    // wrote it, and watches the file's folder. When the folder is watched
    // already and the file there is no longer that version (someone wrote
    // it while the provider was detached), a reload is asked for at once.
    // FALSE when the folder cannot be watched (the provider works on
    // without notices).
    BOOL Watch(CSettingsProps* provider, const wxString& path, const settings_xml::CFileIdentity& known);
    // The provider is forgotten; returns once no change is being examined.
    void Detach();

    settings_xml::CFileIdentity GetKnownFile() const;
    // What the watcher's thread caught, reported to the main window once.
    CThreadErrorReport& GetErrorReport() { return m_errors; }

protected:
    BOOL OnFileChange(CFileWatchNotifier record) override;

private:
    void Examine(const CFileWatchNotifier& record);
    // Under m_lock: when the file differs from the known one, it becomes the
    // known one and a reload is asked for.
    void ReportIfChanged();

    CThreadErrorReport m_errors;
    mutable std::mutex m_lock;  // held while a change is examined and while attaching or detaching
    CSettingsProps* m_provider = nullptr;
    settings_xml::CFileIdentity m_known;
    wxString m_path;      // UI thread writes it only while no directory is watched
    wxString m_fileName;  // the name part of m_path
    bool m_watching = false;
};
