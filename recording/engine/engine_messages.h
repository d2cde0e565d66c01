#pragma once
// The recording engine's registered messages, both ways: the requests the
// engine's window handles and the reports it posts to its owner. Their ids
// are taken by CRecordingEngineStartup; until then they read 0.
//
// Reports, all posted to the owner (wParam and lParam 0 unless said):
//   UWM_REC_STARTED        first act of the work thread, before the first frame
//   UWM_REC_PAUSED         the work thread has acknowledged a pause
//   UWM_REC_RESUMED        the work thread has acknowledged a resume
//   UWM_REC_ELAPSED        wParam = whole seconds recorded, pauses excluded
//   UWM_REC_LEVELS         wParam = channels; lParam = left % | right % << 16
//   UWM_REC_ZOOM_CHANGED   lParam = (capture width & 0xFFFF) << 16 | (start width & 0xFFFF)
//   UWM_REC_SOUND_DEVICES_FAILED  chosen sound devices are not recorded:
//                          wParam = global atom of their device names, one
//                          a line (the receiver reads and deletes it);
//                          lParam = SoundDevicesParam: why (0: they could
//                          not be opened at the start, posted once right
//                          after STARTED; 1: they went away during the
//                          recording) and the recording's time from which
//                          they have no sound. A device that comes back is
//                          opened again and recorded from then on.
//   UWM_REC_SOUND_DEVICES_BACK  devices that had failed are recorded again:
//                          wParam as for FAILED; lParam =
//                          SoundDevicesParam(1, the recording's time from
//                          which they are recorded again).
//   UWM_REC_STOPPED        the work thread has ended; the file is not final yet
//   UWM_REC_FINISHED       wParam = global atom of the output path (the
//                          receiver reads and deletes it; 0 when it could not be made)
//   UWM_REC_ERROR          the recording ended with a failure: the engine's last error text
//                          says why; wParam = global atom of the path of the
//                          finished file that keeps what was recorded until
//                          then (the receiver reads and deletes it; 0 when no
//                          file was kept)
//   UWM_REC_CANCELED       a discarded recording was deleted and the engine cleaned up
// A recording begins with STARTED and ends with STOPPED followed by exactly
// one of FINISHED, ERROR and CANCELED; a start that fails posts nothing.

#include "platform/core/types.h"
#include "platform/messages/registered_message.h"

extern CRegisteredMessage UWM_ENGINE_STOP;
extern CRegisteredMessage UWM_ENGINE_PAUSE;
extern CRegisteredMessage UWM_ENGINE_RESUME;
extern CRegisteredMessage UWM_ENGINE_CANCEL;
extern CRegisteredMessage UWM_ENGINE_ZOOM_IN;
extern CRegisteredMessage UWM_ENGINE_ZOOM_OUT;
extern CRegisteredMessage UWM_ENGINE_AREA_STEP;

extern CRegisteredMessage UWM_REC_STARTED;
extern CRegisteredMessage UWM_REC_STOPPED;
extern CRegisteredMessage UWM_REC_PAUSED;
extern CRegisteredMessage UWM_REC_RESUMED;
extern CRegisteredMessage UWM_REC_FINISHED;
extern CRegisteredMessage UWM_REC_ERROR;
extern CRegisteredMessage UWM_REC_CANCELED;
extern CRegisteredMessage UWM_REC_ELAPSED;
extern CRegisteredMessage UWM_REC_LEVELS;
extern CRegisteredMessage UWM_REC_ZOOM_CHANGED;
extern CRegisteredMessage UWM_REC_SOUND_DEVICES_FAILED;
extern CRegisteredMessage UWM_REC_SOUND_DEVICES_BACK;

// The lParam of the sound-device reports: why in the low byte, the
// recording's time in milliseconds (pauses excluded) above it.
constexpr LPARAM SoundDevicesParam(int reason, ULONGLONG recordingMs) { return LPARAM(recordingMs << 8 | ULONGLONG(reason & 0xFF)); }
constexpr int SoundDevicesReason(LPARAM param) { return int(param & 0xFF); }
constexpr ULONGLONG SoundDevicesTimeMs(LPARAM param) { return ULONGLONG(param) >> 8; }

// Takes the ids of the engine's messages and gives them back at the end;
// created after the audio library's startup object (the order stated in
// platform/messages/message_layer_startup.h). The application creates it once; test
// programs that use the engine create one too. UI thread.
class CRecordingEngineStartup {
public:
    CRecordingEngineStartup();
    ~CRecordingEngineStartup();
    CRecordingEngineStartup(const CRecordingEngineStartup&) = delete;
    CRecordingEngineStartup& operator=(const CRecordingEngineStartup&) = delete;
};
