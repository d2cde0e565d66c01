#pragma once
// CRecMainWnd: the main window as a screen recorder. It fills the main
// window's operations with what is particular to recording the screen:
// creating the engine and its side for the recording controller, the
// recording commands (handed to the controller) with their enabling and
// labels, settings that change while a recording runs (the engine's part
// through the controller, the widget's here), the hot keys, the tray menu's
// recording items and hints, and the widget's state display.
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
    std::unique_ptr<IRecordingEngine> CreateEngineSide() override;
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
    void OnProfileChanged(const wxString& profile) override;
    void UpdateButtonMenuLabels() override;

private:
    void MapRecordingCommands();
    void ToggleAutoPan();
    int GetRecordingAreaIndex();
};
