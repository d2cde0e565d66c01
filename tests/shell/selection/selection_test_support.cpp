#include "tests/shell/selection/selection_test_support.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/common/foundation_startup.h"
#include "foundation/desktop/desktop_startup.h"
#include "foundation/ui/kit_startup.h"
#include "settings/model/settings_messages.h"
#include "shell/app/process_globals.h"
#include "tests/foundation/ui/ui_test_support.h"

// After the test headers: Xlib defines plain words as macros.
#include <X11/Xlib.h>

CRegisteredMessage UWM_TEST_REC_CANCELED("5E1B7C0A-0D7E-4A57-9D44-2B7F2E0C9A11");

// What the selection, the countdown and the output-file choice stand on:
// the shell's messages and state (with the message layer), the foundation,
// the input hooks, the kit and the settings.
VANTYRA_UI_TEST_STARTUP(CProcessGlobals, CFoundationStartup, CDesktopStartup, CUiKitStartup, CSettingsStartup,
                        CSeltestStartup);

COwnerLog::COwnerLog(std::vector<UINT> messages)
{
    CreateHandle();
    for (UINT message : messages) {
        OnMessage(message, [this, message](WPARAM w, LPARAM l) -> LRESULT {
            entries.push_back(Entry{message, w, l});
            return 0;
        });
    }
}

int COwnerLog::Count(UINT message) const
{
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [message](const Entry& e) { return e.message == message; }));
}

void KeepPicture(const wxImage& image, const wxString& name)
{
    const char* folder = std::getenv("VANTYRA_TEST_PICTURES");
    if (folder && *folder && image.IsOk())
        image.SaveFile(wxString::FromUTF8(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

bool GiveFocusTo(wxWindow* topLevel)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XSetInputFocus(display, uitest::XWindowOf(topLevel), RevertToParent, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
