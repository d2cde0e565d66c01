#pragma once
// The desktop's applications for a file: its content type, the applications
// registered for that type (the user's default first), and starting one of
// them with files. Applications are started the way the desktop starts
// them: from their desktop entries, with the files as arguments, never
// through a shell.
//
// UI thread only (the desktop's application registry is refreshed by the
// toolkit's main loop).

#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

namespace gio {

struct CAppChoice {
    std::string id;  // the desktop entry's id ("org.example.Player.desktop")
    wxString name;   // the name the desktop shows
};

// The file's content type ("video/x-ms-wmv"); empty when it cannot be told.
std::string GetContentType(const wxString& path);

// The applications that open files of the type, each once: the default one
// first (then *hasDefault is true), then the recommended ones.
std::vector<CAppChoice> GetAppsForType(const std::string& contentType, bool* hasDefault);

// Starts the application with the files. FALSE when it is not installed or
// could not be started; *error then tells why (when given).
BOOL LaunchApp(const std::string& appId, const std::vector<wxString>& paths, wxString* error = nullptr);

// Opens the URI with the application the desktop uses for it by default.
BOOL LaunchDefaultForUri(const std::string& uri, wxString* error = nullptr);

}  // namespace gio
