// Device-change notifications posted to a window from the sound server's
// subscription.

#include <gtest/gtest.h>

#include <map>

#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "recording/audio/audio_messages.h"
#include "recording/audio/notification_client.h"
#include "tests/recording/audio/audio_test_util.h"

namespace {

class CountingWindow : public CMessageTarget {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        ++counts[message];
        EXPECT_EQ(wParam, 0u);
        if (message != UWM_AUDIO_DEVICE_STATE_CHANGED) {
            EXPECT_EQ(lParam, 0);
        }
        return 0;
    }
    std::map<UINT, int> counts;
};

TEST(AudioNotifications, MessagesAreRegisteredFromTheirGuidTexts)
{
    EXPECT_EQ(UWM_AUDIO_PLAYBACK_FINISHED, RegisterWindowMessage("c6335c00-cc18-4442-9e2d-99cca734959b"));
    EXPECT_EQ(UWM_AUDIO_DEVICE_ADDED, RegisterWindowMessage("C49FCBCD-6915-45D4-8184-32C217C0E882"));
    UINT ids[] = {UWM_AUDIO_DEFAULT_DEVICE_CHANGED, UWM_AUDIO_DEVICE_ADDED,   UWM_AUDIO_DEVICE_REMOVED,
                  UWM_AUDIO_DEVICE_STATE_CHANGED,   UWM_AUDIO_DEVICE_PROPERTY_CHANGED, UWM_AUDIO_PLAYBACK_STARTED,
                  UWM_AUDIO_PLAYBACK_FINISHED};
    for (size_t i = 0; i < std::size(ids); ++i) {
        EXPECT_GE(ids[i], kFirstRegisteredMessage);
        for (size_t j = i + 1; j < std::size(ids); ++j)
            EXPECT_NE(ids[i], ids[j]);
    }
}

TEST(AudioNotifications, SinkLoadUnloadAndDefaultSourceChangeArePosted)
{
    REQUIRE_SOUND_SERVER();
    msgloop::BindCurrentThreadAsUiThread();
    CountingWindow window;
    HWND hwnd = CreateWindowHandle(&window);
    auto* client = new CWndWASAPINotificationClient(hwnd);
    ASSERT_TRUE(client->IsRegistered());

    {
        audiotest::ScopedNullSink sink("vantyra_test_notify", 44100, "Notify");
        ASSERT_TRUE(sink.Loaded());
        EXPECT_TRUE(msgloop::RunUntil([&] { return window.counts[UWM_AUDIO_DEVICE_ADDED] > 0; }, 5000));
        EXPECT_EQ(window.counts[UWM_AUDIO_DEVICE_REMOVED], 0);
        EXPECT_EQ(window.counts[UWM_AUDIO_DEFAULT_DEVICE_CHANGED], 0);

        std::string previous = audiotest::Run("pactl get-default-source");
        while (!previous.empty() && previous.back() == '\n')
            previous.pop_back();
        ASSERT_FALSE(previous.empty());
        audiotest::Run("pactl set-default-source vantyra_test_notify.monitor");
        EXPECT_TRUE(msgloop::RunUntil([&] { return window.counts[UWM_AUDIO_DEFAULT_DEVICE_CHANGED] > 0; }, 5000));
        audiotest::Run("pactl set-default-source " + previous);
        EXPECT_TRUE(msgloop::RunUntil([&] { return window.counts[UWM_AUDIO_DEFAULT_DEVICE_CHANGED] > 1; }, 5000));
    }
    EXPECT_TRUE(msgloop::RunUntil([&] { return window.counts[UWM_AUDIO_DEVICE_REMOVED] > 0; }, 5000));

    // After the client is gone nothing more is posted.
    delete client;
    msgloop::DispatchPending();
    window.counts.clear();
    {
        audiotest::ScopedNullSink sink("vantyra_test_notify_2", 44100, "Notify_2");
    }
    msgloop::RunUntil([] { return false; }, 500);
    EXPECT_TRUE(window.counts.empty());
    DestroyWindowHandle(hwnd);
}

TEST(AudioNotifications, AClientForAWindowThatIsGoneReportsNothing)
{
    msgloop::BindCurrentThreadAsUiThread();
    CountingWindow window;
    HWND hwnd = CreateWindowHandle(&window);
    DestroyWindowHandle(hwnd);
    CWndWASAPINotificationClient client(hwnd);
    EXPECT_FALSE(client.IsRegistered());
    EXPECT_EQ(client.OnDeviceAdded(), S_OK);
    msgloop::RunUntil([] { return false; }, 100);
    EXPECT_TRUE(window.counts.empty());
}

}  // namespace
