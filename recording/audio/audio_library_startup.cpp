#include "recording/audio/audio_library_startup.h"

#include "foundation/common/program_log.h"
#include "platform/sound/sound_library_messages.h"
#include "recording/audio/audio_messages.h"
#include "recording/audio/audio_system_lifetime.h"

namespace {

// What ALSA and JACK say while PortAudio probes them belongs in the log,
// not on the user's terminal.
void LogSoundLibraryMessage(const char* text) { WriteProgramLog(wxString::FromUTF8(text)); }

}  // namespace

CAudioLibraryStartup::CAudioLibraryStartup()
{
    sound::RouteSoundLibraryMessages(&LogSoundLibraryMessage);
    RegisterAudioMessages();
    OpenAudioSystem();
}

CAudioLibraryStartup::~CAudioLibraryStartup()
{
    CloseAudioSystem();
    UnregisterAudioMessages();
    sound::RouteSoundLibraryMessages(nullptr);
}
