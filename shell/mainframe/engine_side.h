#pragma once
// CEngineSide: the recording engine as the recording controller drives it.
// Each call goes to the engine's own operation or option; the requests
// (pause, resume, stop, cancel, zoom) are posted to the engine's window and
// reported back later.
//
// Owned by the main window beside the engine it forwards to, which
// outlives it. UI thread only.

#include "shell/controller/recording_ports.h"

class CRecEngine;

class CEngineSide : public IRecordingEngine {
public:
    explicit CEngineSide(CRecEngine& engine) : m_engine(engine) {}

    BOOL IsRecording() const override;
    BOOL IsPaused() const override;
    CaptureAreaKind GetAreaKind() const override;
    void SetCaptureArea(const RECT& rect, CaptureAreaKind kind, const RECT& monitorRect) override;
    void SetOutputFile(const wxString& path) override;
    void RestoreCaptureRect() override;
    void SetTracks(int soundChannels, BOOL compressSound, const std::vector<wxString>& devices) override;
    void PrepareSound(DWORD holdMs) override;
    void SetFollowMouse(BOOL on) override;
    void SetSmoothScaling(BOOL on) override;
    void SetDrawCursor(BOOL on) override;
    void SetRestoreCursor(BOOL on) override;
    void SetHighlight(SettingId effect, const CHighlightSetting& value) override;
    void EnableHighlight(SettingId effect, BOOL on) override;
    void SetCustomCursor(const CCursorImage* cursor) override;
    BOOL Start() override;
    HRESULT GetLastHResult() const override;
    wxString GetLastErrorText() const override;
    void Pause() override;
    void Resume() override;
    void Stop() override;
    void Cancel() override;
    void ZoomIn() override;
    void ZoomOut() override;

private:
    CRecEngine& m_engine;
};
