#pragma once
// A second start's end of the hand-over: the command line goes to the
// running instance through its local socket, and through the hand-over files
// only when the socket cannot be reached or written (so that a line is never
// delivered twice). Called on the thread that runs start-up.

#include <wx/string.h>

#include "shell/app/handoff_places.h"

enum class HandOverResult {
    kDelivered,       // the running instance took the line
    kNotTaken,        // the line arrived, but the instance refused it or did not confirm in time
    kWrittenToFiles,  // the socket could not be used; the files hold the line
    kFailed,          // neither way worked (or the line is beyond the limit)
};

// An empty line is handed over as "-panel", which shows the record widget.
HandOverResult HandOverCommandLine(const CHandOverPlaces& places, const wxString& line);
