#pragma once
// Registers the settings' own row editors: the hot-key popup for every
// hot-key setting and the folder chooser for the recording folder.
// Called once by the program when it builds the options list's registry.
// UI thread only.

class CRowEditorRegistry;

void RegisterSettingsRowEditors(CRowEditorRegistry& registry);
