#pragma once
// IDoNotShowLists: where the program remembers the message boxes and
// notifications that the user switched off with "Don't show this message
// again". The keys are the messages' format strings, never the formatted
// texts, so one choice covers every text made from the same format. Message
// boxes and notifications keep separate lists.
//
// The workspace settings implement it; the application installs that
// implementation at start-up with SetDoNotShowLists, and the message box and
// notification read it through GetDoNotShowLists (nullptr until installed:
// everything is then shown). UI thread only.

#include <wx/string.h>

#include "platform/core/types.h"

class IDoNotShowLists {
public:
    virtual ~IDoNotShowLists() = default;

    // Message boxes ("do not ask again").
    virtual BOOL IsAskEnabled(const wxString& format) = 0;
    virtual void DisableAsk(const wxString& format) = 0;
    // Notifications ("do not show again").
    virtual BOOL IsNotifyEnabled(const wxString& format) = 0;
    virtual void DisableNotify(const wxString& format) = 0;
};

// The installed lists are not owned here; the installer removes them (nullptr)
// before destroying them.
void SetDoNotShowLists(IDoNotShowLists* lists);
IDoNotShowLists* GetDoNotShowLists();
