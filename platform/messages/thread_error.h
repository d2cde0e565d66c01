#pragma once
// How a worker thread's failure reaches the thread's owner.
//
// Every thread the program starts (and every callback a library calls on a
// thread of its own) catches at its top. What it caught is kept as a code and
// a text in the thread's CThreadErrorReport, and the owner's window is told
// once with UWM_THREAD_ERROR; nothing ends the process and nothing vanishes.
//
//   UWM_THREAD_ERROR: wParam = the error code (an HRESULT or a library's own
//   code, never 0), lParam = a global atom holding the text (the receiver
//   deletes it; 0 when the text could not be added).
//
// Threads: Report and the getters are thread-safe; SetOwner and Reset belong
// to the owner's thread (the one that constructed the report; debug builds
// check it) while no worker runs.

#include <exception>
#include <mutex>

#include <wx/string.h>

#include "platform/core/thread_check.h"
#include "platform/core/types.h"
#include "platform/messages/registered_message.h"

extern CRegisteredMessage UWM_THREAD_ERROR;

// The code reported for an exception that carries none of its own.
constexpr HRESULT E_THREAD_EXCEPTION = static_cast<HRESULT>(0x8004D001u);

class CThreadErrorReport {
public:
    explicit CThreadErrorReport(HWND owner = nullptr) : m_owner(owner) {}
    CThreadErrorReport(const CThreadErrorReport&) = delete;
    CThreadErrorReport& operator=(const CThreadErrorReport&) = delete;

    void SetOwner(HWND owner);
    HWND GetOwner() const;

    // Keeps the first error (later ones are dropped) and posts
    // UWM_THREAD_ERROR to the owner for it. A code of 0 is stored as
    // E_THREAD_EXCEPTION. Returns TRUE when this call was the first error.
    BOOL Report(HRESULT code, const wxString& text);
    // Reports the exception currently being handled (call inside a catch):
    // its what() text, prefixed by the thread's name.
    BOOL ReportCurrentException(const char* threadName);

    BOOL HasError() const;
    HRESULT GetCode() const;
    wxString GetText() const;
    // Forgets the error, so the next run of the thread can report again.
    void Reset();

private:
    COwnerThreadCheck m_ownerThread;
    mutable std::mutex m_lock;
    HWND m_owner;
    HRESULT m_code = S_OK;
    wxString m_text;
};

// Runs body() and reports whatever it throws; TRUE when it returned normally.
// For thread entry points and library callbacks.
template <class Body>
BOOL RunReportingErrors(CThreadErrorReport& report, const char* threadName, Body&& body)
{
    try {
        body();
        return TRUE;
    } catch (...) {
        report.ReportCurrentException(threadName);
        return FALSE;
    }
}
