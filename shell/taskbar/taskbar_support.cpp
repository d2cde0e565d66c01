/*
 * Keeps the state of the main window's taskbar button: Attach stores the owner, the button command
 * ids and the task provider, and most calls refuse with FALSE or E_FAIL until an owner is set.
 * AddThumbButtons builds one button per command, in Attach order, and then hands off to
 * UpdateThumbButtons. UpdateThumbButtons asks the subclass's three hooks for each button's
 * tooltip, enabled state and visibility. RefreshJumpList copies titles and arguments out of an
 * array that the provider fills.
 */
#include "shell/taskbar/taskbar_support.h"

#include "shell/taskbar/task_items.h"

CWin7TaskbarSupport::CWin7TaskbarSupport() = default;

CWin7TaskbarSupport::~CWin7TaskbarSupport() = default;

BOOL CWin7TaskbarSupport::Attach(HWND owner, std::span<const UINT> commandIds, TaskListProvider tasks)
{
    if (!owner)
        return FALSE;
    m_owner = owner;
    m_commands.assign(commandIds.begin(), commandIds.end());
    m_taskList = std::move(tasks);
    return TRUE;
}

HRESULT CWin7TaskbarSupport::AddThumbButtons(BOOL show)
{
    if (!m_owner)
        return E_FAIL;
    // Clearing first makes a second call rebuild the buttons from m_commands instead of adding a
    // second set.
    m_buttons.clear();
    for (UINT command : m_commands) {
        ThumbButton button;
        button.command = command;
        // A button without a tooltip has no place among the commands: hidden.
        button.hidden = GetThumbButtonTip(m_owner, command, &button.tooltip) ? FALSE : TRUE;
        m_buttons.push_back(button);
    }
    m_buttonsAdded = TRUE;
    UpdateThumbButtons(show);
    return S_OK;
}

BOOL CWin7TaskbarSupport::UpdateThumbButtons(BOOL show)
{
    if (!m_buttonsAdded)
        return FALSE;
    for (ThumbButton& button : m_buttons) {
        // Cleared before the hook is asked, so a hook that writes nothing leaves an empty tooltip
        // rather than the old text.
        button.tooltip.clear();
        GetThumbButtonTip(m_owner, button.command, &button.tooltip);
        button.enabled = IsThumbButtonEnabled(m_owner, button.command);
        // When show is FALSE every button is hidden, whatever the hook answers; with show TRUE,
        // only the hook decides.
        button.hidden = !show || !IsThumbButtonVisible(m_owner, button.command) ? TRUE : FALSE;
    }
    return TRUE;
}

BOOL CWin7TaskbarSupport::RefreshJumpList()
{
    if (!m_owner || !m_taskList)
        return FALSE;
    // The old list goes first: a provider that fails leaves none.
    m_liveTasks.clear();
    // The product name and version are left empty, because only each task's title and arguments
    // are copied out below and its icon index is dropped.
    CTaskItemsArray tasks{wxString(), wxString()};
    // queryOnly is FALSE, so the provider is asked to fill the whole list rather than just answer
    // whether one exists.
    if (!m_taskList(m_owner, tasks, FALSE))
        return FALSE;
    for (size_t i = 0; i < tasks.GetCount(); ++i)
        m_liveTasks.emplace_back(tasks.GetAt(i).title, tasks.GetAt(i).arguments);
    return TRUE;
}

HRESULT CWin7TaskbarSupport::SetIconicThumbnail(int, int) { return E_FAIL; }

HRESULT CWin7TaskbarSupport::SetLivePreview() { return E_FAIL; }

BOOL CWin7TaskbarSupport::SetProgressState(int state)
{
    // Setting the state already held returns FALSE, so a caller can tell whether anything changed.
    if (!m_owner || state == m_progressState)
        return FALSE;
    m_progressState = state;
    return TRUE;
}

BOOL CWin7TaskbarSupport::SetOverlay(const wxIcon& icon, const wxString& description)
{
    if (!m_owner)
        return FALSE;
    // The description is kept only together with a valid icon, so an icon that is not Ok clears
    // both.
    m_overlayIcon = icon.IsOk() ? icon : wxIcon();
    m_overlayDescription = icon.IsOk() ? description : wxString();
    return TRUE;
}
