#pragma once
// The parts of the output-file choice that need no dialog and no setting:
// the title and extension a recording's file takes, the numbered title when
// the name is taken, the full path, and the probe that proves the file can
// be created there. The dialogs and the folder setting call these with plain
// values. Thread-safe (plain functions).

#include <wx/string.h>

// How the name was chosen: by the naming settings, or by the user in the
// Save As dialog (which asked before overwriting a file of that name).
enum class OutputNaming { kAutomatic, kAskedUser };

// The title when it is not empty and title + "." + extension is an
// acceptable file name (no refused character, within the name limits);
// otherwise the default file-name prefix "Vantyr". A title whose only fault
// is its length (more than the file system takes in a name) is shortened
// instead, by whole characters, leaving room for a number (" 001") to be
// added; *shortened then tells so.
wxString ChooseFileTitle(const wxString& title, const wxString& extension, bool* shortened = nullptr);
// A title made from the name template without the dots (and blanks) it
// would start with, so that the recording is no hidden file.
wxString VisibleFileTitle(const wxString& title);
// The extension when it is not empty and acceptable, else the default one
// with refused characters dropped.
wxString ChooseFileExtension(const wxString& extension, const wxString& defaultExtension);

// folder + "/" + title + "." + extension.
wxString ComposeOutputPath(const wxString& folder, const wxString& title, const wxString& extension);

// The title itself when no file folder/title.extension exists (nothing at
// that name, a link included); else the first of "title 001", "title 002",
// ... whose name is free. There is no upper limit.
wxString FirstUnusedTitle(const wxString& folder, const wxString& title, const wxString& extension);

enum class ProbeResult {
    kCreatable,  // a new file can be created in the folder
    kExists,     // automatic naming, and something has that name now
    kNotAFile,   // the user chose a name held by a link, a folder or a device
    kFailed,     // the folder refuses a new file, or the chosen file is read-only
};

// Proves that the recording's file can be created at the path without
// touching what is there: a new file under a unique temporary name in the
// same folder is created exclusively (never through a link) and removed
// again. With automatic naming the path itself must be free; with a name the
// user chose, an existing regular file may stay for the recording to replace,
// but it must be writable. `error` gets the errno value of kFailed.
ProbeResult ProbeOutputFile(const wxString& fullPath, OutputNaming naming, int* error = nullptr);
