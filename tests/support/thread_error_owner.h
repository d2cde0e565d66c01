#pragma once
// A window on the UI thread that keeps every thread error it is told of
// (UWM_THREAD_ERROR: the code, and the text taken from its atom).

#include <vector>

#include <wx/string.h>

#include "platform/core/atoms.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "platform/messages/thread_error.h"

namespace testthread {

class CErrorOwner : public CMessageTarget {
public:
    struct Error {
        HRESULT code;
        wxString text;
    };

    CErrorOwner() : hwnd(CreateWindowHandle(this)) {}
    ~CErrorOwner() override { DestroyWindowHandle(hwnd); }
    CErrorOwner(const CErrorOwner&) = delete;
    CErrorOwner& operator=(const CErrorOwner&) = delete;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UWM_THREAD_ERROR) {
            const ATOM atom = static_cast<ATOM>(lParam);
            errors.push_back({static_cast<HRESULT>(static_cast<DWORD>(wParam)), GlobalGetAtomName(atom)});
            GlobalDeleteAtom(atom);
        }
        return 0;
    }

    // Runs the UI thread's loop until an error has arrived.
    bool WaitForError(DWORD timeoutMs = 10000)
    {
        return msgloop::RunUntil([this] { return !errors.empty(); }, timeoutMs);
    }

    HWND hwnd;
    std::vector<Error> errors;
};

}  // namespace testthread
