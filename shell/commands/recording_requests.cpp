/*
 * Gives each discard request its confirmation question. The take methods reset a request to kNone
 * as they return it, so each request is acted on once.
 */
#include "shell/commands/recording_requests.h"

wxString DiscardQuestion(DiscardRequest request)
{
    switch (request) {
    case DiscardRequest::kExit: return wxS("Are you sure you want to delete this recording and quit?");
    case DiscardRequest::kCancel: return wxS("Are you sure you want to delete this recording?");
    case DiscardRequest::kRestart: return wxS("Are you sure you want to delete this recording and restart?");
    case DiscardRequest::kNone: break;
    }
    // kNone, and any value outside the enum's cases, falls through to an empty question.
    return wxString();
}

DiscardRequest CDiscardRequests::TakePending()
{
    // A second TakePending right after returns kNone.
    const DiscardRequest request = m_pending;
    m_pending = DiscardRequest::kNone;
    return request;
}

DiscardRequest CDiscardRequests::TakeConfirmed()
{
    const DiscardRequest request = m_confirmed;
    m_confirmed = DiscardRequest::kNone;
    return request;
}
