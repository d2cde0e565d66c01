#include "foundation/desktop/hooks.h"

#include <memory>
#include <vector>

#include "foundation/desktop/hook_lists.h"
#include "platform/core/atoms.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "platform/messages/thread_error.h"
#include "platform/x11/raw_input.h"

CRegisteredMessage UWM_HOOK_KEY("54A59572-4A90-4070-8447-666D38021CDF");
CRegisteredMessage UWM_HOOK_MOUSE("B21593B3-5C50-4FA2-98A8-FADAF7049583");

namespace {

// What the source thread posts to the list's hidden window: the event already
// packed as the observers get it.
constexpr UINT kRawEvent = WM_USER + 1;

LPARAM PackPoint(POINT p)
{
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x & 0xFFFF), static_cast<WORD>(p.y & 0xFFFF)));
}

UINT MouseMessage(const x11::RawInputEvent& ev)
{
    if (ev.kind == x11::RawInputEvent::Motion)
        return WM_MOUSEMOVE;
    switch (ev.button) {
    case 1: return ev.pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 2: return ev.pressed ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case 3: return ev.pressed ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    // Each wheel step is a press and a release of one button: report the step once.
    case 4: case 5: return ev.pressed ? WM_MOUSEWHEEL : 0;
    case 6: case 7: return ev.pressed ? WM_MOUSEHWHEEL : 0;
    case 8: case 9: return ev.pressed ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    default: return 0;
    }
}

// The lists of the running desktop library; null while it is not started.
// UI thread only, like everything else here.
CHookLists* g_lists = nullptr;

CHookList* KeyboardList() { return g_lists ? &g_lists->keyboard : nullptr; }
CHookList* MouseList() { return g_lists ? &g_lists->mouse : nullptr; }

}  // namespace

CHookList::CHookList(int kind, const CRegisteredMessage& message) : m_kind(kind), m_message(message) {}

CHookList::~CHookList() { RemoveAll(); }

void CHookList::Add(HWND hWnd)
{
    if (m_observers.empty() && !Installed() && !Install())
        return;
    m_observers.push_back(CHookObserver{hWnd, m_message});
}

void CHookList::Remove(HWND hWnd)
{
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
        if (it->m_hWnd == hWnd) {
            m_observers.erase(it);
            break;
        }
    }
    if (m_observers.empty())
        Uninstall();
}

void CHookList::RemoveAll()
{
    std::vector<CHookObserver>().swap(m_observers);
    Uninstall();
}

LRESULT CHookList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRawEvent) {
        // The hook procedure: runs on the UI thread for every event.
        for (const CHookObserver& observer : m_observers) {
            if (IsWindow(observer.m_hWnd))
                PostMessage(observer.m_hWnd, observer.m_nMsg, wParam, lParam);
        }
    } else if (message == UWM_THREAD_ERROR) {
        // The source's thread has ended: each observer gets the error with an
        // atom of its own (every receiver deletes the atom it gets).
        const ATOM atom = static_cast<ATOM>(lParam);
        const wxString text = GlobalGetAtomName(atom);
        GlobalDeleteAtom(atom);
        for (const CHookObserver& observer : m_observers) {
            const ATOM copy = GlobalAddAtom(text);
            if (!PostMessage(observer.m_hWnd, UWM_THREAD_ERROR, wParam, copy) && copy != 0)
                GlobalDeleteAtom(copy);
        }
    }
    return 0;
}

bool CHookList::Install()
{
    HWND sink = CreateWindowHandle(this);
    if (!sink)
        return false;
    auto source = std::make_unique<x11::CRawInputSource>();
    source->SetErrorOwner(sink);
    int kind = m_kind;
    bool started = source->Start(kind, [sink, kind](const x11::RawInputEvent& ev) {
        if (kind == x11::CRawInputSource::Keyboard) {
            UINT flags = (ev.pressed ? 0 : LLKHF_UP) | (ev.extended ? LLKHF_EXTENDED : 0) |
                         (ev.altDown ? LLKHF_ALTDOWN : 0);
            LPARAM packed = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(flags), static_cast<WORD>(ev.scanCode)));
            PostMessage(sink, kRawEvent, ev.virtualKey, packed);
        } else if (UINT message = MouseMessage(ev)) {
            PostMessage(sink, kRawEvent, message, PackPoint(ev.position));
        }
    });
    if (!started) {
        DestroyWindowHandle(sink);
        return false;
    }
    m_sink = sink;
    m_source = std::move(source);
    return true;
}

void CHookList::Uninstall()
{
    if (!m_source)
        return;
    m_source.reset();  // joins the thread: nothing is posted after this
    DestroyWindowHandle(m_sink);  // drops what it posted but was not yet delivered
    m_sink = nullptr;
}

CHookLists::CHookLists()
    : keyboard(x11::CRawInputSource::Keyboard, UWM_HOOK_KEY), mouse(x11::CRawInputSource::Mouse, UWM_HOOK_MOUSE)
{
}

void InstallHookLists(CHookLists* lists) { g_lists = lists; }

void AddKeyboardHookObserver(HWND hWnd)
{
    msgloop::CheckUiThread("AddKeyboardHookObserver");
    if (CHookList* list = KeyboardList())
        list->Add(hWnd);
}

void RemoveKeyboardHookObserver(HWND hWnd)
{
    msgloop::CheckUiThread("RemoveKeyboardHookObserver");
    if (CHookList* list = KeyboardList())
        list->Remove(hWnd);
}

void RemoveAllKeyboardHookObservers()
{
    msgloop::CheckUiThread("RemoveAllKeyboardHookObservers");
    if (CHookList* list = KeyboardList())
        list->RemoveAll();
}

void AddMouseHookObserver(HWND hWnd)
{
    msgloop::CheckUiThread("AddMouseHookObserver");
    if (CHookList* list = MouseList())
        list->Add(hWnd);
}

void RemoveMouseHookObserver(HWND hWnd)
{
    msgloop::CheckUiThread("RemoveMouseHookObserver");
    if (CHookList* list = MouseList())
        list->Remove(hWnd);
}

void RemoveAllMouseHookObservers()
{
    msgloop::CheckUiThread("RemoveAllMouseHookObservers");
    if (CHookList* list = MouseList())
        list->RemoveAll();
}

void RemoveAllHookObservers()
{
    RemoveAllMouseHookObservers();
    RemoveAllKeyboardHookObservers();
}

bool IsKeyboardHookInstalled()
{
    msgloop::CheckUiThread("IsKeyboardHookInstalled");
    return KeyboardList() && KeyboardList()->Installed();
}

bool IsMouseHookInstalled()
{
    msgloop::CheckUiThread("IsMouseHookInstalled");
    return MouseList() && MouseList()->Installed();
}
