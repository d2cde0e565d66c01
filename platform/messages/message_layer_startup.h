#pragma once
// CMessageLayerStartup: starts the message layer (window handles, the message
// queue, the timer thread) with the calling thread as the UI thread, and
// registers the layer's own messages. The destructor unregisters them, joins
// the timer thread and retires the layer; every other thread that uses the
// layer must have ended by then. One at a time (a second one while the first
// lives throws std::logic_error); UI thread only.
//
// Start-up order. The program (shell/program/program_main.cpp), and each
// test program for what it uses, creates the startup objects in this order
// and destroys them in the reverse order; each needs at most the ones
// before it:
//   1. CMessageLayerStartup (platform/messages): the message layer and
//      UWM_THREAD_ERROR. The program has it built as the first part of
//      CProcessGlobals (shell/app/process_globals.h), which registers the
//      shell's messages and builds the shell's state right after it.
//   2. CFoundationStartup (foundation/common): the classes that can be read
//      from an archive, and UWM_FOLDER_CHANGED.
//   3. CDesktopStartup (foundation/desktop): the input hooks' observer lists
//      and their messages; its stop removes every observer and stops the
//      raw-input sources.
//   4. CAudioLibraryStartup (recording/audio): the audio library.
//   5. CUiKitStartup (foundation/ui): the UI kit's messages and the
//      toolkit's scale in the system metrics.
//   6. CSettingsStartup (settings/model): the settings' messages.
//   7. CRecordingEngineStartup (recording/engine): the engine's requests and
//      reports.
//   8. net::CNetworkStartup (platform/net): the network library.
// Before the first of them the program's start has settled that this is the
// only instance (shell/program/program_start.h), and the toolkit has
// started. Nothing is started or registered by a static initialiser, and no
// thread is joined during static destruction.

class CMessageLayerStartup {
public:
    CMessageLayerStartup();
    ~CMessageLayerStartup();
    CMessageLayerStartup(const CMessageLayerStartup&) = delete;
    CMessageLayerStartup& operator=(const CMessageLayerStartup&) = delete;
};
