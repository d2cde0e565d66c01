// The main function of the UI kit's test programs: a real wx application
// on the session's display, the message layer, the kit, the test host and
// lists, then the tests on this (the UI) thread.

#include <cstdio>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "foundation/ui/kit_startup.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/wx_pump.h"
#include "tests/foundation/ui/ui_test_support.h"

namespace {

// A failed toolkit check is a test failure (and never a blocking dialog).
void OnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "toolkit assertion at " << file << ":" << line << " in " << func << ": " << cond << " " << msg;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "the UI tests need an X display (run them inside tools/test-env)\n");
        return 1;
    }
    wxSetAssertHandler(&OnToolkitAssert);
    wxTheApp->CallOnInit();
    // The toolkit's own error reports go to the terminal, never into a box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int result;
    {
        CMessageLayerStartup messageLayer;
        CUiKitStartup kit;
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
