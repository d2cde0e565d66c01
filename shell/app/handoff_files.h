#pragma once
// The hand-over files in the data folder, the way a second start reaches the
// running instance when its socket cannot be reached: the line goes into the
// parameters file, then the flag file is created and deleted, and the
// deletion tells the running instance to read the parameters file.
//
// The parameters file is only ever written under a temporary name and then
// given its name whole, owner-only; a file still waiting to be read is not
// overwritten while the running instance may yet read it. The reader takes
// only a complete file of this user's, up to kMaxHandOverFileBytes, and removes it.
//
// Thread-safe (system calls only); the reader runs on the receiver's thread.

#include <wx/string.h>

#include "platform/core/types.h"
#include "shell/app/handoff_places.h"

// Writes the line and gives the signal. TRUE only when the whole line was
// written.
BOOL WriteCommandLineHandOff(const CHandOverPlaces& places, const wxString& line);

// Reads and removes the parameters file (removed also when it cannot be
// read). TRUE with the text up to its first NUL when the file was complete;
// FALSE leaves `text` unchanged.
BOOL ReadCommandLineHandOff(const CHandOverPlaces& places, wxString& text);

// Removes a parameters file left by a hand-over that no instance read.
void DiscardStaleCommandLineHandOff(const CHandOverPlaces& places);
