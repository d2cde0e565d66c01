#pragma once
// CFileLock: an exclusive advisory lock (flock) on a file, held for as long
// as the object holds it. The program's single-instance key: whoever holds
// the lock is the running instance; the kernel drops it when that process
// ends, however it ends, so a crash never leaves a stale key behind.
//
// Threads: one owner thread; the object is not shared.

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
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    // The errno value of the last kFailed.
    int LastError() const { return m_lastError; }

private:
    int m_fd = -1;
    int m_lastError = 0;
};
