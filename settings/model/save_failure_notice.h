#pragma once
// How a settings provider tells the user that its file could not be
// written (a read-only folder, a full disk): a small interface the shell
// implements with a message box. The provider tells it once when saving
// starts failing, and again only after a save has succeeded in between;
// until then every save tries again. A settings file the provider could not
// use and kept aside is told once, when it is moved. Tests install their
// own. UI thread only.

#include <wx/string.h>

class ISaveFailureNotice {
public:
    virtual ~ISaveFailureNotice() = default;
    // The file at `path` could not be written; `error` is the errno value.
    virtual void SettingsFileNotSaved(const wxString& path, int error) = 0;
    // The file found at `path` could not be used and was moved to `keptAs`.
    virtual void SettingsFileKeptAside(const wxString& path, const wxString& keptAs) = 0;
};

// Installed by the shell (not owned); null: failures are not told.
void SetSaveFailureNotice(ISaveFailureNotice* notice);
ISaveFailureNotice* GetSaveFailureNotice();
