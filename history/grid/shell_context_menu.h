#pragma once
// CShellContextMenu: the desktop's menu for the selected recordings. The
// applications that open files of the first recording's content type come
// first, the user's default one at the top (also the command of Enter and
// a double click), each as "Open with <application>"; the window that shows
// the menu puts its own commands in among them (IShellContextMenuHandler)
// and carries out the one chosen. An application is started with every
// accepted file, in whichever folders they lie, from its desktop entry,
// never through a shell.
//
// A host lives on the stack for one command. While its menu is on the
// screen ShellMenuOpen is set: a floating widget stays where it is, and a
// second menu is refused.
//
// UI thread only.

#include <string>
#include <vector>

#include <wx/string.h>

#include "history/model/history_menu.h"
#include "platform/core/types.h"
#include "platform/gio/app_chooser.h"

class wxMenu;
class wxWindow;
class CShellContextMenu;

// Set while a shell context menu is tracked.
extern bool ShellMenuOpen;

// What a window that shows a shell context menu adds to it and carries out.
class IShellContextMenuHandler {
public:
    virtual ~IShellContextMenuHandler() = default;
    // The applications are in the menu: the window puts in its own items.
    virtual void AddMenuItems(CShellContextMenu& host, CMenuEntries& menu) = 0;
    // The menu closed with one of the window's own ids, or with 0 when it
    // was dismissed; the paths are the files the menu was for.
    virtual void OnMenuCommand(const std::vector<wxString>& paths, int id) = 0;
};

class CShellContextMenu {
public:
    CShellContextMenu() = default;
    CShellContextMenu(const CShellContextMenu&) = delete;
    CShellContextMenu& operator=(const CShellContextMenu&) = delete;

    // Takes the files; those that are not absolute paths of regular files
    // are left out. FALSE without paths (TRUE also when none was accepted;
    // the menu operations then refuse).
    BOOL SetFiles(const std::vector<wxString>& paths);
    const std::vector<wxString>& GetAcceptedPaths() const { return m_accepted; }

    // The menu's entries: the applications (default first), then the
    // handler's items. Empty without accepted files.
    CMenuEntries BuildMenu(IShellContextMenuHandler* handler);

    // Shows the menu at the screen point for the window (the window's own
    // items when it is an IShellContextMenuHandler) until the user chooses
    // or dismisses it. An application chosen is started with the files and
    // gives 0; an own item's id, or 0 when dismissed, goes to the handler
    // and is returned. 0 at once when another shell menu is open.
    int ShowContextMenu(wxWindow* window, POINT screenPoint);

    // Starts the default application of the files' type with them. FALSE
    // when there is none or it could not be started, which a notice and the
    // program's log tell (as they do for an application chosen in the menu).
    BOOL InvokeDefaultCommand(wxWindow* window);

    // Carries out the menu entry's id as a chosen command would: starts an
    // application or hands an own id to the handler. Returns what
    // ShowContextMenu would.
    int RunCommand(IShellContextMenuHandler* handler, int id);

private:
    void LoadApps();
    BOOL Launch(const gio::CAppChoice& app);

    std::vector<wxString> m_accepted;
    std::string m_contentType;
    std::vector<gio::CAppChoice> m_apps;
    bool m_hasDefault = false;
    bool m_appsLoaded = false;
};

// The toolkit's menu for the entries ('&' in texts shown as it is), with
// separators only between items.
void FillMenu(wxMenu& menu, const CMenuEntries& entries);
