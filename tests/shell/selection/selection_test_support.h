#pragma once
// Support for the selection windows' tests: an owner window that records
// the messages the selection and the countdown post to it, a stand-in id for
// the recording core's cancel report (the core is not linked here), and
// pictures of the screen kept for looking at.

#include <utility>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

#include "platform/messages/msg_wnd.h"
#include "platform/messages/registered_message.h"

// Plays the recording core's "recording cancelled" report in these tests.
extern CRegisteredMessage UWM_TEST_REC_CANCELED;

class CSeltestStartup {
public:
    CSeltestStartup() { UWM_TEST_REC_CANCELED.Register(); }
    ~CSeltestStartup() { UWM_TEST_REC_CANCELED.Unregister(); }
};

// The main window's message side: keeps every message of the listed ids
// with its parameters, in arrival order.
class COwnerLog : public CMsgWnd {
public:
    struct Entry {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    explicit COwnerLog(std::vector<UINT> messages);
    ~COwnerLog() override { DestroyHandle(); }
    int Count(UINT message) const;
    std::vector<Entry> entries;
};

// Saves the picture as <name>.png into $VANTYRA_TEST_PICTURES when that is
// set (for looking at the windows); nothing otherwise.
void KeepPicture(const wxImage& image, const wxString& name);

class wxWindow;
// Gives the keyboard focus to the shown top-level window, as a click on it
// would; FALSE when the server refused.
bool GiveFocusTo(wxWindow* topLevel);
