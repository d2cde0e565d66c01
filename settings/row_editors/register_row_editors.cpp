/*
 * Maps each setting type to the row editor that edits it: hot-key settings to the hot-key popup,
 * the recording folder to the folder chooser.
 */
#include "settings/row_editors/register_row_editors.h"

#include <memory>

#include "settings/row_editors/hotkey_editor.h"
#include "settings/row_editors/select_folder_dlg.h"

void RegisterSettingsRowEditors(CRowEditorRegistry& registry)
{
    registry.RegisterFor<CHotKeyProp>(std::make_unique<CHotKeyRowEditor>());
    registry.RegisterFor<CRecFolderProp>(std::make_unique<CRecFolderRowEditor>());
}
