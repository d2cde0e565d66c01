#include "recording/audio/audio_library_startup.h"

#include "recording/audio/audio_messages.h"
#include "recording/audio/audio_system_lifetime.h"

CAudioLibraryStartup::CAudioLibraryStartup()
{
    RegisterAudioMessages();
    OpenAudioSystem();
}

CAudioLibraryStartup::~CAudioLibraryStartup()
{
    CloseAudioSystem();
    UnregisterAudioMessages();
}
