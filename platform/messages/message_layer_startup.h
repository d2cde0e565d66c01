#pragma once
// CMessageLayerStartup: starts the message layer (window handles, the message
// queue, the timer thread) with the calling thread as the UI thread, and
// registers the layer's own messages. The destructor unregisters them, joins
// the timer thread and retires the layer; every other thread that uses the
// layer must have ended by then. One at a time (a second one while the first
// lives throws std::logic_error); UI thread only.
//
// Start-up order. The application, and each test program for what it uses,
// creates the libraries' startup objects in this order and destroys them in
// the reverse order; each needs the ones before it:
//   1. CMessageLayerStartup (platform/messages): the message layer and
//      UWM_THREAD_ERROR.
//   2. CFoundationStartup (foundation/common): the classes that can be read
//      from an archive, and UWM_FOLDER_CHANGED.
//   3. CDesktopStartup (foundation/desktop): the input hooks' observer lists
//      and their messages; its stop removes every observer and stops the
//      raw-input sources.
//   4. CAudioLibraryStartup (recording/audio): the audio library.
// Nothing is started or registered by a static initialiser, and no thread is
// joined during static destruction.

class CMessageLayerStartup {
public:
    CMessageLayerStartup();
    ~CMessageLayerStartup();
    CMessageLayerStartup(const CMessageLayerStartup&) = delete;
    CMessageLayerStartup& operator=(const CMessageLayerStartup&) = delete;
};
