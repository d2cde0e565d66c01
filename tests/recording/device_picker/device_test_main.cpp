// The device picker's test programs: a real wx application on the session's
// display with the message layer and the UI kit, then the settings' and the
// audio library's start-up and the audio library's device list installed for
// the recording-devices setting, as the application does.

#include <cstdio>

#include <gtest/gtest.h>

#include "recording/audio/audio_library_startup.h"
#include "recording/audio/capture_device_list.h"
#include "settings/model/settings_messages.h"
#include "tests/foundation/ui/ui_test_support.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    uitest::CToolkitSession session(argc, argv, &uitest::FailOnToolkitAssert);
    if (!session.IsStarted()) {
        std::fprintf(stderr, "the device picker's tests need an X display (run them inside tools/test-env)\n");
        return 1;
    }
    CSettingsStartup settings;
    CAudioLibraryStartup audio;
    CAudioCaptureDeviceList devices;
    SetCaptureDeviceList(&devices);
    const int result = RUN_ALL_TESTS();
    SetCaptureDeviceList(nullptr);
    return result;
}
