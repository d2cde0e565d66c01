#pragma once
// What the user asked for while a recording runs and that needs the
// recording discarded first: exit, cancel or restart. The request waits for
// the engine's pause, then the user is asked; a confirmed request waits for
// the engine's report that the recording was deleted.
//
// UI thread only (a member of the main window).

#include <wx/string.h>

#include "platform/core/types.h"

enum class DiscardRequest { kNone = 0, kExit = 1, kCancel = 2, kRestart = 3 };

// The question for the request; empty for kNone.
wxString DiscardQuestion(DiscardRequest request);

class CDiscardRequests {
public:
    void SetPending(DiscardRequest request) { m_pending = request; }
    BOOL IsPending() const { return m_pending != DiscardRequest::kNone; }
    // The pending request, which is forgotten.
    DiscardRequest TakePending();

    void Confirm(DiscardRequest request) { m_confirmed = request; }
    // The confirmed request, which is forgotten.
    DiscardRequest TakeConfirmed();
    DiscardRequest PeekConfirmed() const { return m_confirmed; }

private:
    DiscardRequest m_pending = DiscardRequest::kNone;
    DiscardRequest m_confirmed = DiscardRequest::kNone;
};
