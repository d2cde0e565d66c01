#pragma once
// CRecMainWnd: the main window as a screen recorder. It fills the main
// window's operations with what is particular to recording the screen:
// creating the engine and copying the settings into it before each start,
// settings that change while a recording runs, the recording commands with
// their enabling and labels, the hot keys, the tray menu's recording items
// and hints, the output file, the notices at each engine report and the
// actions after a finished recording.
//
// Lifetime and threads: those of CBaseMainWnd.

#include "shell/mainframe/base_main_wnd.h"

class CRecEngine;

class CRecMainWnd : public CBaseMainWnd {
public:
    explicit CRecMainWnd(IAppServices& app);

    CRecEngine* GetRecEngine() const;

protected:
    std::unique_ptr<CBaseEngine> CreateEngine() override;
    std::unique_ptr<CWin7TaskbarSupport> CreateTaskbarSupport() override;
    BOOL GetRecordCommandState(UINT id, CommandState* state) override;
    BOOL GetRecordCommandLabel(UINT id, CommandLabel* label) override;
    void BuildTrayMenu(wxMenu& menu) override;
    void OnTrayDoubleClick() override;
    void RegisterHotKeys(wxString& conflicts) override;
    void UnregisterHotKeys() override;
    void AppendHotKeyHints(wxString& text) override;
    void AppendRecordingCommandLabels(wxString& text, const wxString& separator) override;
    BOOL OnRecordingPropertyChanged(CAppProp* prop) override;
    void UpdateRecordingStateUI(BOOL force) override;
    void LockSoundOptions(BOOL lock) override;
    BOOL AskOutputFile(wxString* path) override;
    void ConfigureEngine() override;
    void OnAreaSelectionCanceled() override;
    void OnRecordingStarted() override;
    void OnRecordingStopped() override;
    void OnRecordingPaused(BOOL notify) override;
    void OnRecordingResumed() override;
    void OnRecordingFinished(const wxString& path) override;
    void OnRecordingError() override;
    void OnRecordingCanceled() override;
    void OnProfileChanged(const wxString& profile) override;
    void UpdateButtonMenuLabels() override;

private:
    void MapRecordingCommands();
    void RecordBySetting();
    void ToggleAutoPan();
    void ApplyHighlight(SettingId settingId);
    void ApplyCustomCursor(BOOL keepOnFailure);
    void RunCustomAction(const wxString& path);
    int GetRecordingAreaIndex();
};
