#include "foundation/desktop/desktop_startup.h"

#include <atomic>
#include <stdexcept>

#include "foundation/desktop/hook_lists.h"
#include "foundation/desktop/hooks.h"
#include "platform/messages/message_loop.h"

namespace {

std::atomic<bool> g_started{false};

}  // namespace

CDesktopStartup::CDesktopStartup()
{
    msgloop::CheckUiThread("CDesktopStartup");
    if (g_started.exchange(true))
        throw std::logic_error("the desktop library is started already");
    UWM_HOOK_KEY.Register();
    UWM_HOOK_MOUSE.Register();
    m_hookLists = std::make_unique<CHookLists>();
    InstallHookLists(m_hookLists.get());
}

CDesktopStartup::~CDesktopStartup()
{
    RemoveAllHookObservers();
    InstallHookLists(nullptr);
    m_hookLists.reset();
    UWM_HOOK_MOUSE.Unregister();
    UWM_HOOK_KEY.Unregister();
    g_started = false;
}
