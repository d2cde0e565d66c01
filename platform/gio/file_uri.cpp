/*
 * Converts between absolute paths and file URIs with GLib, going through UTF-8. MakeUriList joins
 * FileNameToUri results into a text/uri-list.
 */
#include "platform/gio/file_uri.h"

#include <glib.h>

#include "platform/core/text.h"

namespace gio {

std::string FileNameToUri(const wxString& path)
{
    const std::string bytes = text::ToUtf8(path);
    // Relative and empty paths are refused before GLib is asked.
    if (bytes.empty() || bytes[0] != '/')
        return std::string();
    gchar* uri = g_filename_to_uri(bytes.c_str(), nullptr, nullptr);
    if (!uri)
        return std::string();
    std::string result(uri);
    g_free(uri);
    return result;
}

wxString UriToFileName(const std::string& uri)
{
    gchar* name = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (!name)
        return wxString();
    wxString result = text::FromUtf8(name);
    g_free(name);
    return result;
}

std::string MakeUriList(const std::vector<wxString>& paths)
{
    std::string list;
    for (const wxString& path : paths) {
        const std::string uri = FileNameToUri(path);
        // A path that gives no URI adds nothing, so when every path fails the list is empty.
        if (!uri.empty())
            list += uri + "\r\n";
    }
    return list;
}

}  // namespace gio
