#pragma once
// CDesktopStartup: starts the desktop library: registers the hook messages
// (UWM_HOOK_KEY, UWM_HOOK_MOUSE) and creates the input hooks' observer lists
// (hooks.h), which it owns. The destructor removes every hook observer,
// stopping the raw-input sources and joining their threads, then takes the
// messages back.
//
// Created after CFoundationStartup and destroyed before it (the order is
// stated in platform/messages/message_layer_startup.h). One at a time (a
// second one while the first lives throws std::logic_error); UI thread only.

#include <memory>

struct CHookLists;

class CDesktopStartup {
public:
    CDesktopStartup();
    ~CDesktopStartup();
    CDesktopStartup(const CDesktopStartup&) = delete;
    CDesktopStartup& operator=(const CDesktopStartup&) = delete;

private:
    std::unique_ptr<CHookLists> m_hookLists;
};
