// Device-change notifications posted to a window from the sound server's
// subscription.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "platform/messages/thread_error.h"
#include "platform/sound/sound_events.h"
#include "recording/audio/audio_messages.h"
#include "recording/audio/notification_client.h"
#include "tests/recording/audio/audio_test_util.h"


namespace {

class CountingWindow : public CMessageTarget {
public:
    // Every message must arrive with a zero wParam. Only the device-state message may carry an
    // lParam; every other message must have it zero.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        ++counts[message];
        EXPECT_EQ(wParam, 0u);
        if (message != UWM_AUDIO_DEVICE_STATE_CHANGED) {
            EXPECT_EQ(lParam, 0);
        }
        return 0;
    }
    // Count of each message id received so far. The tests wait on these counts, or clear them to
    // check that nothing more arrives.
    std::map<UINT, int> counts;
};

TEST(AudioNotifications, MessagesAreRegisteredFromTheirGuidTexts)
{
    // Pairs each message id with the GUID text it must be registered from, so a changed text or id
    // shows up here.
    struct Message {
        UINT id;
        const char* guid;
    } messages[] = {
        {UWM_AUDIO_DEFAULT_DEVICE_CHANGED, "D8040314-2019-4E2C-A3D1-2FB05BD62824"},
        {UWM_AUDIO_DEVICE_ADDED, "C49FCBCD-6915-45D4-8184-32C217C0E882"},
        {UWM_AUDIO_DEVICE_REMOVED, "5C0D11FD-A1BE-4365-A488-1EE721F3EF54"},
        {UWM_AUDIO_DEVICE_STATE_CHANGED, "5C455A9A-49E7-48D9-8A1A-E2D8D6555D97"},
        {UWM_AUDIO_DEVICE_PROPERTY_CHANGED, "9D02B26C-47CF-440D-B101-FC45AA485840"},
        {UWM_AUDIO_PLAYBACK_STARTED, "B2B29548-73A7-4079-9FD1-3187964A10F5"},
        {UWM_AUDIO_PLAYBACK_FINISHED, "C6335C00-CC18-4442-9E2D-99CCA734959B"},
    };
    for (size_t i = 0; i < std::size(messages); ++i) {
        const Message& m = messages[i];
        EXPECT_EQ(m.id, RegisterWindowMessage(m.guid)) << m.guid;
        // Registering the lower-case text must give the same id as the upper-case one, so the case
        // in which a caller writes the GUID does not matter.
        EXPECT_EQ(m.id, RegisterWindowMessage(wxString(m.guid).Lower())) << m.guid << " in small letters";
        EXPECT_GE(m.id, kFirstRegisteredMessage) << m.guid;
        // Starts after i, so each pair is compared once. With seven entries that is 21
        // comparisons.
        for (size_t j = i + 1; j < std::size(messages); ++j)
            EXPECT_NE(m.id, messages[j].id) << m.guid << " and " << messages[j].guid;
    }
}

TEST(AudioNotifications, SinkLoadUnloadAndDefaultSourceChangeArePosted)
{
    REQUIRE_SOUND_SERVER();
    CountingWindow window;
    HWND hwnd = CreateWindowHandle(&window);
    // Deleted by hand further down, so the second half of the test can check that a deleted client
    // posts nothing.
    auto* client = new CWndWASAPINotificationClient(hwnd);
    ASSERT_TRUE(client->IsRegistered());

    {
        audiotest::ScopedNullSink sink("vantyra_test_notify", 44100, "Notify");
        ASSERT_TRUE(sink.Loaded());
        // Loading the null sink must post a device-added message, but no removal and no
        // default-device change.
        EXPECT_TRUE(msgloop::RunUntil([&] { return window.counts[UWM_AUDIO_DEVICE_ADDED] > 0; }, 5000));
        EXPECT_EQ(window.counts[UWM_AUDIO_DEVICE_REMOVED], 0);
        EXPECT_EQ(window.counts[UWM_AUDIO_DEFAULT_DEVICE_CHANGED], 0);

        // pactl prints the name with a trailing newline. It is stripped so that the name can be
        // passed back unchanged to restore the default.
        std::string previous = audiotest::Run("pactl get-default-source");
        while (!previous.empty() && previous.back() == '\n')
            previous.pop_back();
        ASSERT_FALSE(previous.empty());
        // Pointing the default source at the sink's monitor must give one default change, and
        // restoring it must give a second one, hence the count "> 1" below.
        audiotest::Run("pactl set-default-source vantyra_test_notify.monitor");
        EXPECT_TRUE(msgloop::RunUntil([&] { return window.counts[UWM_AUDIO_DEFAULT_DEVICE_CHANGED] > 0; }, 5000));
        audiotest::Run("pactl set-default-source " + previous);
        EXPECT_TRUE(msgloop::RunUntil([&] { return window.counts[UWM_AUDIO_DEFAULT_DEVICE_CHANGED] > 1; }, 5000));
    }
    // The sink unloads at the end of the block above, which must post a removal.
    EXPECT_TRUE(msgloop::RunUntil([&] { return window.counts[UWM_AUDIO_DEVICE_REMOVED] > 0; }, 5000));

    // After the client is gone nothing more is posted. A second client, on
    // another window, tells when the server has announced the next changes.
    delete client;
    // Delivers whatever was posted before the client went, so the clear() that follows starts the
    // count from zero.
    msgloop::DispatchPending();
    window.counts.clear();
    CountingWindow witness;
    HWND witnessWindow = CreateWindowHandle(&witness);
    auto* witnessClient = new CWndWASAPINotificationClient(witnessWindow);
    ASSERT_TRUE(witnessClient->IsRegistered());
    {
        // Loaded and unloaded at once, so the server announces both an addition and a removal.
        audiotest::ScopedNullSink sink("vantyra_test_notify_2", 44100, "Notify_2");
    }
    // Once the witness has seen the removal, the server has sent its announcements. Anything the
    // deleted client still posted would then be pending, and DispatchPending delivers it before
    // the check.
    EXPECT_TRUE(msgloop::RunUntil([&] { return witness.counts[UWM_AUDIO_DEVICE_REMOVED] > 0; }, 5000));
    msgloop::DispatchPending();
    EXPECT_TRUE(window.counts.empty());
    delete witnessClient;
    DestroyWindowHandle(witnessWindow);
    DestroyWindowHandle(hwnd);
}

