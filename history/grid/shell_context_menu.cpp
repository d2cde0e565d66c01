/*
 * Builds and shows the desktop's context menu for recording files and carries out the command
 * chosen. SetFiles takes the paths and resets the cached application list. LoadApps fills that
 * list lazily from the first accepted file's content type. BuildMenu, FillMenu and ShowContextMenu
 * turn it into a toolkit menu with the window's own items, and RunCommand either launches an
 * application or hands the id to the handler. The global ShellMenuOpen flag is set only while a
 * menu is tracked, which makes a second ShowContextMenu return 0 at once.
 */
#include "history/grid/shell_context_menu.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "foundation/common/program_log.h"
#include "foundation/ui/notification.h"
#include "foundation/ui/popup_menu.h"
#include "history/model/history_rows.h"

bool ShellMenuOpen = false;

namespace {

// The toolkit reads a single '&' as a mnemonic marker, so each one is doubled to show file and
// application names as they are: "A&B" becomes "A&&B".
wxString MenuText(const wxString& text)
{
    wxString shown = text;
    shown.Replace(wxS("&"), wxS("&&"));
    return shown;
}

// A recording that does not open is told in a notice, and kept in the log
// with its whole path: nothing else would show it.
void ReportNoApplication(const wxString& path, const std::string& contentType)
{
    // An empty content type from the desktop is shown as "unknown type" rather than as empty
    // parentheses.
    const wxString type = contentType.empty() ? wxString(wxS("unknown type")) : wxString::FromUTF8(contentType);
    WriteProgramLog(wxString::Format(wxS("No application is set up to open %s (%s)"), path, type));
    ShowNotification(CCheckedFormat<wxString, wxString>(
                         "No application is set up to open \"%s\" (%s). Choose one for this type of file in the "
                         "desktop's settings."),
                     GetNameOfPath(path), type);
}

void ReportLaunchFailure(const wxString& path, const wxString& application, const wxString& reason)
{
    WriteProgramLog(wxString::Format(wxS("%s could not open %s: %s"), application, path, reason));
    ShowNotification(CCheckedFormat<wxString, wxString, wxString>("%s could not open \"%s\":\n%s"), application,
                     GetNameOfPath(path), reason);
}

// Clears the flag however the tracking ends.
class CShellMenuScope {
public:
    // Set for the life of the scope object, so the destructor clears it even when Track leaves by
    // an exception.
    CShellMenuScope() { ShellMenuOpen = true; }
    ~CShellMenuScope() { ShellMenuOpen = false; }
};

}  // namespace

// Every call starts from nothing: the applications and content type of a previous set of files are
// dropped, and m_appsLoaded is reset so that LoadApps asks again. Only paths that
// ReadRecordingFile accepts are kept.
BOOL CShellContextMenu::SetFiles(const std::vector<wxString>& paths)
{
    m_accepted.clear();
    m_apps.clear();
    m_contentType.clear();
    m_appsLoaded = false;
    if (paths.empty())
        return FALSE;
    for (const wxString& path : paths) {
        CRecordingFile file;
        if (ReadRecordingFile(path, &file))
            m_accepted.push_back(path);
    }
    return TRUE;
}

void CShellContextMenu::LoadApps()
{
    // Loads at most once per SetFiles; with no accepted files the list stays empty, which makes
    // the app-id branch of RunCommand a no-op.
    if (m_appsLoaded || m_accepted.empty())
        return;
    m_appsLoaded = true;
    m_contentType = gio::GetContentType(m_accepted.front());
    // m_hasDefault tells whether the first application is the user's default for the type.
    m_apps = gio::GetAppsForType(m_contentType, &m_hasDefault);
    // Ids 12 and up belong to the applications, and stop where the ids do.
    if (m_apps.size() > static_cast<size_t>(kLastAppMenuCommand - kFirstAppMenuCommand + 1))
        m_apps.resize(static_cast<size_t>(kLastAppMenuCommand - kFirstAppMenuCommand + 1));
}

