#include "platform/x11/key_grab.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/core/thread_name.h"
#include "platform/x11/display.h"
#include "platform/x11/raw_input.h"

namespace x11 {

namespace {

constexpr unsigned int kModifierMask = ShiftMask | ControlMask | Mod1Mask;

unsigned int StateOf(UINT modifiers)
{
    unsigned int state = 0;
    if (modifiers & kGrabShift) state |= ShiftMask;
    if (modifiers & kGrabControl) state |= ControlMask;
    if (modifiers & kGrabAlt) state |= Mod1Mask;
    return state;
}

}  // namespace

BOOL CKeyGrabber::Start(Callback callback)
{
    Stop();
    DisplayConnection dpy = OpenDisplay();
    if (!dpy || !m_wake.Open())
        return FALSE;
    // Held keys then repeat as presses without releases, which are easy to skip.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy.get(), True, &supported);
    m_numLockMask = XkbKeysymToModifiers(dpy.get(), XK_Num_Lock);
    m_display = std::move(dpy);
    m_callback = std::move(callback);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = false;
    }
    m_thread = std::thread([this] { Run(); });
    return TRUE;
}

void CKeyGrabber::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.Wake();
    m_thread.join();
    for (const Entry& e : m_entries)
        Release(e);
    m_entries.clear();
    m_display.reset();
    m_wake.Close();
    m_callback = nullptr;
}

BOOL CKeyGrabber::Call(Request& request)
{
    if (!m_thread.joinable())
        return FALSE;
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_stop)
        return FALSE;
    m_requests.push_back(&request);
    m_wake.Wake();
    // The thread answers every request it takes, also when it is told to stop.
    m_answered.wait(lock, [&] { return request.done; });
    return request.result;
}

BOOL CKeyGrabber::Grab(int id, UINT modifiers, UINT vk, DWORD* error)
{
    Request request;
    request.grab = true;
    request.id = id;
    request.modifiers = modifiers;
    request.vk = vk;
    const BOOL ok = Call(request);
    if (error)
        *error = request.error;
    return ok;
}

BOOL CKeyGrabber::Ungrab(int id)
{
    Request request;
    request.grab = false;
    request.id = id;
    return Call(request);
}

void CKeyGrabber::Release(const Entry& e)
{
    const Window root = DefaultRootWindow(m_display.get());
    for (unsigned int extra : {0u, static_cast<unsigned int>(LockMask), m_numLockMask, LockMask | m_numLockMask})
        XUngrabKey(m_display.get(), static_cast<int>(e.keycode), e.state | extra, root);
    XSync(m_display.get(), False);
}

void CKeyGrabber::Serve(Request& r)
{
    // One grab per id: a new one replaces the old.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->id == r.id) {
            Release(*it);
            m_entries.erase(it);
            break;
        }
    if (!r.grab) {
        r.result = TRUE;
        return;
    }
    const unsigned long sym = VirtualKeyToKeySym(r.vk);
    const KeyCode code = sym ? XKeysymToKeycode(m_display.get(), sym) : 0;
    if (!code) {
        r.error = kErrorKeyHasNoCode;
        return;
    }
    const Entry entry{r.id, code, StateOf(r.modifiers)};
    const Window root = DefaultRootWindow(m_display.get());
    bool refused = false;
    {
        CErrorTrap trap(m_display.get());
        for (unsigned int extra : {0u, static_cast<unsigned int>(LockMask), m_numLockMask, LockMask | m_numLockMask})
            XGrabKey(m_display.get(), code, entry.state | extra, root, False, GrabModeAsync, GrabModeAsync);
        refused = !trap.Sync();
    }
    if (refused) {
        Release(entry);
        r.error = kErrorHotKeyAlreadyRegistered;
        return;
    }
    m_entries.push_back(entry);
    r.result = TRUE;
}

void CKeyGrabber::Run()
{
    SetCurrentThreadName("vantyra-hotkeys");
    RunReportingErrors(m_errors, "key grabber", [this] { Loop(); });
    // Requests that came with the stop (or after a failure) are answered as refused.
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
    for (Request* r : m_requests)
        r->done = true;
    m_requests.clear();
    m_answered.notify_all();
}

void CKeyGrabber::Loop()
{
    Display* dpy = m_display.get();
    for (;;) {
        std::deque<Request*> requests;
        bool stop;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            requests.swap(m_requests);
            stop = m_stop;
        }
        for (Request* r : requests)
            Serve(*r);
        if (!requests.empty()) {
            std::lock_guard<std::mutex> lock(m_lock);
            for (Request* r : requests)
                r->done = true;
            m_answered.notify_all();
        }
        if (stop)
            break;
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MappingNotify) {
                XRefreshKeyboardMapping(&ev.xmapping);
                continue;
            }
            if (ev.type == KeyRelease) {
                if (ev.xkey.keycode == m_heldKeycode)
                    m_heldKeycode = 0;
                continue;
            }
            if (ev.type != KeyPress || ev.xkey.keycode == m_heldKeycode)
                continue;  // a held key repeats: one report per press
            for (const Entry& e : m_entries)
                if (e.keycode == ev.xkey.keycode && (ev.xkey.state & kModifierMask) == e.state) {
                    m_heldKeycode = e.keycode;
                    m_callback(e.id);
                    break;
                }
        }
        if (!WaitForInput(dpy, m_wake))
            break;
    }
}

wxString KeyLayoutCharacter(UINT vk)
{
    const unsigned long usSym = VirtualKeyToKeySym(vk);
    if (!usSym)
        return wxString();
    CSharedDisplay shared;
    if (!shared)
        return wxString();
    Display* dpy = shared.Get();
    const KeyCode code = XKeysymToKeycode(dpy, usSym);
    if (!code)
        return wxString();
    XkbStateRec state;
    unsigned int group = 0;
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) == Success)
        group = state.group;
    const KeySym sym = XkbKeycodeToKeysym(dpy, code, group, 0);
    // Latin-1 symbols are their code points; Unicode symbols carry theirs.
    if (sym >= 0x20 && sym <= 0x7E)
        return wxString(wxUniChar(static_cast<wxUint32>(sym)));
    if (sym >= 0xA0 && sym <= 0xFF)
        return wxString(wxUniChar(static_cast<wxUint32>(sym)));
    if ((sym & 0xFF000000ul) == 0x01000000ul)
        return wxString(wxUniChar(static_cast<wxUint32>(sym & 0x00FFFFFFul)));
    return wxString();
}

}  // namespace x11
