/*
 * Lists the applications that can open a file's content type and starts one of them through GIO,
 * reporting GLib failures as wx strings. GetContentType gives the type that GetAppsForType takes,
 * and the ids in the choices it returns are what LaunchApp takes.
 */
#include "platform/gio/app_chooser.h"

#include <algorithm>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/core/text.h"

namespace gio {

namespace {

// Frees the error in every case, so callers never free it themselves; the message is copied only
// when a target is given, and a null error leaves the target untouched.
void TakeError(GError* error, wxString* out)
{
    if (!error)
        return;
    if (out)
        *out = text::FromUtf8(error->message);
    g_error_free(error);
}

// A missing id or name stays empty; GetAppsForType drops choices with an empty id.
CAppChoice ChoiceOf(GAppInfo* info)
{
    CAppChoice choice;
    if (const char* id = g_app_info_get_id(info))
        choice.id = id;
    if (const char* name = g_app_info_get_name(info))
        choice.name = text::FromUtf8(name);
    return choice;
}

}  // namespace

std::string GetContentType(const wxString& path)
{
    GFile* file = g_file_new_for_path(text::ToUtf8(path).c_str());
    // Asks only for the content type, without a cancellable or an error, so a path that cannot be
    // queried yields an empty string.
    GFileInfo* info =
        g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    std::string type;
    if (info) {
        if (const char* t = g_file_info_get_content_type(info))
            type = t;
        g_object_unref(info);
    }
    g_object_unref(file);
    return type;
}

// hasDefault must not be null; it is cleared first.
std::vector<CAppChoice> GetAppsForType(const std::string& contentType, bool* hasDefault)
{
    *hasDefault = false;
    std::vector<CAppChoice> choices;
    if (contentType.empty())
        return choices;
    // The default goes first and sets hasDefault only when it has an id; recommended applications
    // follow, skipping ids already listed, so a default that is also recommended appears once.
    if (GAppInfo* preferred = g_app_info_get_default_for_type(contentType.c_str(), FALSE)) {
        CAppChoice choice = ChoiceOf(preferred);
        if (!choice.id.empty()) {
            choices.push_back(choice);
            *hasDefault = true;
        }
        g_object_unref(preferred);
    }
    GList* recommended = g_app_info_get_recommended_for_type(contentType.c_str());
    for (GList* item = recommended; item; item = item->next) {
        CAppChoice choice = ChoiceOf(G_APP_INFO(item->data));
        const bool listed = std::any_of(choices.begin(), choices.end(),
                                        [&](const CAppChoice& c) { return c.id == choice.id; });
        if (!choice.id.empty() && !listed)
            choices.push_back(choice);
    }
    g_list_free_full(recommended, g_object_unref);
    return choices;
}

BOOL LaunchApp(const std::string& appId, const std::vector<wxString>& paths, wxString* error)
{
    GDesktopAppInfo* info = g_desktop_app_info_new(appId.c_str());
    if (!info) {
        if (error)
            *error = wxS("The application is not installed: ") + text::FromUtf8(appId);
        return FALSE;
    }
    GList* files = nullptr;
    // The list owns each GFile, freed after the launch whether it succeeded or not.
    for (const wxString& path : paths)
        files = g_list_append(files, g_file_new_for_path(text::ToUtf8(path).c_str()));
    GError* failure = nullptr;
    // No launch context is passed; on failure the GLib message replaces *error.
    const gboolean started = g_app_info_launch(G_APP_INFO(info), files, nullptr, &failure);
    TakeError(failure, error);
    g_list_free_full(files, g_object_unref);
    g_object_unref(info);
    return started ? TRUE : FALSE;
}

BOOL LaunchDefaultForUri(const std::string& uri, wxString* error)
{
    GError* failure = nullptr;
    const gboolean started = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &failure);
    TakeError(failure, error);
    return started ? TRUE : FALSE;
}

}  // namespace gio