// Application entries take consecutive ids from kFirstAppMenuCommand in list order, so RunCommand
// can map an id back to m_apps[id - kFirstAppMenuCommand].
CMenuEntries CShellContextMenu::BuildMenu(IShellContextMenuHandler* handler)
{
    CMenuEntries menu;
    if (m_accepted.empty())
        return menu;
    LoadApps();
    for (size_t i = 0; i < m_apps.size(); ++i) {
        CMenuEntry entry;
        entry.id = kFirstAppMenuCommand + static_cast<int>(i);
        entry.text = wxS("Open with ") + m_apps[i].name;
        entry.isDefault = i == 0 && m_hasDefault;
        menu.push_back(entry);
    }
    if (handler)
        handler->AddMenuItems(*this, menu);
    return menu;
}

int CShellContextMenu::ShowContextMenu(wxWindow* window, POINT screenPoint)
{
    // Refused when no window, another shell menu is tracked, or no file was accepted.
    if (!window || ShellMenuOpen || m_accepted.empty())
        return 0;
    // A window that does not implement the handler interface gets a menu of applications only, and
    // no callback.
    auto* handler = dynamic_cast<IShellContextMenuHandler*>(window);
    const CMenuEntries entries = BuildMenu(handler);
    CAppPopupMenu menu;
    FillMenu(menu, entries);
    int chosen = wxID_NONE;
    {
        CShellMenuScope open;
        chosen = menu.Track(window, screenPoint);
    }
    // Both wxID_NONE and negative results count as a dismissal and reach RunCommand as 0, which
    // the handler then receives.
    return RunCommand(handler, chosen == wxID_NONE || chosen < 0 ? 0 : chosen);
}

int CShellContextMenu::RunCommand(IShellContextMenuHandler* handler, int id)
{
    // An application id whose index falls past the loaded list is ignored and still returns 0.
    if (id >= kFirstAppMenuCommand && id <= kLastAppMenuCommand) {
        LoadApps();
        const size_t index = static_cast<size_t>(id - kFirstAppMenuCommand);
        if (index < m_apps.size())
            Launch(m_apps[index]);
        return 0;
    }
    // The handler may change the list the paths came from: it gets a copy.
    const std::vector<wxString> paths = m_accepted;
    if (handler && !paths.empty())
        handler->OnMenuCommand(paths, id);
    return id;
}

// Refused with FALSE and a notice when the type has no default application or no application at
// all; the window is only checked for null.
BOOL CShellContextMenu::InvokeDefaultCommand(wxWindow* window)
{
    if (!window || m_accepted.empty())
        return FALSE;
    LoadApps();
    if (!m_hasDefault || m_apps.empty()) {
        ReportNoApplication(m_accepted.front(), m_contentType);
        return FALSE;
    }
    return Launch(m_apps.front());
}

BOOL CShellContextMenu::Launch(const gio::CAppChoice& app)
{
    wxString reason;
    // Every accepted file goes to the one application; a failure is reported against the first
    // file only.
    if (gio::LaunchApp(app.id, m_accepted, &reason))
        return TRUE;
    ReportLaunchFailure(m_accepted.front(), app.name, reason);
    return FALSE;
}

// Example: entries [sep, A, sep, sep, B, sep] give "A, separator, B": a separator is only
// remembered when items already exist and is written just before the next item, so repeats
// collapse and none trails.
void FillMenu(wxMenu& menu, const CMenuEntries& entries)
{
    // Separators only between items: none first, last or twice in a row
    // (a menu without applications starts with the history's own).
    bool separatorDue = false;
    for (const CMenuEntry& entry : entries) {
        if (entry.IsSeparator()) {
            separatorDue = menu.GetMenuItemCount() > 0;
            continue;
        }
        if (separatorDue)
            menu.AppendSeparator();
        separatorDue = false;
        wxMenuItem* item = entry.checkable ? menu.AppendCheckItem(entry.id, MenuText(entry.text))
                                           : menu.Append(entry.id, MenuText(entry.text));
        if (entry.checkable)
            item->Check(entry.checked);
        item->Enable(entry.enabled);
    }
}
