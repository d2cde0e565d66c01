#pragma once
// The program's process-wide objects, built by one owner in a stated order
// when the application starts and taken down in reverse when it ends; no
// static initialiser runs code and nothing is left to static destruction.
//
// Order of construction (destruction is the reverse):
//   1. the message layer and its own messages (CMessageLayerStartup);
//   2. the foundation's archive classes and folder-watch message
//      (CFoundationStartup);
//   3. the desktop's input hooks and their messages (CDesktopStartup);
//   4. the audio library (CAudioLibraryStartup);
//   5. the UI kit's messages (CUiKitStartup);
//   6. the settings' messages (CSettingsStartup);
//   7. the shell's messages (CShellStartup);
//   8. the shell's own state (CShellGlobals).
// The recording engine's messages are taken by the application object itself,
// which owns the engine's startup beside the engine's users.
//
// Threads: built and destroyed on the thread that becomes the UI thread,
// before any other thread starts and after the others have ended. One at a
// time.

#include "foundation/common/foundation_startup.h"
#include "foundation/desktop/desktop_startup.h"
#include "foundation/ui/kit_startup.h"
#include "platform/core/types.h"
#include "platform/messages/message_layer_startup.h"
#include "recording/audio/audio_library_startup.h"
#include "settings/model/settings_messages.h"
#include "shell/app/shell_messages.h"

// The shell's process-wide state. Every member belongs to the UI thread.
class CShellGlobals {
public:
    // The rectangle, in screen coordinates, that the capture-area selection
    // writes; UWM_AREA_SELECTED and UWM_AREA_CANCELED carry its address.
    RECT selectedArea;
    // The colour scheme and accent colour indexes last applied to the
    // windows; -1 until the first application, so that it always happens.
    int lastColorScheme = -1;
    int lastAccentColor = -1;
};

class CProcessGlobals {
public:
    CProcessGlobals();
    ~CProcessGlobals();
    CProcessGlobals(const CProcessGlobals&) = delete;
    CProcessGlobals& operator=(const CProcessGlobals&) = delete;

    CShellGlobals& Shell() { return m_shell; }

private:
    CMessageLayerStartup m_messageLayer;
    CFoundationStartup m_foundation;
    CDesktopStartup m_desktop;
    CAudioLibraryStartup m_audio;
    CUiKitStartup m_uiKit;
    CSettingsStartup m_settings;
    CShellStartup m_shellMessages;
    CShellGlobals m_shell;
};

// The shell's state of the CProcessGlobals that exists now (there is exactly
// one while the application runs). UI thread only.
CShellGlobals& ShellGlobals();
