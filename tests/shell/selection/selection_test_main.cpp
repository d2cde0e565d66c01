// The main function of the selection windows' tests: a real wx application
// on the session's display with the libraries the selection, the countdown
// and the output-file choice stand on (message layer, shell messages and
// state, foundation, input hooks, settings), the UI kit's test host and
// lists, then the tests on this (the UI) thread.

#include <cstdio>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "foundation/common/foundation_startup.h"
#include "foundation/desktop/desktop_startup.h"
#include "platform/messages/wx_pump.h"
#include "settings/model/settings_messages.h"
#include "shell/app/process_globals.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/shell/selection/selection_test_support.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "the selection tests need an X display (run them inside tools/test-env)\n");
        return 1;
    }
    wxSetAssertHandler(&uitest::FailOnToolkitAssert);
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int result;
    {
        CProcessGlobals globals;
        CFoundationStartup foundation;
        CDesktopStartup desktop;
        CSeltestStartup testMessages;
        CSettingsStartup settings;
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        InstallWxMessagePump();
        SetUiHost(&uitest::TestHost());
        SetDoNotShowLists(&uitest::TestLists());
        result = RUN_ALL_TESTS();
        SetDoNotShowLists(nullptr);
        SetUiHost(nullptr);
        RemoveWxMessagePump();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
