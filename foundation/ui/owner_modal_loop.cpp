#include "foundation/ui/owner_modal_loop.h"

#include <vector>

#include <wx/evtloop.h>
#include <wx/weakref.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/tooltip.h"

namespace {

class CModalEventLoop : public wxGUIEventLoop {
public:
    using wxGUIEventLoop::IsInsideRun;
};

}  // namespace

struct COwnerModalLoop::State {
    COwnerModalLoop* owner = nullptr;
    wxWeakRef<wxTopLevelWindow> window;
    CModalEventLoop* loop = nullptr;
    bool ended = false;
    bool windowGone = false;
    int result = IDCANCEL;
};

namespace {

// The runs that have not returned yet, oldest first. UI thread only.
std::vector<std::weak_ptr<COwnerModalLoop::State>> g_runningRuns;
bool g_runsRefused = false;

void ForgetRun(const COwnerModalLoop::State* state)
{
    std::erase_if(g_runningRuns, [state](const auto& run) {
        const auto alive = run.lock();
        return !alive || alive.get() == state;
    });
}

}  // namespace

void EndAllModalRuns()
{
    // Newest first: each End only schedules its loop's exit, and a loop
    // ends only after the loops nested in it.
    const auto runs = g_runningRuns;
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (const auto state = it->lock(); state && !state->ended && state->owner)
            state->owner->End(IDCANCEL);
}

int GetRunningModalRunCount() { return static_cast<int>(g_runningRuns.size()); }

wxWindow* GetNewestModalRunWindow()
{
    for (auto it = g_runningRuns.rbegin(); it != g_runningRuns.rend(); ++it)
        if (const auto state = it->lock(); state && state->window)
            return state->window.get();
    return nullptr;
}

void RefuseModalRuns(bool refuse) { g_runsRefused = refuse; }

bool AreModalRunsRefused() { return g_runsRefused; }

COwnerModalLoop::~COwnerModalLoop()
{
    if (m_state) {
        m_state->owner = nullptr;
        m_state->windowGone = true;
        End(IDCANCEL);
    }
}

int COwnerModalLoop::Run(wxTopLevelWindow* window, wxWindow* owner)
{
    if (g_runsRefused)
        return IDCANCEL;
    auto state = std::make_shared<State>();
    state->owner = this;
    state->window = window;
    m_state = state;
    g_runningRuns.push_back(state);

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
            ForgetRun(state.get());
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

    // A tip shown before stays above every window and would cover this one.
    HideAllToolTips();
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
