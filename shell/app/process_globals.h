#pragma once
// The program's process-wide objects, built by one owner in a stated order
// when the application starts and taken down in reverse when it ends; no
// static initialiser runs code and nothing is left to static destruction.
//
// Order of construction (destruction is the reverse):
//   1. the message layer and its own messages (CMessageLayerStartup);
//   2. the foundation's objects: the list of open modal windows, the hooks'
//      observer lists and their messages (their startup object goes here);
//   3. the recording core's messages, the shared highlight images holder and
//      the audio notifications (their startup object goes here);
//   4. the settings' providers and messages (their startup object goes here);
//   5. the shell's messages (CShellStartup);
//   6. the shell's own state (CShellGlobals).
// The libraries of steps 2 to 4 add their startup objects as members in that
// place when they provide them.
//
// Threads: built and destroyed on the thread that becomes the UI thread,
// before any other thread starts and after the others have ended. One at a
// time.

#include "platform/core/types.h"
#include "platform/messages/message_layer_startup.h"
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
    CShellStartup m_shellMessages;
    CShellGlobals m_shell;
};

// The shell's state of the CProcessGlobals that exists now (there is exactly
// one while the application runs). UI thread only.
CShellGlobals& ShellGlobals();
