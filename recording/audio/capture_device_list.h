#pragma once
// CAudioCaptureDeviceList: the recording-devices setting's view of the audio
// library. It lists the present capture devices (microphones and the
// monitors of the outputs, which record what an output plays) in the
// library's sorted order, and the defaults: the default output's monitor,
// then the default input. Each call takes the shared device enumerator for
// its duration.
//
// Threads: the UI thread, as the enumerator.

#include "settings/model/sound_devices_prop.h"

class CAudioCaptureDeviceList : public ICaptureDeviceList {
public:
    BOOL GetDevices(std::vector<CaptureDevice>* devices) override;
    BOOL GetDefaultDevices(std::vector<CaptureDevice>* devices) override;
};
