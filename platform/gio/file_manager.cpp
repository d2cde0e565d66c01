/*
 * Asks the file manager to show files selected, and falls back to opening a folder.
 * ShowItemsInFileManager turns the paths into URIs and remembers the first usable file's folder.
 * It then sends an asynchronous D-Bus call with a heap copy of that folder URI.
 * OnShowItemsAnswered runs later on the main loop, frees that copy and opens the folder only when
 * the call failed.
 */
#include "platform/gio/file_manager.h"

#include <gio/gio.h>

#include <string>

#include "platform/core/text.h"
#include "platform/gio/app_chooser.h"
#include "platform/gio/file_uri.h"

namespace gio {

namespace {

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
// A file manager that is started for the request may take a while.
constexpr int kCallTimeoutMs = 10000;

// The text before the last '/', as a URI: "/home/u/a.txt" gives "/home/u", and "/a.txt" (slash at
// 0) gives "/".
std::string FolderUriOf(const wxString& path)
{
    const int slash = path.Find('/', true);
    return FileNameToUri(slash <= 0 ? wxString(wxS("/")) : path.Left(static_cast<size_t>(slash)));
}

void OpenFolder(const std::string& folderUri) { LaunchDefaultForUri(folderUri); }

// Owns the folder URI that ShowItemsInFileManager allocated and frees it on both paths. A failed
// call (no file manager, an error reply or a timeout) opens that folder instead.
void OnShowItemsAnswered(GObject* source, GAsyncResult* result, gpointer data)
{
    std::string* folderUri = static_cast<std::string*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        g_variant_unref(reply);
    } else {
        g_error_free(error);
        OpenFolder(*folderUri);
    }
    delete folderUri;
}

}  // namespace

BOOL ShowItemsInFileManager(const std::vector<wxString>& paths)
{
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    std::string firstFolder;
    for (const wxString& path : paths) {
        const std::string uri = FileNameToUri(path);
        if (uri.empty())
            continue;
        if (firstFolder.empty())
            firstFolder = FolderUriOf(path);
        g_variant_builder_add(&uris, "s", uri.c_str());
    }
    // No path gave a URI, and the builder was never ended into a variant, so it must be cleared
    // here.
    if (firstFolder.empty()) {
        g_variant_builder_clear(&uris);
        return FALSE;
    }
    // Without a session bus the request cannot go out, but the folder is still opened and the call
    // counts as done.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        g_variant_builder_clear(&uris);
        OpenFolder(firstFolder);
        return TRUE;
    }
    // g_variant_new ends the builder for the "as" argument. The empty string is the startup id.
    // The answer arrives through the main loop together with the heap string.
    g_dbus_connection_call(bus, kFileManagerName, kFileManagerPath, kFileManagerName, "ShowItems",
                           g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                           nullptr, &OnShowItemsAnswered, new std::string(firstFolder));
    g_object_unref(bus);
    return TRUE;
}

}  // namespace gio
