#include "platform/sound/sound_library_messages.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace sound {

namespace {

std::atomic<LibraryMessageHandler> g_handler{nullptr};

void Forward(const char* text)
{
    if (LibraryMessageHandler handler = g_handler.load())
        handler(text);
}

// ALSA's form: where in the library, and a printf text.
void FromAlsa(const char* file, int line, const char* function, int error, const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::string text = std::string("ALSA lib ") + (file ? file : "") + ":" + std::to_string(line) + ":(" +
                       (function ? function : "") + ") " + message;
    if (error)
        text += std::string(": ") + snd_strerror(error);
    Forward(text.c_str());
}

void FromJack(const char* message) { Forward((std::string("JACK: ") + (message ? message : "")).c_str()); }

}  // namespace

void RouteSoundLibraryMessages(LibraryMessageHandler handler)
{
    g_handler = handler;
    if (handler) {
        // PortAudio opens JACK without starting a server; what JACK says
        // about the server it did not find comes here.
        snd_lib_error_set_handler(FromAlsa);
        jack_set_error_function(FromJack);
        jack_set_info_function(FromJack);
    } else {
        snd_lib_error_set_handler(nullptr);
    }
}

}  // namespace sound
