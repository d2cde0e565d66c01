#pragma once
// CSingleInstance: one running instance of the program per user and display.
// The first start holds the instance key (a lock on a file in the key
// folder) for its whole run and listens for second starts from the moment it
// has the key; a second start finds the key held, hands its command line
// over and ends. Where no key can be had at all, the program does not start:
// two full programs side by side would each act on what the other does.
//
// The key's files go when the instance ends: the socket's first, then the
// lock file, removed while it is still locked (see CFileLock), so a start
// that comes meanwhile either hands over or becomes the next instance, never
// both. A first start also clears the files that ended instances of other
// displays left behind (a crash, a kill), taking each one's key first so that
// a living instance is never touched.
//
// While the instance runs, key files removed behind its back are put back
// (see handoff_listener.h).
//
// Ownership and threads: start-up owns it on the thread that runs it; the
// listener's thread is described in handoff_listener.h.

#include <mutex>

#include <wx/string.h>

#include "platform/core/types.h"
#include "platform/ipc/file_lock.h"
#include "shell/app/handoff_listener.h"
#include "shell/app/handoff_places.h"
#include "shell/app/handoff_sender.h"
#include "shell/app/running_instance.h"

enum class InstanceRole {
    kFirstInstance,  // start-up goes on; the key is held until Release
    kSecondStart,    // another instance runs and was handed the command line
    kNoKey,          // no key can be had (GetKeyFault says why): the program must not start
};

class CSingleInstance : public IRunningInstance {
public:
    // `endsProgram` tells the listener which lines end the program (see
    // handoff_listener.h).
    explicit CSingleInstance(const CHandOverPlaces& places, EndingLineTest endsProgram = {});
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Start-up's instance check, once the program's folders exist (the data
    // folder may be the key folder). When the key is free it is taken, the
    // socket opened and read at once (lines taken or refused as `intake`
    // says). When another instance holds it, the line is handed over
    // (GetHandOverResult tells how it went); when that instance answers that
    // it ends, the start waits for the key (kEnding: it did not come in time).
    InstanceRole ClaimOrHandOver(const wxString& commandLine, LineIntake intake = LineIntake::kTake);
    HandOverResult GetHandOverResult() const { return m_handOver; }
    // For kNoKey: the folders or the file, and what is wrong with them.
    const wxString& GetKeyFault() const { return m_keyFault; }
    const CHandOverPlaces& GetPlaces() const { return m_places; }

    // IRunningInstance
    void DeliverTo(ICommandLineSink* sink) override { m_listener.DeliverTo(sink); }
    void EndTaking() override { m_listener.EndTaking(); }
    void ResumeTaking() override { m_listener.ResumeTaking(); }
    void RemoveFilesNow() override;

    // The instance's end: no more lines, the socket's file and then the lock
    // file go, and the key is let go.
    void Release();

private:
    CFileLock::Result TakeKey();
    void ClearLeftoversOfEndedInstances();

    CHandOverPlaces m_places;
    std::mutex m_keyLock;  // guards m_key while the listener's thread may keep it
    CFileLock m_key;
    CCommandLineListener m_listener;
    HandOverResult m_handOver = HandOverResult::kFailed;
    wxString m_keyFault;
};