TEST(AudioNotifications, AClientForAWindowThatIsGoneReportsNothing)
{
    CountingWindow window;
    HWND hwnd = CreateWindowHandle(&window);
    DestroyWindowHandle(hwnd);
    // The window is destroyed before the client is built, so the client must refuse to register.
    CWndWASAPINotificationClient client(hwnd);
    EXPECT_FALSE(client.IsRegistered());
    // The notification is called directly, with no server involved, and must still return S_OK.
    EXPECT_EQ(client.OnDeviceAdded(), S_OK);  // posts (or not) before it returns
    msgloop::DispatchPending();
    EXPECT_TRUE(window.counts.empty());
}

// The watcher names the sources and sinks that come and go, so that a
// recorder can tell that its own device is gone.
TEST(AudioNotifications, WatcherNamesTheDevicesThatComeAndGo)
{
    REQUIRE_SOUND_SERVER();
    struct Seen {
        sound::SoundEvent event;
        bool isSource;
        std::string name;
    };
    // Guards seen, which the watcher's handler fills on the watcher's thread while the test thread
    // reads it through has().
    std::mutex mutex;
    std::vector<Seen> seen;
    auto has = [&](sound::SoundEvent event, bool isSource, const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Seen& s : seen)
            if (s.event == event && s.isSource == isSource && s.name == name)
                return true;
        return false;
    };
    CThreadErrorReport errors;
    sound::CSoundEventWatcher watcher;
    ASSERT_TRUE(watcher.Start(
        [&](sound::SoundEvent event, const sound::SoundEventDevice& device) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back({event, device.isSource, device.name});
        },
        errors));
    using sound::SoundEvent;
    auto waitFor = [&](SoundEvent event, bool isSource, const std::string& name) {
        return audiotest::WaitFor([&] { return has(event, isSource, name); }, 5000);
    };
    {
        audiotest::ScopedNullSink sink("vantyra_test_named", 44100, "Named");
        ASSERT_TRUE(sink.Loaded());
        EXPECT_TRUE(waitFor(SoundEvent::DeviceAdded, false, "vantyra_test_named"));
        // The null sink's monitor is reported separately, as a source named after the sink with
        // ".monitor" appended.
        EXPECT_TRUE(waitFor(SoundEvent::DeviceAdded, true, "vantyra_test_named.monitor"));
    }
    EXPECT_TRUE(waitFor(SoundEvent::DeviceRemoved, false, "vantyra_test_named"));
    EXPECT_TRUE(waitFor(SoundEvent::DeviceRemoved, true, "vantyra_test_named.monitor"));
    // A device that was there before the watcher started is named too.
    audiotest::ScopedNullSink late("vantyra_test_named_2", 44100, "Named_2");
    ASSERT_TRUE(late.Loaded());
    sound::CSoundEventWatcher second;
    // This second watcher starts after the late sink already exists. It records only removals,
    // prefixed "second:", so they cannot be mistaken for the first watcher's entries.
    ASSERT_TRUE(second.Start(
        [&](sound::SoundEvent event, const sound::SoundEventDevice& device) {
            if (event == SoundEvent::DeviceRemoved) {
                std::lock_guard<std::mutex> lock(mutex);
                seen.push_back({SoundEvent::DeviceRemoved, device.isSource, "second:" + device.name});
            }
        },
        errors));
    late.Unload();
    // A removal reaching the second watcher shows that it knew the device even though the device
    // was there before it started.
    EXPECT_TRUE(waitFor(SoundEvent::DeviceRemoved, true, "second:vantyra_test_named_2.monitor"));
    second.Stop();
    watcher.Stop();
    // Both watchers share one report, so this covers failures on either thread.
    EXPECT_FALSE(errors.HasError()) << errors.GetText();
}

