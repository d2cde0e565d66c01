#include "foundation/common/hooks.h"

#include <memory>
#include <vector>

#include "platform/messages/messages.h"
#include "platform/x11/raw_input.h"

const UINT UWM_HOOK_KEY = RegisterWindowMessage(wxT("54A59572-4A90-4070-8447-666D38021CDF"));
const UINT UWM_HOOK_MOUSE = RegisterWindowMessage(wxT("B21593B3-5C50-4FA2-98A8-FADAF7049583"));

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

class CHookList : public CMessageTarget {
public:
    CHookList(int kind, const UINT& message) : m_kind(kind), m_message(message) {}
    ~CHookList() override
    {
        // At process end only the thread is stopped; the message layer may be gone.
        m_source.reset();
    }

    bool Installed() const { return m_source != nullptr; }

    void Add(HWND hWnd)
    {
        if (m_observers.empty() && !Installed() && !Install())
            return;
        m_observers.push_back(CHookObserver{hWnd, m_message});
    }

    void Remove(HWND hWnd)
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

    void RemoveAll()
    {
        std::vector<CHookObserver>().swap(m_observers);
        Uninstall();
    }

    // The hook procedure: runs on the UI thread for every event.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kRawEvent)
            return 0;
        for (const CHookObserver& observer : m_observers) {
            if (IsWindow(observer.m_hWnd))
                PostMessage(observer.m_hWnd, observer.m_nMsg, wParam, lParam);
        }
        return 0;
    }

private:
    bool Install()
    {
        HWND sink = CreateWindowHandle(this);
        if (!sink)
            return false;
        auto source = std::make_unique<x11::CRawInputSource>();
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

    void Uninstall()
    {
        if (!m_source)
            return;
        m_source.reset();  // joins the thread: nothing is posted after this
        DestroyWindowHandle(m_sink);  // drops what it posted but was not yet delivered
        m_sink = nullptr;
    }

    int m_kind;
    const UINT& m_message;
    std::vector<CHookObserver> m_observers;
    std::unique_ptr<x11::CRawInputSource> m_source;
    HWND m_sink = nullptr;
};

struct CHookLists {
    CHookLists()
    {
        // Brings the message layer up first, so that it outlives these lists.
        IsWindow(nullptr);
    }
    CHookList keyboard{x11::CRawInputSource::Keyboard, UWM_HOOK_KEY};
    CHookList mouse{x11::CRawInputSource::Mouse, UWM_HOOK_MOUSE};
};

CHookLists& Lists()
{
    static CHookLists lists;
    return lists;
}

}  // namespace

void AddKeyboardHookObserver(HWND hWnd) { Lists().keyboard.Add(hWnd); }
void RemoveKeyboardHookObserver(HWND hWnd) { Lists().keyboard.Remove(hWnd); }
void RemoveAllKeyboardHookObservers() { Lists().keyboard.RemoveAll(); }
void AddMouseHookObserver(HWND hWnd) { Lists().mouse.Add(hWnd); }
void RemoveMouseHookObserver(HWND hWnd) { Lists().mouse.Remove(hWnd); }
void RemoveAllMouseHookObservers() { Lists().mouse.RemoveAll(); }

void RemoveAllHookObservers()
{
    RemoveAllMouseHookObservers();
    RemoveAllKeyboardHookObservers();
}

bool IsKeyboardHookInstalled() { return Lists().keyboard.Installed(); }
bool IsMouseHookInstalled() { return Lists().mouse.Installed(); }
