#pragma once
// What the profile operations need of the desktop, as small interfaces the
// shell implements: the menu the profile items go into and the dialog that
// asks for a profile name. Tests install their own. UI thread only.

#include <wx/string.h>

#include "platform/core/types.h"

constexpr UINT ID_PROFILE_MANAGE = 25033;
constexpr UINT ID_PROFILE_FIRST = 25060;
constexpr UINT ID_PROFILE_LAST = 25079;
constexpr UINT ID_PROFILE_CLONE = 25080;
constexpr UINT ID_PROFILE_RENAME = 25081;
constexpr UINT ID_PROFILE_DELETE = 25082;
// The menu lists at most this many profiles, so that no profile item takes
// the id of a profile command.
constexpr int kMaxProfileMenuItems = 20;

class IProfileMenu {
public:
    virtual ~IProfileMenu() = default;
    virtual void AppendItem(UINT id, const wxString& text, BOOL checked, BOOL isDefault) = 0;
    virtual void AppendSeparator() = 0;
};

class IProfileNameDialog {
public:
    virtual ~IProfileNameDialog() = default;
    // Shows the dialog over `parent` prefilled with `initial`; TRUE with the
    // entered name when it ended with OK (the dialog refuses a blank name).
    virtual BOOL AskProfileName(HWND parent, const wxString& initial, wxString* name) = 0;
};

// Installed by the shell (not owned); null: the name commands do nothing.
void SetProfileNameDialog(IProfileNameDialog* dialog);
IProfileNameDialog* GetProfileNameDialog();
