#pragma once
// CSingleInstance: one running instance of the program per user. The first
// start holds the instance key (a lock on a file in the key folder) for its
// whole run and listens for second starts; a second start finds the key held,
// hands its command line over and ends.
//
// Ownership and threads: the application object owns it and calls it on the
// UI thread; the receiver's threads are described in handoff_receiver.h.

#include <wx/string.h>

#include "platform/core/types.h"
#include "platform/ipc/file_lock.h"
#include "shell/app/handoff_places.h"
#include "shell/app/handoff_receiver.h"
#include "shell/app/handoff_sender.h"

enum class InstanceRole {
    kFirstInstance,  // start-up goes on; the key is held until this object ends
    kSecondStart,    // another instance runs and was handed the command line
};

class CSingleInstance {
public:
    explicit CSingleInstance(const CHandOverPlaces& places);
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Start-up's instance check, once the program's folders exist (the data
    // folder may be the key folder). When the key is free it is taken and the
    // socket opened at once, so that a second start arriving from now on
    // waits for this instance. When another instance holds it, the line is
    // handed over (GetHandOverResult tells how it went). A key that cannot be
    // had at all (no private folder for it) lets start-up go on.
    InstanceRole ClaimOrHandOver(const wxString& commandLine);
    HandOverResult GetHandOverResult() const { return m_handOver; }

    // Once the main window exists: hand-overs reach it as UWM_COMMAND_LINE.
    BOOL StartReceiving(HWND window) { return m_receiver.Start(window); }
    void StopReceiving() { m_receiver.Stop(); }

private:
    CFileLock::Result TakeKey();

    CHandOverPlaces m_places;
    CFileLock m_key;
    CCommandLineReceiver m_receiver;
    HandOverResult m_handOver = HandOverResult::kFailed;
};
