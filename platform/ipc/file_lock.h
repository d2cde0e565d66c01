#pragma once
// CFileLock: an exclusive advisory lock (flock) on a file, held for as long
// as the object holds it. The program's single-instance key: whoever holds
// the lock on the file that the path names is the running instance; the
// kernel drops it when that process ends, however it ends, so a crash never
// leaves a stale key behind.
//
// The holder may remove the file as it lets go (ReleaseAndRemove). A process
// that opened the file just before that and locks it afterwards holds a lock
// on a file that no longer has the name: TryAcquire sees this and tries
// again on the file that now bears the name, so two holders can never both
// believe they hold the key.
//
// Threads: one owner thread; the object is not shared.

#include <string>

#include <wx/string.h>

class CFileLock {
public:
    enum class Result {
        kAcquired,        // this object holds the lock now
        kHeldElsewhere,   // another open file description holds it
        kFailed,          // the file cannot be opened or locked; LastError says why
    };

    CFileLock() = default;
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Opens (creating it owner-only when missing, never through a symbolic
    // link) and tries to lock the file without waiting. A lock already held
    // by this object is released first.
    Result TryAcquire(const wxString& path);
    // Lets go of the lock; the file stays.
    void Release();
    // Removes the file while the lock is still held, then lets go.
    void ReleaseAndRemove();
    // Removes the file but keeps holding the lock (for a process that is about
    // to end). Removes it once at most: afterwards the name may be another
    // holder's file.
    void RemoveFile();
    // Keeps the lock on the file that bears the name: when the file was
    // removed or replaced behind the holder's back (a cleaner of /tmp), a
    // new one is made and locked in its place. FALSE when the name is not
    // this holder's (never held, removed by RemoveFile, or another holder
    // locked the new file first).
    bool KeepNamed();
    bool IsHeld() const { return m_fd >= 0; }
    // The errno value of the last kFailed.
    int LastError() const { return m_lastError; }

private:
    int m_fd = -1;
    int m_lastError = 0;
    std::string m_path;
};
