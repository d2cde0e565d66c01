#pragma once
// File paths as URIs, the way the desktop passes files between programs.
// Plain functions; any thread.

#include <string>
#include <vector>

#include <wx/string.h>

namespace gio {

// The "file://" URI of an absolute path, every byte that a URI may not hold
// percent-encoded (a name with a blank, '#', '%' or a line break stays one
// URI); empty for a path that is not absolute.
std::string FileNameToUri(const wxString& path);

// The path a "file://" URI names; empty for any other URI.
wxString UriToFileName(const std::string& uri);

// A text/uri-list: each path's URI followed by CR LF; paths that give no
// URI are left out.
std::string MakeUriList(const std::vector<wxString>& paths);

}  // namespace gio
