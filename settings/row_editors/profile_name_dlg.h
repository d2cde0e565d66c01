#pragma once
// CProfileName: asks for the name of a profile being cloned or renamed
// ("Profile Name", "Enter a new profile name:"). OK is enabled only while
// the name holds more than white space, but the name handed back is the
// text as typed, surrounding blanks included; whether the name is unique
// and valid is the caller's question.
//
// CProfileNameDialog is the form the settings' profile commands call
// (IProfileNameDialog): the program installs one with SetProfileNameDialog.
//
// UI thread only.

#include <functional>

#include "foundation/ui/app_dialog.h"
#include "settings/model/profile_ui.h"

class wxButton;
class wxTextCtrl;

class CProfileName : public CAppDialog {
public:
    static constexpr int kNameId = 1114;

    // `parent` null: the application's main window.
    explicit CProfileName(wxWindow* parent);

    BOOL OnInitDialog() override;

    // Put in before DoModal; read after IDOK.
    wxString m_strName;

    wxTextCtrl* GetNameEdit() const { return m_edit; }
    wxButton* GetOkButton() const { return m_ok; }

private:
    void OnNameChange();
    void OnOk();

    wxTextCtrl* m_edit = nullptr;
    wxButton* m_ok = nullptr;
};

class CProfileNameDialog : public IProfileNameDialog {
public:
    // Finds the window for a message-layer handle; the default gives the
    // main window for its own handle and otherwise the active window of the
    // program (the Options window whose menu gave the command), else the
    // main window.
    using WindowOf = std::function<wxWindow*(HWND)>;

    CProfileNameDialog() = default;
    explicit CProfileNameDialog(WindowOf windowOf) : m_windowOf(std::move(windowOf)) {}

    BOOL AskProfileName(HWND parent, const wxString& initial, wxString* name) override;

private:
    WindowOf m_windowOf;
};
