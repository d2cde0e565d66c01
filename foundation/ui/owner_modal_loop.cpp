#include "foundation/ui/owner_modal_loop.h"

#include <wx/evtloop.h>
#include <wx/weakref.h>

#include "foundation/ui/dialog_ids.h"

namespace {

class CModalEventLoop : public wxGUIEventLoop {
public:
    using wxGUIEventLoop::IsInsideRun;
};

}  // namespace

struct COwnerModalLoop::State {
    CModalEventLoop* loop = nullptr;
    bool ended = false;
    bool windowGone = false;
    int result = IDCANCEL;
};

COwnerModalLoop::~COwnerModalLoop()
{
    if (m_state) {
        m_state->windowGone = true;
        End(IDCANCEL);
    }
}

int COwnerModalLoop::Run(wxTopLevelWindow* window, wxWindow* owner)
{
    auto state = std::make_shared<State>();
    m_state = state;

    // Whatever ends the run (also an exception from a handler inside the
    // loop) gives the owner back and forgets the run.
    struct Restore {
        COwnerModalLoop* self;
        wxTopLevelWindow* window;
        std::shared_ptr<State> state;
        wxWeakRef<wxWindow> owner;
        bool reenableOwner;
        ~Restore()
        {
            if (reenableOwner && owner)
                owner->Enable();
            if (state->windowGone)
                return;
            self->m_state.reset();
            const bool wasActive = window->IsActive();
            window->Hide();
            if (wasActive && owner && owner->IsShown())
                owner->Raise();
        }
    } restore{this, window, state, owner, owner && owner->IsEnabled()};
    if (restore.reenableOwner)
        owner->Disable();

    window->Show();
    if (!state->ended) {
        window->Raise();
        CModalEventLoop loop;
        state->loop = &loop;
        struct Forget {
            State* state;
            ~Forget() { state->loop = nullptr; }
        } forget{state.get()};
        loop.Run();
    }
    return state->result;
}

void COwnerModalLoop::End(int result)
{
    if (!m_state || m_state->ended)
        return;
    m_state->ended = true;
    m_state->result = result;
    if (m_state->loop && m_state->loop->IsInsideRun())
        m_state->loop->ScheduleExit(result);
}
