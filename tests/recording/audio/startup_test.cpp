// The audio library's start and stop. This program starts only the message
// layer itself; the tests start and stop the audio library.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "foundation/common/program_log.h"
#include "foundation/common/temp_folder.h"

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

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t CountProbeLines(const std::string& text)
{
    size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        count += line.find("ALSA lib") != std::string::npos || line.find("JACK") != std::string::npos;
    return count;
}

// ALSA and JACK report what they find while PortAudio probes them (in the
// test session: no sound card, no JACK server). That goes to the program's
// log, not to the terminal, and only once: a second device list after the
// first was let go starts nothing anew.
TEST(AudioLibraryStartup, TheSoundLibrariesProbeOnceAndOnlyIntoTheLog)
{
    REQUIRE_SOUND_SERVER();
    const std::string folder = GetPrivateTempFolder().ToStdString();
    const std::string logPath = folder + "/probe-" + std::to_string(getpid()) + ".log";
    const std::string errorPath = folder + "/stderr-" + std::to_string(getpid()) + ".txt";
    ASSERT_TRUE(OpenProgramLog(wxString::FromUTF8(logPath)));
    std::fflush(stderr);
    const int savedError = dup(2);
    const int errorFile = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errorFile, 0);
    dup2(errorFile, 2);
    size_t firstProbe = 0, afterSecond = 0;
    bool secondFound = false;
    {
        CAudioLibraryStartup audioLibrary;
        CAudioDeviceEnumerator* first = GetAudioDeviceEnumerator();
        if (first)
            first->Release();
        firstProbe = CountProbeLines(ReadText(logPath));
        CAudioDeviceEnumerator* second = GetAudioDeviceEnumerator();
        if (second) {
            secondFound = second->FindDeviceIndex("vantyra_sink_a.monitor", nullptr);
            second->Release();
        }
        afterSecond = CountProbeLines(ReadText(logPath));
    }
    std::fflush(stderr);
    dup2(savedError, 2);
    close(savedError);
    close(errorFile);
    CloseProgramLog();

    EXPECT_TRUE(secondFound) << "the second device list lacks the session's sink";
    EXPECT_GT(firstProbe, 0u) << "no probe message reached the log";
    EXPECT_EQ(afterSecond, firstProbe) << "the audio system was started again";
    const std::string terminal = ReadText(errorPath);
    EXPECT_EQ(CountProbeLines(terminal), 0u) << "probe messages on the terminal:\n" << terminal;
    unlink(logPath.c_str());
    unlink(errorPath.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    CMessageLayerStartup messageLayer;
    return RUN_ALL_TESTS();
}
