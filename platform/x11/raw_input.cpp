#include "platform/x11/raw_input.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <cstring>

#include "platform/core/thread_name.h"
#include "platform/x11/display.h"

namespace x11 {

namespace {

struct KeyEntry {
    unsigned long keysym;
    UINT vk;
    bool extended;
};

// Keys whose virtual-key number does not follow from a letter or digit.
constexpr KeyEntry kKeys[] = {
    {XK_BackSpace, 0x08, false}, {XK_Tab, 0x09, false}, {XK_ISO_Left_Tab, 0x09, false},
    {XK_Clear, 0x0C, false}, {XK_Return, 0x0D, false}, {XK_Pause, 0x13, false},
    {XK_Break, 0x03, true}, {XK_Caps_Lock, 0x14, false}, {XK_Escape, 0x1B, false},
    {XK_space, 0x20, false}, {XK_Prior, 0x21, true}, {XK_Next, 0x22, true},
    {XK_End, 0x23, true}, {XK_Home, 0x24, true}, {XK_Left, 0x25, true},
    {XK_Up, 0x26, true}, {XK_Right, 0x27, true}, {XK_Down, 0x28, true},
    {XK_Select, 0x29, false}, {XK_Execute, 0x2B, false}, {XK_Print, 0x2C, true},
    {XK_Sys_Req, 0x2C, true}, {XK_Insert, 0x2D, true}, {XK_Delete, 0x2E, true},
    {XK_Help, 0x2F, false},
    {XK_Super_L, 0x5B, true}, {XK_Super_R, 0x5C, true}, {XK_Meta_L, 0x5B, true},
    {XK_Meta_R, 0x5C, true}, {XK_Menu, 0x5D, true}, {XF86XK_Sleep, 0x5F, false},
    // Keypad with NumLock off: the navigation keys, not extended.
    {XK_KP_Insert, 0x2D, false}, {XK_KP_Delete, 0x2E, false}, {XK_KP_Home, 0x24, false},
    {XK_KP_End, 0x23, false}, {XK_KP_Prior, 0x21, false}, {XK_KP_Next, 0x22, false},
    {XK_KP_Left, 0x25, false}, {XK_KP_Up, 0x26, false}, {XK_KP_Right, 0x27, false},
    {XK_KP_Down, 0x28, false}, {XK_KP_Begin, 0x0C, false}, {XK_KP_Enter, 0x0D, true},
    {XK_KP_Multiply, 0x6A, false}, {XK_KP_Add, 0x6B, false}, {XK_KP_Separator, 0x6C, false},
    {XK_KP_Subtract, 0x6D, false}, {XK_KP_Decimal, 0x6E, false}, {XK_KP_Divide, 0x6F, true},
    {XK_Num_Lock, 0x90, true}, {XK_Scroll_Lock, 0x91, false},
    {XK_Shift_L, 0xA0, false}, {XK_Shift_R, 0xA1, false}, {XK_Control_L, 0xA2, false},
    {XK_Control_R, 0xA3, true}, {XK_Alt_L, 0xA4, false}, {XK_Alt_R, 0xA5, true},
    {XK_ISO_Level3_Shift, 0xA5, true},
    {XF86XK_Back, 0xA6, true}, {XF86XK_Forward, 0xA7, true}, {XF86XK_Refresh, 0xA8, true},
    {XF86XK_Stop, 0xA9, true}, {XF86XK_Search, 0xAA, true}, {XF86XK_Favorites, 0xAB, true},
    {XF86XK_HomePage, 0xAC, true}, {XF86XK_AudioMute, 0xAD, true},
    {XF86XK_AudioLowerVolume, 0xAE, true}, {XF86XK_AudioRaiseVolume, 0xAF, true},
    {XF86XK_AudioNext, 0xB0, true}, {XF86XK_AudioPrev, 0xB1, true}, {XF86XK_AudioStop, 0xB2, true},
    {XF86XK_AudioPlay, 0xB3, true}, {XF86XK_AudioPause, 0xB3, true}, {XF86XK_Mail, 0xB4, true},
    {XK_semicolon, 0xBA, false}, {XK_colon, 0xBA, false}, {XK_equal, 0xBB, false},
    {XK_plus, 0xBB, false}, {XK_comma, 0xBC, false}, {XK_less, 0xE2, false},
    {XK_minus, 0xBD, false}, {XK_underscore, 0xBD, false}, {XK_period, 0xBE, false},
    {XK_greater, 0xE2, false}, {XK_slash, 0xBF, false}, {XK_question, 0xBF, false},
    {XK_grave, 0xC0, false}, {XK_asciitilde, 0xC0, false}, {XK_dead_grave, 0xC0, false},
    {XK_bracketleft, 0xDB, false}, {XK_braceleft, 0xDB, false}, {XK_backslash, 0xDC, false},
    {XK_bar, 0xDC, false}, {XK_bracketright, 0xDD, false}, {XK_braceright, 0xDD, false},
    {XK_apostrophe, 0xDE, false}, {XK_quotedbl, 0xDE, false},
};

// Linux key numbers of the extended keys and the PC scan codes Windows reports for them.
struct ScanEntry {
    unsigned int linuxCode;
    UINT scan;
};
constexpr ScanEntry kExtendedScans[] = {
    {96, 0x1C},  {97, 0x1D},  {98, 0x35},  {99, 0x37},  {100, 0x38}, {102, 0x47}, {103, 0x48},
    {104, 0x49}, {105, 0x4B}, {106, 0x4D}, {107, 0x4F}, {108, 0x50}, {109, 0x51}, {110, 0x52},
    {111, 0x53}, {119, 0x45}, {125, 0x5B}, {126, 0x5C}, {127, 0x5D},
};

bool IsKeypadSym(unsigned long keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

// The data of a generic event, freed when it goes out of scope.
struct EventData {
    Display* display;
    XGenericEventCookie* cookie;
    ~EventData() { XFreeEventData(display, cookie); }
};

}  // namespace

UINT KeySymToVirtualKey(unsigned long keysym, bool* extended)
{
    *extended = false;
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<UINT>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<UINT>('A' + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9)
        return static_cast<UINT>('0' + (keysym - XK_0));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return static_cast<UINT>(0x60 + (keysym - XK_KP_0));
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return static_cast<UINT>(0x70 + (keysym - XK_F1));
    for (const KeyEntry& e : kKeys) {
        if (e.keysym == keysym) {
            *extended = e.extended;
            return e.vk;
        }
    }
    return 0;
}

unsigned long VirtualKeyToKeySym(UINT vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= 0x60 && vk <= 0x69)
        return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    // The table lists the unshifted symbol of each key first.
    for (const KeyEntry& e : kKeys)
        if (e.vk == vk)
            return e.keysym;
    return 0;
}

UINT KeyCodeToVirtualKey(unsigned int keycode)
{
    CSharedDisplay shared;
    if (!shared || keycode < 8 || keycode > 255)
        return 0;
    Display* dpy = shared.Get();
    KeySym sym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(keycode), 0, 0);
    if (IsKeypadSym(sym)) {
        const unsigned int numLockMask = XkbKeysymToModifiers(dpy, XK_Num_Lock);
        XkbStateRec state;
        if (numLockMask && XkbGetState(dpy, XkbUseCoreKbd, &state) == Success && (state.locked_mods & numLockMask)) {
            const KeySym numeric = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(keycode), 0, 1);
            if (IsKeypadSym(numeric))
                sym = numeric;
        }
    }
    bool extended = false;
    return KeySymToVirtualKey(sym, &extended);
}

