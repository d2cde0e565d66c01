#pragma once
// A second start's end of the hand-over: the command line goes to the
// running instance through its local socket, and through the hand-over files
// only when the socket cannot be reached or written (so that a line is never
// delivered twice). Called on the thread that runs start-up.
//
// The running instance answers at once whether it took the line. When no
// answer comes in time the second start refuses any later one before it
// gives up, so a line it reports as not taken is never carried out.

#include <wx/string.h>

#include "platform/ipc/local_socket.h"
#include "shell/app/handoff_places.h"

enum class HandOverResult {
    kDelivered,       // the running instance took the line
    kNotTaken,        // the line arrived, but the instance refused it or did not answer in time
    kEnding,          // the instance is about to end (or ended before it answered): it kept nothing
    kWrittenToFiles,  // the socket could not be used; the files hold the line
    kFailed,          // neither way worked (or the line is beyond the limit)
};

// One attempt to reach the running instance's socket. When it fails, `error`
// tells why; NobodyListens says whether that means no listener at all.
CLocalSocket ConnectToRunningInstance(const CHandOverPlaces& places, int* error);
bool NobodyListens(int error);

// Hands the line over through the socket (or through the files when it is
// not open or cannot be written). An empty line is handed over as "-panel",
// which shows the record widget.
HandOverResult HandOverThrough(const CLocalSocket& socket, const CHandOverPlaces& places, const wxString& line);

// The same for a sender that does not look at the instance key: it waits a
// moment for a listener to appear before it uses the files.
HandOverResult HandOverCommandLine(const CHandOverPlaces& places, const wxString& line);