// What the handler throws on the watcher's thread reaches the owner window
// once, as UWM_THREAD_ERROR with a code and a text; the watcher goes on.
TEST(AudioNotifications, AFailureOnTheWatcherThreadIsReportedOnceAndTheWatcherGoesOn)
{
    REQUIRE_SOUND_SERVER();
    audiotest::ThreadErrorWindow owner;
    // The report is given the owner's window, so a failure on the watcher's thread is posted there
    // as well as kept in the report.
    CThreadErrorReport errors(owner.hwnd);
    std::atomic<int> failed{0};
    std::atomic<bool> markerSeen{false};
    sound::CSoundEventWatcher watcher;
    ASSERT_TRUE(watcher.Start(
        [&](sound::SoundEvent, const sound::SoundEventDevice& device) {
            // rfind with position 0 acts as a starts-with test. Events for the marker sink set the
            // flag and do not throw.
            if (device.name.rfind("vantyra_test_marker", 0) == 0) {
                markerSeen = true;
                return;
            }
            // Every other event counts as a failure and throws, so each device change of the
            // throwing sink fails.
            ++failed;
            throw std::runtime_error("the handler failed");
        },
        errors));
    {
        audiotest::ScopedNullSink sink("vantyra_test_throwing", 44100, "Throwing");
        ASSERT_TRUE(sink.Loaded());
        EXPECT_TRUE(msgloop::RunUntil([&] { return !owner.errors.empty(); }, 5000));
    }
    // The events of one thread come in order: once the marker's arrives,
    // every failure before it has been dealt with.
    audiotest::ScopedNullSink marker("vantyra_test_marker", 44100, "Marker");
    ASSERT_TRUE(marker.Loaded());
    EXPECT_TRUE(audiotest::WaitFor([&] { return markerSeen.load(); }, 5000)) << "the watcher stopped after the failure";
    watcher.Stop();
    msgloop::DispatchPending();

    // Four events: the sink added, its monitor added, the sink removed and its monitor removed.
    EXPECT_GE(failed.load(), 4) << "the sink's and its monitor's addition and removal";
    // Several failures must still reach the owner only once.
    ASSERT_EQ(owner.errors.size(), 1u) << "the owner is told once";
    EXPECT_EQ(owner.errors[0].code, E_THREAD_EXCEPTION);
    EXPECT_EQ(owner.errors[0].text, "Sound device watcher: the handler failed");
    // The report keeps the same code and text it posted to the owner.
    EXPECT_EQ(errors.GetCode(), E_THREAD_EXCEPTION);
    EXPECT_EQ(errors.GetText(), owner.errors[0].text);
}

// A sound server that accepts the connection but does not answer must not
// hold the caller for libpulse's own half-minute time-out: the start gives up
// at its deadline, long before the server is let go again.
TEST(AudioNotifications, WatcherGivesUpOnAServerThatDoesNotAnswer)
{
    REQUIRE_SOUND_SERVER();
    // The process id is needed to hold the server still. It is found through the unix socket that
    // PULSE_SERVER names.
    pid_t server = audiotest::SoundServerPid();
    ASSERT_GT(server, 0) << "the sound server's process is not known (PULSE_SERVER must name its unix socket)";
    CThreadErrorReport errors;
    bool started;
    {
        audiotest::ScopedServerHold hold(server, 10);
        ASSERT_TRUE(hold.Held());
        sound::CSoundEventWatcher watcher;
        // The third argument is the start's deadline. started is read only after the block ends
        // and the hold is released, so a start that waited for the server would come back true.
        started = watcher.Start([](sound::SoundEvent, const sound::SoundEventDevice&) {}, errors, 300);
    }
    EXPECT_FALSE(started) << "the start waited until the server answered again";
    // Once the server answers again, so does a new watcher.
    sound::CSoundEventWatcher watcher;
    // Without a deadline argument, a new watcher must start once the server answers again.
    EXPECT_TRUE(watcher.Start([](sound::SoundEvent, const sound::SoundEventDevice&) {}, errors));
}

}  // namespace
