#pragma once
// CFileSaver: writes new versions of one settings file without ever writing
// over something the program has not seen. It remembers the version of the
// file the program last read or wrote (its bytes, or that there was none),
// and right before each write compares the file on disk with it:
//  - the same, or no file at all: the new bytes are written (atomically,
//    xml_file.h);
//  - a file the program cannot use (a hand edit with a typo, another
//    program's file): it is kept aside under a ".bad" name first
//    (KeepFileAside), and nothing is written when that fails;
//  - a usable file someone else wrote: for an owner that takes outside edits
//    in, nothing is written (the owner reads the file, puts its own unsaved
//    changes on top and saves again); otherwise it is written over.
//
// A save runs either on the calling thread (Save) or on the saver's own
// thread (Submit), so that the UI thread never waits for the disk. Only the
// newest submitted request waits: a newer one replaces a request not yet
// begun. Each request that ran gives one result, which the owner collects
// with TakeResults after the saver called its `resultsReady` callback (from
// the saver's thread). A request made before the program last read the file
// is not written (kStale): the owner saves again from what it read.
//
// Threads: NoteRead, Submit, TakeResults, WaitUntilIdle and the destructor
// on the owner's thread; the saver's own thread writes. What they share is
// guarded by one lock.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "settings/model/xml_file.h"

struct CSaveRequest {
    wxString path;
    std::string bytes;
    // A file without a top-level element of this name is not the program's.
    std::string rootName;
    // A usable file someone else wrote is left for the owner to take in.
    bool takeOutsideEdits = false;
    // Owner's bookkeeping, handed back in the result.
    std::uint64_t changeCount = 0;
    // Set by the saver: the read the bytes were made after.
    std::uint64_t readGeneration = 0;
};

enum class SaveOutcome {
    kWritten,
    kFailed,       // `error` says why; the file is as it was
    kOutsideEdit,  // someone else's usable file is there: nothing written
    kStale,        // made before the file was last read: nothing written
};

struct CSaveResult {
    SaveOutcome outcome = SaveOutcome::kFailed;
    wxString path;
    int error = 0;
    std::uint64_t changeCount = 0;
    // The file now at the path, after a write.
    settings_xml::CFileIdentity written;
    // Where an unusable file found at the path was kept; empty when none was.
    wxString keptAs;
};

class CFileSaver {
public:
    CFileSaver() = default;
    // Waits for the request under way, drops one not begun.
    ~CFileSaver();
    CFileSaver(const CFileSaver&) = delete;
    CFileSaver& operator=(const CFileSaver&) = delete;

    // The program has just read the file: these bytes, or null for no file.
    void NoteRead(const std::string* bytes);
    // Whether the bytes are those of the version the program last read or wrote.
    bool IsKnownVersion(const std::string& bytes) const;

    // Compares and writes on the calling thread.
    CSaveResult Save(CSaveRequest request);
    // Hands the request to the saver's thread (started at the first call).
    void Submit(CSaveRequest request, std::function<void()> resultsReady);
    std::vector<CSaveResult> TakeResults();
    // Returns once no request waits or runs.
    void WaitUntilIdle();
    // A request waits or runs, or a result waits to be taken.
    bool IsBusy() const;

private:
    CSaveResult Run(const CSaveRequest& request);
    void ThreadMain();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_knownExists = false;
    std::string m_knownBytes;
    std::uint64_t m_readGeneration = 0;
    std::optional<CSaveRequest> m_pending;
    bool m_running = false;
    bool m_stopping = false;
    std::vector<CSaveResult> m_results;
    std::function<void()> m_resultsReady;
    std::thread m_thread;
};
