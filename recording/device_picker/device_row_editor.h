#pragma once
// The row editor of the recording-devices setting: runs the sound-device
// dialog over the options list. The dialog and its list change the setting's
// chosen devices while the user works; OK keeps them and announces the
// change, any other end puts the choice from before the dialog back, order
// included.
//
// UI thread only.

#include <memory>

#include "settings/editors/row_editor.h"

class CSndDevicesRowEditor : public IRowEditor {
public:
    BOOL Edit(wxWindow* list, const wxRect& valueRect, CAppProp& prop) override;
};

// Registers the editor for every CSndDevicesPropEx.
void RegisterDeviceRowEditor(CRowEditorRegistry& registry);
