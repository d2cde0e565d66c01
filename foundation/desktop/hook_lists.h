#pragma once
// The two observer lists behind hooks.h, owned by CDesktopStartup. Only the
// hook functions and the startup object use this header. UI thread only.

#include <memory>
#include <vector>

#include "foundation/desktop/hooks.h"
#include "platform/messages/messages.h"
#include "platform/x11/raw_input.h"

// One list: its observers, and while it has any, its raw-input source and
// the hidden window (the sink) that the source's thread posts to.
class CHookList : public CMessageTarget {
public:
    CHookList(int kind, const CRegisteredMessage& message);
    ~CHookList() override;  // removes every observer, stopping the source
    CHookList(const CHookList&) = delete;
    CHookList& operator=(const CHookList&) = delete;

    bool Installed() const { return m_source != nullptr; }
    void Add(HWND hWnd);
    void Remove(HWND hWnd);
    void RemoveAll();

    // The sink's messages: events from the source, and its thread's error.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Install();
    void Uninstall();

    int m_kind;
    const CRegisteredMessage& m_message;
    std::vector<CHookObserver> m_observers;
    std::unique_ptr<x11::CRawInputSource> m_source;
    HWND m_sink = nullptr;
};

struct CHookLists {
    CHookLists();
    CHookList keyboard;
    CHookList mouse;
};

// Makes the lists the ones the hook functions use (null: none).
void InstallHookLists(CHookLists* lists);