UINT KeyCodeToScanCode(unsigned int keycode)
{
    if (keycode < 8)
        return 0;
    unsigned int linuxCode = keycode - 8;
    for (const ScanEntry& e : kExtendedScans) {
        if (e.linuxCode == linuxCode)
            return e.scan;
    }
    return linuxCode & 0xFFFFu;
}

void CRawInputSource::SetErrorOwner(HWND owner)
{
    m_ownerThread.Check("CRawInputSource::SetErrorOwner");
    m_error.SetOwner(owner);
}

BOOL CRawInputSource::Start(int kinds, Callback callback)
{
    m_ownerThread.Check("CRawInputSource::Start");
    Stop();
    if (!(kinds & (Keyboard | Mouse)) || !callback)
        return FALSE;
    DisplayConnection connection = OpenDisplay();
    Display* dpy = connection.get();
    if (!dpy)
        return FALSE;
    int event = 0, error = 0, opcode = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(dpy, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2))
        return FALSE;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)];
    std::memset(bits, 0, sizeof bits);
    if (kinds & Keyboard) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    if (kinds & Mouse) {
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XISetMask(bits, XI_RawMotion);
    }
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;  // one event per action, not one per physical device too
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    bool selected;
    {
        CErrorTrap trap(dpy);
        XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
        selected = trap.Sync();
    }
    if (!selected || !m_wake.Open())
        return FALSE;
    m_error.Reset();
    m_display = std::move(connection);
    m_opcode = opcode;
    m_callback = std::move(callback);
    m_stop = false;
    // From here on the connection belongs to the reading thread.
    m_thread = std::thread([this] { Run(); });
    return TRUE;
}

