#pragma once
// The program's process-wide objects of its own: the message layer and its
// messages (CMessageLayerStartup), then the shell's messages (CShellStartup)
// and the shell's state (CShellGlobals), built in that order and taken down
// in reverse. The program builds this first; the libraries' startup objects
// follow it in the one order stated in
// platform/messages/message_layer_startup.h. No static initialiser runs code
// and nothing is left to static destruction.
//
// Threads: built and destroyed on the thread that becomes the UI thread,
// before any thread that posts messages starts and after those have ended.
// One at a time.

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
