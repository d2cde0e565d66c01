// The audio library's start and stop. This program starts only the message
// layer itself; the tests start and stop the audio library.

#include <gtest/gtest.h>

#include "platform/messages/message_layer_startup.h"
#include "platform/messages/messages.h"
#include "recording/audio/audio_device.h"
#include "recording/audio/audio_library_startup.h"
#include "recording/audio/audio_messages.h"
#include "tests/recording/audio/audio_test_util.h"

namespace {

const CRegisteredMessage* const kMessages[] = {
    &UWM_AUDIO_DEFAULT_DEVICE_CHANGED, &UWM_AUDIO_DEVICE_ADDED,     &UWM_AUDIO_DEVICE_REMOVED,
    &UWM_AUDIO_DEVICE_STATE_CHANGED,   &UWM_AUDIO_DEVICE_PROPERTY_CHANGED, &UWM_AUDIO_PLAYBACK_STARTED,
    &UWM_AUDIO_PLAYBACK_FINISHED,
};

// Nothing of the library is there before its start or after its stop; an
// enumerator that somebody still holds at the stop has its audio system
// ended, and a second start brings everything back.
TEST(AudioLibraryStartup, MessagesAndTheAudioSystemLiveBetweenStartAndStop)
{
    REQUIRE_SOUND_SERVER();
    for (const CRegisteredMessage* m : kMessages)
        EXPECT_FALSE(m->IsRegistered()) << m->Guid();
    EXPECT_EQ(GetAudioDeviceEnumerator(), nullptr) << "the audio system came up before the library was started";

    CAudioDeviceEnumerator* held = nullptr;
    {
        CAudioLibraryStartup audioLibrary;
        for (const CRegisteredMessage* m : kMessages) {
            ASSERT_TRUE(m->IsRegistered()) << m->Guid();
            EXPECT_EQ(m->Id(), RegisterWindowMessage(m->Guid())) << m->Guid();
        }
        held = GetAudioDeviceEnumerator();
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(held->IsStarted());
        EXPECT_GT(held->GetDeviceCount(), 0);
    }
    for (const CRegisteredMessage* m : kMessages)
        EXPECT_FALSE(m->IsRegistered()) << m->Guid();
    EXPECT_EQ(GetAudioDeviceEnumerator(), nullptr);
    EXPECT_FALSE(held->IsStarted()) << "the audio system of a held enumerator outlived the library";
    EXPECT_EQ(held->GetDeviceCount(), 0);
    held->Release();

    CAudioLibraryStartup again;
    EXPECT_TRUE(UWM_AUDIO_PLAYBACK_FINISHED.IsRegistered());
    CAudioDeviceEnumerator* fresh = GetAudioDeviceEnumerator();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->FindDeviceIndex("vantyra_sink_a.monitor", nullptr));
    fresh->Release();
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    CMessageLayerStartup messageLayer;
    return RUN_ALL_TESTS();
}