void CRawInputSource::Stop()
{
    m_ownerThread.Check("CRawInputSource::Stop");
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_wake.Wake();
    m_thread.join();
    m_display.reset();
    m_wake.Close();
    m_callback = nullptr;
}

void CRawInputSource::Run()
{
    SetCurrentThreadName("vantyra-input");
    RunReportingErrors(m_error, "raw input reader", [this] {
        if (!ReadEvents())
            m_error.Report(E_DISPLAY_CONNECTION_LOST, wxS("raw input reader: the connection to the display broke"));
    });
}

bool CRawInputSource::ReadEvents()
{
    Display* dpy = m_display.get();
    Window root = DefaultRootWindow(dpy);
    unsigned int numLockMask = XkbKeysymToModifiers(dpy, XK_Num_Lock);
    bool leftAlt = false, rightAlt = false;
    bool motionPending = false;

    auto pointer = [&](POINT* pos) {
        Window r = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned int state = 0;
        if (XQueryPointer(dpy, root, &r, &child, &x, &y, &wx, &wy, &state))
            *pos = POINT{x, y};
    };
    auto flushMotion = [&] {
        if (!motionPending)
            return;
        motionPending = false;
        RawInputEvent ev;
        ev.kind = RawInputEvent::Motion;
        pointer(&ev.position);
        m_callback(ev);
    };

    while (!m_stop) {
        while (!m_stop && XPending(dpy)) {
            XEvent xev;
            XNextEvent(dpy, &xev);
            if (xev.type == MappingNotify) {
                XRefreshKeyboardMapping(&xev.xmapping);
                numLockMask = XkbKeysymToModifiers(dpy, XK_Num_Lock);
                continue;
            }
            XGenericEventCookie* cookie = &xev.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_opcode || !XGetEventData(dpy, cookie))
                continue;
            const EventData held{dpy, cookie};  // freed also when the callback throws
            const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie->data);
            int type = cookie->evtype;
            if (type == XI_RawMotion) {
                // Motion comes in bursts; the position after the burst is what counts.
                motionPending = true;
            } else if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
                flushMotion();
                unsigned int keycode = static_cast<unsigned int>(raw->detail);
                KeySym sym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(keycode), 0, 0);
                if (IsKeypadSym(sym) && numLockMask) {
                    XkbStateRec state;
                    if (XkbGetState(dpy, XkbUseCoreKbd, &state) == Success && (state.locked_mods & numLockMask)) {
                        KeySym numeric = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(keycode), 0, 1);
                        if (IsKeypadSym(numeric))
                            sym = numeric;
                    }
                }
                RawInputEvent ev;
                ev.kind = RawInputEvent::Key;
                ev.pressed = type == XI_RawKeyPress;
                ev.virtualKey = KeySymToVirtualKey(sym, &ev.extended);
                ev.scanCode = KeyCodeToScanCode(keycode);
                if (ev.virtualKey == 0xA4)
                    leftAlt = ev.pressed;
                else if (ev.virtualKey == 0xA5)
                    rightAlt = ev.pressed;
                ev.altDown = leftAlt || rightAlt;
                m_callback(ev);
            } else if (type == XI_RawButtonPress || type == XI_RawButtonRelease) {
                flushMotion();
                RawInputEvent ev;
                ev.kind = RawInputEvent::Button;
                ev.pressed = type == XI_RawButtonPress;
                ev.button = raw->detail;
                pointer(&ev.position);
                m_callback(ev);
            }
        }
        flushMotion();
        if (m_stop)
            break;
        // The pointer query may have read further events into Xlib's queue;
        // the socket would not show them.
        if (XEventsQueued(dpy, QueuedAlready) > 0)
            continue;
        if (!WaitForInput(dpy, m_wake))
            return false;  // the server went away
    }
    return true;
}

}  // namespace x11
