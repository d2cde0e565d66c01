#pragma once
// The choice of a recording's output file before every recording: asks for
// a name when the naming settings say so (Save As), remembers the folder in
// the Recording Folder setting, makes sure the folder is a valid path and
// exists (offering to create it or to pick another), numbers the name when a
// file of that name exists, and proves that the file can be created without
// touching what is there (output_file.h). Every failure is a question to the
// user; in quiet mode the boxes answer at once (OK, Yes and Yes) while the
// file and folder choosers still open.
//
// Nothing is written to the disk but the folders the user agreed to create;
// an existing file is never truncated or removed here, and no symbolic link
// is followed into a file.
//
// UI thread only (the dialogs are modal to the parent).

#include <wx/string.h>

#include "platform/core/types.h"

class wxWindow;
class CPropsProvider;
class CRecSettingsProps;

// parent: owner of every dialog and box. keepFolder FALSE: the folder of each
// attempt is remembered in the Recording Folder setting of `config` (null:
// nothing is remembered). ask: show the Save As dialog first (it also turns
// on when the user chooses another place after a failure). folder and title
// (in and out): the folder and the title without extension; on return those
// of the last attempt. defaultExtension: the dialog's and the fallback
// extension. dialogTitle: the Save As dialog's title (empty: the desktop's).
// TRUE with folder + "/" + title + "." + extension in fullPath; FALSE when the
// user cancelled or refused, fullPath then empty.
BOOL PrepareOutputFile(wxWindow* parent, BOOL keepFolder, wxString* fullPath, BOOL ask, wxString* folder,
                       wxString* title, const wxString& defaultExtension, const wxString& dialogTitle,
                       CPropsProvider* config);

// The output file for a recording starting now, from the naming settings of
// the Config provider (File Naming, Recording Folder, the expanded File Name
// Template, the extension "wmv"); the folder is remembered.
BOOL AskOutputFile(wxWindow* parent, CRecSettingsProps& config, wxString* fullPath);
