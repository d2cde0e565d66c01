// The program module's entry (program_start.h): the session's end signals,
// the toolkit, the libraries' startup objects in their order, the
// application object's start-up, the message loop and the shut-down.

#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "foundation/common/foundation_startup.h"
#include "foundation/common/program_log.h"
#include "foundation/desktop/desktop_startup.h"
#include "foundation/ui/kit_startup.h"
#include "platform/gtk/window_bridge.h"
#include "platform/messages/wx_pump.h"
#include "platform/net/http_transfer.h"
#include "recording/audio/audio_library_startup.h"
#include "recording/engine/engine_messages.h"
#include "settings/model/settings_messages.h"
#include "shell/app/process_globals.h"
#include "shell/app/standard_error.h"
#include "shell/program/program_start.h"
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

extern "C" __attribute__((visibility("default"))) int VantyraRunProgram(const CProgramStart& start)
{
    wxSetAssertHandler(&LogToolkitAssertion);
    // The session's end signals are taken from the start on: until the main
    // window exists they end the process (the key's files go first).
    IRunningInstance* instance = start.instance;
    CSessionEndWatch sessionEnd;
    sessionEnd.Start([instance] { instance->RemoveFilesNow(); });

    // Launchers match the program's windows to its desktop entry by the
    // WM_CLASS the toolkit gives them: the desktop id, as StartupWMClass says.
    // The toolkit takes the program's name from the first argument it sees
    // and the class from the application's display name, window by window.
    const std::string desktopId(start.identity.appUserModelId.utf8_str());
    auto* app = new CRecApp;
    wxApp::SetInstance(app);
    // The toolkit sees no arguments: the program's own parser reads them.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {const_cast<char*>(desktopId.c_str()), nullptr};
    if (!wxEntryStart(toolkitArgc, toolkitArgv)) {
        PrintToStandardError("vantyra: cannot open the X display");
        return 1;
    }
    app->SetAppDisplayName(start.identity.appUserModelId);
    gtkwin::SetProgramIdentity(desktopId.c_str(), start.identity.productName.utf8_str());
    int exitCode = 0;
    {
        // The message layer and the shell's own objects, then the libraries,
        // in the order of platform/messages/message_layer_startup.h.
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
        if (app->InitInstance(start, sessionEnd))
            app->OnRun();
        // The program ends from here on: a signal changes nothing any more.
        sessionEnd.Stop();
        exitCode = app->ExitInstance();
        RemoveWxMessagePump();
    }
    wxEntryCleanup();
    return exitCode;
}
