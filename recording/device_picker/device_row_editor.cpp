/*
 * Runs the sound-device dialog as the row editor of the recording-devices setting and registers
 * that editor for CSndDevicesPropEx. The chosen devices are copied before the dialog opens, so
 * that any end but OK can put them back.
 */
#include "recording/device_picker/device_row_editor.h"

#include <wx/window.h>

#include "foundation/ui/dialog_ids.h"
#include "recording/device_picker/snd_devices_dialog.h"
#include "settings/model/sound_devices_prop.h"

BOOL CSndDevicesRowEditor::Edit(wxWindow* list, const wxRect&, CAppProp& prop)
{
    auto* devices = dynamic_cast<CSndDevicesPropEx*>(&prop);
    if (!devices)
        return FALSE;
    // The setting must outlive the dialog, whoever else lets go of it.
    prop.AddRef();
    std::vector<CAudioDeviceInfo> before;
    devices->CopyDevicesTo(&before);
    int result = IDCANCEL;
    {
        CSndDevicesDialog dialog(list, &prop);
        result = dialog.DoModal();
    }
    // The dialog was destroyed at the end of the block above, so its list no longer holds rows or
    // meters while the old choice is restored.
    if (result != IDOK)
        devices->RestoreDevices(before);
    if (list)
        list->Refresh();
    if (result == IDOK)
        prop.NotifyChanged();
    if (list)
        list->SetFocus();
    prop.Release();
    return result == IDOK;
}

void RegisterDeviceRowEditor(CRowEditorRegistry& registry)
{
    registry.RegisterFor<CSndDevicesPropEx>(std::make_unique<CSndDevicesRowEditor>());
}
