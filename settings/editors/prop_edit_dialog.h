#pragma once
// CPropEditDialog: the base of the dialogs that edit one setting from its
// row in an options list (the recording-folder chooser, the highlighter
// editor, the sound-device dialog). Its parent is the top-level window that
// holds the list, and its caption is the setting's display name.
//
// Ownership: the setting is neither owned nor referenced: the row editor
// that runs the dialog holds the setting for the dialog's whole run.
// UI thread only.

#include "foundation/ui/app_dialog.h"

class CAppProp;

class CPropEditDialog : public CAppDialog {
public:
    // `list` is any window inside the frame that shows the setting (or null);
    // `title` is the caption until the dialog is initialised.
    CPropEditDialog(wxWindow* list, CAppProp* prop, const wxString& title, long style = kAppDialogStyle);

    BOOL OnInitDialog() override;
    CAppProp* GetProp() const { return m_prop; }

private:
    CAppProp* m_prop;
};
