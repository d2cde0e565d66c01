#pragma once
// CMsgWnd: a message target with a handle and a message map. Program windows
// (hidden engine window, main window, dialogs) derive from it and fill their
// map in the constructor. UI thread only.

#include <functional>
#include <map>

#include <wx/string.h>

#include "platform/messages/messages.h"

// The state an update-UI handler gives a command (enabled, checked, text).
class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    void Enable(BOOL on = TRUE) { m_enabled = on; m_handled = true; }
    void SetCheck(int check = 1) { m_check = check; m_handled = true; }
    void SetText(const wxString& text) { m_text = text; m_hasText = true; m_handled = true; }

    UINT m_nID;
    BOOL m_enabled = TRUE;
    int m_check = 0;
    wxString m_text;
    bool m_hasText = false;
    bool m_handled = false;
};

class CMsgWnd : public CMessageTarget {
public:
    using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
    using CommandHandler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI&)>;

    CMsgWnd() = default;
    ~CMsgWnd() override;
    CMsgWnd(const CMsgWnd&) = delete;
    CMsgWnd& operator=(const CMsgWnd&) = delete;

    // Gives the object its handle; FALSE when it already has one.
    BOOL CreateHandle();
    // Sends WM_DESTROY, retires the handle, then calls PostNcDestroy as its
    // very last act: nothing of the object is touched after that call, so
    // PostNcDestroy may delete the object. FALSE (and no call) when the
    // object has no handle.
    BOOL DestroyHandle();
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Dispatch through the map: a message handler, else for WM_COMMAND the
    // command id's handler, else DefWindowProc.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Runs the command's update handler and reports its verdict; a command
    // without an update handler is enabled when it has a command handler.
    CCmdUI QueryCommandState(UINT id);
    // The update-UI pass: every update handler of the map once.
    void UpdateAllCommands(std::map<UINT, CCmdUI>* states = nullptr);
    bool HasCommandHandler(UINT id) const;

protected:
    // Called once DestroyHandle has retired the handle. A window that owns
    // itself (created with new and never deleted by anyone else) deletes
    // itself here. The default does nothing. Not called by the destructor.
    virtual void PostNcDestroy() {}

    void OnMessage(UINT message, MessageHandler handler) { m_messages[message] = std::move(handler); }
    void OnCommand(UINT id, CommandHandler handler) { m_commands[id] = std::move(handler); }
    void OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
    void OnUpdateCommand(UINT id, UpdateHandler handler) { m_updates[id] = std::move(handler); }

    HWND m_hWnd = nullptr;

private:
    std::map<UINT, MessageHandler> m_messages;
    std::map<UINT, CommandHandler> m_commands;
    std::map<UINT, UpdateHandler> m_updates;
};
