#pragma once
// The program's private folder for temporary files (the sound file of a
// recording, the sound-device test recording, temporary file names).
// Thread-safe.

#include <wx/string.h>

// A folder that only this user can enter (mode 0700): "vantyra" under
// $XDG_RUNTIME_DIR, or, when that is unset or unusable, a folder made with
// mkdtemp under $TMPDIR (else /tmp) once per process and removed at exit when
// empty. The path has no trailing '/'; empty when no folder can be had.
wxString GetPrivateTempFolder();
