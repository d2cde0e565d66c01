/*
 * Implements CMsgWnd's handle lifetime and its dispatch through three maps. WindowProc tries the
 * message map, then, for WM_COMMAND, the command map, then DefWindowProc. The update-UI queries
 * run the update map on the UI thread.
 */
#include "platform/messages/msg_wnd.h"

#include "platform/messages/message_loop.h"

CMsgWnd::~CMsgWnd()
{
    if (m_hWnd)
        DestroyWindowHandle(m_hWnd);
}

BOOL CMsgWnd::CreateHandle()
{
    // One handle per object: the destructor and DestroyHandle retire only the handle held in
    // m_hWnd.
    if (m_hWnd)
        return FALSE;
    m_hWnd = CreateWindowHandle(this);
    return m_hWnd ? TRUE : FALSE;
}

BOOL CMsgWnd::DestroyHandle()
{
    if (!m_hWnd)
        return FALSE;
    msgloop::CheckUiThread("CMsgWnd::DestroyHandle");
    // WM_DESTROY runs through the map while m_hWnd is still set, so its handlers can still use
    // GetSafeHwnd.
    WindowProc(WM_DESTROY, 0, 0);
    HWND h = m_hWnd;
    // Cleared before retiring, so a destructor run from PostNcDestroy sees no handle and does not
    // retire it a second time.
    m_hWnd = nullptr;
    BOOL retired = DestroyWindowHandle(h);
    // PostNcDestroy may delete this object: nothing after it touches a member.
    PostNcDestroy();
    return retired;
}

LRESULT CMsgWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto it = m_messages.find(message); it != m_messages.end())
        return it->second(wParam, lParam);
    if (message == WM_COMMAND) {
        // Only the low word of wParam picks the command, e.g. wParam 0x00010065 runs the handler
        // for id 0x65.
        if (auto it = m_commands.find(LOWORD(wParam)); it != m_commands.end()) {
            it->second();
            return 0;
        }
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CMsgWnd::DefWindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

void CMsgWnd::OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
{
    // Each id gets its own entry capturing its id, so a range 100..102 makes three entries calling
    // handler(100), handler(101) and handler(102); an id already mapped is overwritten.
    for (UINT id = first; id <= last; ++id)
        m_commands[id] = [handler, id] { handler(id); };
}

CCmdUI CMsgWnd::QueryCommandState(UINT id)
{
    msgloop::CheckUiThread("CMsgWnd::QueryCommandState");
    CCmdUI ui(id);
    // The default verdict follows the command map; an update handler may then override it through
    // Enable.
    ui.m_enabled = HasCommandHandler(id) ? TRUE : FALSE;
    if (auto it = m_updates.find(id); it != m_updates.end())
        it->second(ui);
    return ui;
}

void CMsgWnd::UpdateAllCommands(std::map<UINT, CCmdUI>* states)
{
    msgloop::CheckUiThread("CMsgWnd::UpdateAllCommands");
    // std::map visits the ids in ascending order.
    for (auto& [id, update] : m_updates) {
        CCmdUI ui(id);
        update(ui);
        if (states)
            states->insert_or_assign(id, ui);
    }
}

bool CMsgWnd::HasCommandHandler(UINT id) const
{
    return m_commands.count(id) != 0;
}
