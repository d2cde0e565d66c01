// The program's entry: the toolkit, the process globals in their order, the
// application object's start-up, the message loop and the shut-down.

#include <cstdio>

#include <wx/app.h>
#include <wx/init.h>

#include "foundation/common/foundation_startup.h"
#include "foundation/common/program_log.h"
#include "foundation/desktop/desktop_startup.h"
#include "foundation/ui/kit_startup.h"
#include "platform/messages/wx_pump.h"
#include "platform/net/http_transfer.h"
#include "recording/audio/audio_library_startup.h"
#include "recording/engine/engine_messages.h"
#include "settings/model/settings_messages.h"
#include "shell/app/process_globals.h"
#include "shell/program/rec_app.h"
#include "shell/program/session_end_watch.h"

namespace {

// A toolkit assertion never opens its dialog in the program: that dialog is
// modal, stops the UI thread and does not end on SIGTERM. It goes to the
// program's log instead, and the toolkit carries on as it does after an
// assertion that was dismissed.
void LogToolkitAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                         const wxString& message)
{
    // An assertion while writing one (the log's own text conversion) is dropped.
    static thread_local bool writing = false;
    if (writing)
        return;
    writing = true;
    WriteProgramLog(wxString::Format(wxS("toolkit assertion \"%s\" failed in %s (%s:%d): %s"), condition, function,
                                     file, line, message));
    writing = false;
}

}  // namespace

int main(int argc, char** argv)
{
    wxSetAssertHandler(&LogToolkitAssertion);
    // Before any thread starts, so every thread inherits the mask.
    BlockSessionEndSignals();

    auto* app = new CRecApp;
    wxApp::SetInstance(app);
    // The toolkit sees no arguments: the program's own parser reads them.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(toolkitArgc, toolkitArgv)) {
        std::fprintf(stderr, "vantyra: cannot open the X display\n");
        return 1;
    }
    int exitCode = 0;
    {
        // The message layer and the shell's state first; then the libraries
        // in their order (platform/messages/message_layer_startup.h).
        CProcessGlobals globals;
        CFoundationStartup foundation;
        CDesktopStartup desktop;
        CAudioLibraryStartup audio;
        CUiKitStartup kit;
        CSettingsStartup settings;
        CRecordingEngineStartup engine;
        net::CNetworkStartup network;
        app->CallOnInit();
        InstallWxMessagePump();
        if (app->InitInstance(argc, argv))
            app->OnRun();
        exitCode = app->ExitInstance();
        RemoveWxMessagePump();
    }
    wxEntryCleanup();
    return exitCode;
}
