/*
 * Keeps the rows of the Capture History in memory and in step with History.xml and the disk. Rows
 * are added through AddFile, from the saved file, from PostAddFile's debounced queue or after
 * watcher notices, and each listed folder is watched. Notices arrive as messages to the hidden
 * window and go to OnFileChanged. Timers drive the periodic save, the pending additions and the
 * check for a new local day, which reloads everything so the date groups are recomputed. A cached
 * list of shown rows, rebuilt after every change, carries the selection, keyboard movement and
 * search filtering; m_current and m_anchor point into the rows and must be cleared before any row
 * they point at is freed.
 */
#include "history/model/history_list.h"

#include <algorithm>
#include <filesystem>

#include "foundation/common/program_log.h"
#include "history/model/date_groups.h"
#include "history/model/history_file.h"
#include "platform/core/text.h"
#include "platform/messages/messages.h"
#include "settings/model/xml_file.h"

namespace {

wxString JoinPath(const wxString& folder, const wxString& name)
{
    // Avoids a doubled slash: "/v/" and "a.wmv" give "/v/a.wmv", as do "/v" and "a.wmv".
    return folder.EndsWith(wxS("/")) ? folder + name : folder + wxS("/") + name;
}

}  // namespace

CHistoryList::CHistoryList(const CHistoryListContext& context) : m_context(context) {}

CHistoryList::~CHistoryList() { Destroy(); }

BOOL CHistoryList::Create()
{
    // Timers need the window handle, so it is created first; m_groupedAt then becomes the day that
    // CheckDayChange compares against.
    if (!CreateHandle())
        return FALSE;
    m_groupedAt = Now();
    SetTimer(m_hWnd, kDayCheckTimer, kDayCheckMs);
    SetTimer(m_hWnd, kSaveTimer, kSaveMs);
    return TRUE;
}

void CHistoryList::Destroy()
{
    // Timers exist only with a handle. The pending queue and its flag are reset anyway, so a later
    // PostAddFile does not kill a timer that no longer exists.
    if (m_hWnd) {
        KillTimer(m_hWnd, kDayCheckTimer);
        KillTimer(m_hWnd, kSaveTimer);
        KillTimer(m_hWnd, kPendingTimer);
        DestroyHandle();
    }
    m_pendingTimerRuns = false;
    m_pending.clear();
    m_watcher.RemoveAllDirectories();
}

LRESULT CHistoryList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        switch (wParam) {
        case kDayCheckTimer: CheckDayChange(); break;
        case kSaveTimer: SaveHistory(); break;
        case kPendingTimer: AddPendingFiles(); break;
        default: break;
        }
        return 0;
    }
    // The registered message's number is compared only once registration has given it one.
    if (UWM_FOLDER_CHANGED.IsRegistered() && message == UWM_FOLDER_CHANGED) {
        OnFileChanged(static_cast<int>(wParam));
        return 0;
    }
    return CMsgWnd::WindowProc(message, wParam, lParam);
}

// A clock in the context replaces the system time, so day changes and date groups can be driven
// from outside.
CTime CHistoryList::Now() const { return m_context.clock ? m_context.clock() : CTime::GetCurrentTime(); }

wxString CHistoryList::GetDateGroupCaption(CTime date, int* key) const
{
    return ::GetDateGroupCaption(date, Now(), key);
}

void CHistoryList::Layout()
{
    // The shown-row cache is dropped before the view relays, so the view reads rows as they are
    // now.
    InvalidateShownRows();
    if (m_view)
        m_view->LayoutRows();
}

BOOL CHistoryList::LoadHistory()
{
    // What a program killed during a save left beside the file.
    settings_xml::RemoveStaleSaveFiles(m_context.filePath);
    std::vector<wxString> paths;
    const HistoryFileState state = ReadHistoryFile(m_context.filePath, m_context.productName, &paths);
    // A foreign file is remembered so that the first save moves it aside instead of overwriting
    // it.
    m_keepUnreadableFile = state == HistoryFileState::kForeign;
    // m_loading makes OnFileChanged drop watcher notices while the rows are being built.
    m_loading = TRUE;
    for (const wxString& path : paths)
        AddFile(path, FALSE);
    m_loading = FALSE;
    // Entries of vanished files stay in the file until the rows change.
    m_dirty = FALSE;
    return TRUE;
}

BOOL CHistoryList::SaveHistory()
{
    if (!m_dirty)
        return TRUE;
    // A file that was not ours to read is kept, not overwritten.
    if (m_keepUnreadableFile) {
        if (!KeepUnreadableHistoryFile(m_context.filePath))
            return FALSE;
        m_keepUnreadableFile = false;
    }
    if (!WriteHistoryFile(m_context.filePath, m_context.productName, m_context.productVersion, m_rows.GetAllPaths()))
        return FALSE;
    m_dirty = FALSE;
    return TRUE;
}

BOOL CHistoryList::ReloadHistory()
{
    // A failed save means the file no longer matches memory, so the current paths are kept and
    // re-added instead of being read back from disk.
    const BOOL saved = SaveHistory();
    const std::vector<wxString> unsaved = saved ? std::vector<wxString>() : m_rows.GetAllPaths();
    // Selection pointers and the search's expanded set are cleared before m_rows.Clear frees the
    // rows they point at.
    m_current = nullptr;
    m_anchor = nullptr;
    m_expandedBySearch.clear();
    m_rows.Clear();
    InvalidateShownRows();
    if (saved) {
        LoadHistory();
    } else {
        m_loading = TRUE;
        for (const wxString& path : unsaved)
            AddFile(path, FALSE);
        m_loading = FALSE;
        // The rebuilt rows are still unsaved, so the next save timer writes them.
        m_dirty = TRUE;
    }
    Layout();
    SelectFirstItem();
    return TRUE;
}

CHistoryItemRow* CHistoryList::AddFile(const wxString& path, BOOL redraw)
{
    CRecordingFile file;
    if (!ReadRecordingFile(path, &file))
        return nullptr;
    int key = 0;
    const wxString caption = GetDateGroupCaption(file.created, &key);
    // Rejects a duplicate path, so a file is listed once whatever route adds it; an empty caption
    // also rejects the file.
    if (caption.empty() || m_rows.FindItemRow(path))
        return nullptr;
    CHistoryGroupRow* group = m_rows.FindGroupRow(caption);
    if (!group)
        group = m_rows.InsertGroup(caption, static_cast<unsigned>(key));
    CHistoryItemRow* row = m_rows.AppendItem(group, file);
    WatchFolder(GetFolderOfPath(path));
    m_dirty = TRUE;
    InvalidateShownRows();
    if (redraw)
        Layout();
    return row;
}

void CHistoryList::WatchFolder(const wxString& folder)
{
    // A folder that cannot be watched leaves its recordings listed, unwatched.
    if (m_watcher.AddWatchedDirectory(folder, FALSE, kWatchFilter) && m_hWnd)
        m_watcher.SetNotifyWindow(folder, m_hWnd);
}

BOOL CHistoryList::RemoveFile(const wxString& path, BOOL redraw)
{
    CHistoryItemRow* row = m_rows.FindItemRow(path);
    if (!row)
        return FALSE;
    m_dirty = TRUE;
    // Clearing with forget sets m_current and m_anchor to null, so neither can be left pointing at
    // the removed row.
    if (row->IsSelected())
        ClearSelection(true);
    // The flag is filled by DeleteRow; this method returns TRUE whether or not the group went too.
    bool groupRemoved = false;
    DeleteRow(row, &groupRemoved);
    InvalidateShownRows();
    if (redraw)
        Layout();
    return TRUE;
}

void CHistoryList::DeleteRow(CHistoryItemRow* row, bool* groupRemoved)
{
    // The group is read before removal because a group whose last item goes is freed along with
    // it, and every pointer to it is dropped first.
    CHistoryGroupRow* group = row->GetGroup();
    ForgetRow(row);
    if (group->GetItems().size() == 1) {
        ForgetRow(group);
        m_expandedBySearch.erase(group);
    }
    m_rows.RemoveItem(row, groupRemoved);
}

void CHistoryList::ForgetRow(CHistoryRow* row)
{
    if (m_current == row)
        m_current = nullptr;
    if (m_anchor == row)
        m_anchor = nullptr;
}

void CHistoryList::PostAddFile(const wxString& path)
{
    // Each post restarts the timer, so a burst of posts is added in one pass once kPendingMs
    // passes without another post.
    m_pending.push_back(path);
    if (m_pendingTimerRuns)
        KillTimer(m_hWnd, kPendingTimer);
    // Without a handle, or when SetTimer fails, the flag stays false and the queued paths wait in
    // m_pending.
    m_pendingTimerRuns = m_hWnd && SetTimer(m_hWnd, kPendingTimer, kPendingMs) != 0;
}

void CHistoryList::AddPendingFiles()
{
    if (!m_pending.empty()) {
        // Saved before ClearSelection nulls m_current: when no queued file can be added, the row
        // that was current is selected again.
        CHistoryRow* reached = m_current;
        ClearSelection(true);
        while (!m_pending.empty()) {
            const wxString path = m_pending.front();
            m_pending.pop_front();
            // Files are added first in, first out; the last one that is added becomes the selected
            // row.
            if (CHistoryItemRow* row = AddFile(path, FALSE))
                reached = row;
        }
        Layout();
        if (reached) {
            if (!reached->IsGroup())
                SetExpanded(static_cast<CHistoryItemRow*>(reached)->GetGroup(), true);
            if (m_view)
                m_view->EnsureRowVisible(reached);
            SelectOnly(reached);
        }
    }
    // The timer is killed after one pass, so it fires once per burst.
    if (m_pendingTimerRuns)
        KillTimer(m_hWnd, kPendingTimer);
    m_pendingTimerRuns = false;
}

void CHistoryList::CheckDayChange()
{
    const CTime now = Now();
    // Times are compared by local calendar day; example: 23:59 and 00:01 the next day differ, and
    // the reload turns "Today" into a weekday caption.
    if (IsSameLocalDate(now, m_groupedAt))
        return;
    m_groupedAt = now;
    ReloadHistory();
}

void CHistoryList::OnFileChanged(int id)
{
    CFileWatchNotifier record;
    // The notice is read even while loading so that it is taken off the watcher, then dropped.
    m_watcher.GetNotification(record, id);
    if (m_loading)
        return;
    const wxString& folder = record.GetDirectory();
    const wxString path = JoinPath(folder, record.GetFileName());
    // Collects every path the view is told about: the file, the new name of a rename, or every
    // listed file of the folder when a notice names no file.
    std::vector<wxString> changed{path};
    switch (record.GetAction()) {
    case CFileWatchNotifier::kRemoved: RemoveFile(path, TRUE); break;
    case CFileWatchNotifier::kModified: OnFileModified(path); break;
    case CFileWatchNotifier::kRenamed:
        OnFileRenamed(folder, record.GetFileName(), record.GetNewName());
        changed.push_back(JoinPath(folder, record.GetNewName()));
        break;
    case CFileWatchNotifier::kUnknown:
        if (!record.AreNamesKnown()) {
            changed.clear();
            RecheckFolder(folder, &changed);
        }
        break;
    case CFileWatchNotifier::kAdded:
        // A file moved in from another folder over a listed one replaces
        // that recording; any other file that appears is not picked up:
        // only recordings are listed.
        if (m_rows.FindItemRow(path))
            OnFileModified(path);
        break;
    default: break;
    }
    if (m_view) {
        for (const wxString& name : changed)
            m_view->FileChanged(name);
    }
}

void CHistoryList::OnFileModified(const wxString& path)
{
    CHistoryItemRow* row = m_rows.FindItemRow(path);
    if (!row)
        return;
    CRecordingFile file;
    if (!ReadRecordingFile(path, &file)) {
        // Gone, or no longer a regular file: nothing to list under the name.
        RemoveFile(path, TRUE);
        return;
    }
    // An unchanged creation time keeps the row and its group; a new one removes and re-adds it so
    // it moves to the group of its new date.
    if (file.created == row->GetFile().created)
        return;
    RemoveFile(path, TRUE);
    AddFile(path, TRUE);
}

void CHistoryList::OnFileRenamed(const wxString& folder, const wxString& oldName, const wxString& newName)
{
    const wxString oldPath = JoinPath(folder, oldName);
    const wxString newPath = JoinPath(folder, newName);
    // The old row goes first; its result decides whether the new name is listed at all, so renames
    // of unlisted files add nothing.
    const BOOL oldListed = RemoveFile(oldPath, TRUE);
    // A file renamed onto a listed name replaces that recording.
    if (m_rows.FindItemRow(newPath)) {
        OnFileModified(newPath);
        return;
    }
    // A listed file whose new name cannot be added is reported only through ReportUnlistableName.
    if (oldListed && !AddFile(newPath, TRUE))
        ReportUnlistableName(oldPath, folder, newName);
}

void CHistoryList::ReportUnlistableName(const wxString& oldPath, const wxString& folder, const wxString& name)
{
    // The watcher gives a name that is not UTF-8 in its readable form, each
    // ill-formed stretch of bytes shown as U+FFFD; no file bears that name.
    // Such a name cannot be listed, shown or written to History.xml: it is
    // told only when a file in the folder has it as its readable form.
    std::error_code error;
    // Directory errors end the scan quietly; only the first matching file is logged.
    for (std::filesystem::directory_iterator it(text::ToUtf8(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string bytes = it->path().filename().native();
        if (text::IsWellFormedUtf8(bytes) || text::FromUtf8(bytes) != name)
            continue;
        WriteProgramLog(wxString::Format(wxS("Capture History: %s was renamed to a name that is not valid UTF-8 "
                                             "(\"%s\" as it reads); it is no longer listed"),
                                         oldPath, name));
        return;
    }
}

void CHistoryList::RecheckFolder(const wxString& folder, std::vector<wxString>* checked)
{
    // Paths are collected before any is rechecked, since OnFileModified removes and adds rows that
    // ForEachRow would be walking.
    std::vector<wxString> listed;
    m_rows.ForEachRow([&](CHistoryRow* row) {
        // Only files directly in the folder match, by exact comparison of the folder string.
        if (!row->IsGroup() && GetFolderOfPath(static_cast<CHistoryItemRow*>(row)->GetFullPath()) == folder)
            listed.push_back(static_cast<CHistoryItemRow*>(row)->GetFullPath());
    });
    for (const wxString& path : listed)
        OnFileModified(path);
    checked->insert(checked->end(), listed.begin(), listed.end());
}

const std::vector<CHistoryRow*>& CHistoryList::GetShownRows() const
{
    // The cache is rebuilt only after InvalidateShownRows; every change to rows, expansion or
    // search must call it, or the view reads stale pointers.
    if (m_shownValid)
        return m_shown;
    m_shown.clear();
    m_shown.reserve(m_rows.GetItemCount() + m_rows.GetGroups().size());
    for (const auto& group : m_rows.GetGroups()) {
        // In search mode group rows are left out and only matching items of expanded groups are
        // shown.
        if (!m_searchMode)
            m_shown.push_back(group.get());
        if (!group->IsExpanded())
            continue;
        for (const auto& item : group->GetItems()) {
            if (!IsHiddenBySearch(item.get()))
                m_shown.push_back(item.get());
        }
    }
    m_shownValid = true;
    return m_shown;
}

bool CHistoryList::IsHiddenBySearch(const CHistoryRow* row) const
{
    if (row->IsGroup())
        return m_searchMode != FALSE;
    // The search text is stored lower-case by SetColumnFilter; an empty text hides no item.
    return !m_searchText.empty() &&
           !static_cast<const CHistoryItemRow*>(row)->GetSearchText().Contains(m_searchText);
}

void CHistoryList::SetExpanded(CHistoryGroupRow* group, bool expanded)
{
    if (group->IsExpanded() == expanded)
        return;
    group->SetExpanded(expanded);
    // Collapsing deselects the group's items and moves m_current to the group, so keyboard
    // movement continues from a shown row.
    if (!expanded) {
        for (const auto& item : group->GetItems()) {
            item->SetSelected(false);
            if (m_current == item.get())
                m_current = group;
        }
    }
    Layout();
}

void CHistoryList::CollapseAll()
{
    // Unlike SetExpanded there is no early return per group, and the layout runs once at the end.
    for (const auto& group : m_rows.GetGroups()) {
        group->SetExpanded(false);
        for (const auto& item : group->GetItems()) {
            item->SetSelected(false);
            if (m_current == item.get())
                m_current = group.get();
        }
    }
    Layout();
}

void CHistoryList::ClearSelection(bool forget)
{
    m_rows.ForEachRow([](CHistoryRow* row) { row->SetSelected(false); });
    if (forget) {
        m_current = nullptr;
        m_anchor = nullptr;
    }
}

void CHistoryList::SelectOnly(CHistoryRow* row)
{
    // The anchor moves too, so a following range selection starts here.
    ClearSelection(false);
    row->SetSelected(true);
    m_current = row;
    m_anchor = row;
}

void CHistoryList::ToggleSelected(CHistoryRow* row)
{
    row->SetSelected(!row->IsSelected());
    m_current = row;
    m_anchor = row;
}

void CHistoryList::SelectRangeTo(CHistoryRow* row)
{
    const std::vector<CHistoryRow*>& shown = GetShownRows();
    // The range follows shown order; a row that is not shown changes nothing.
    const auto to = std::find(shown.begin(), shown.end(), row);
    auto from = m_anchor ? std::find(shown.begin(), shown.end(), m_anchor) : shown.end();
    if (to == shown.end())
        return;
    // An anchor that is not shown is replaced by the row itself, giving a one-row range.
    if (from == shown.end()) {
        from = to;
        m_anchor = row;
    }
    ClearSelection(false);
    // Example: shown [G, a, b, c], anchor a, row c: a, b and c are selected, whichever way the
    // range runs, and the anchor stays a.
    for (auto it = std::min(from, to); it <= std::max(from, to); ++it)
        (*it)->SetSelected(true);
    m_current = row;
}

void CHistoryList::SelectNothing()
{
    // Keeps only the anchor selected when there is one.
    if (m_anchor)
        SelectOnly(m_anchor);
    else
        ClearSelection(true);
}

bool CHistoryList::HasSelection() const
{
    bool any = false;
    // Every row counts, including those in collapsed groups or hidden by search.
    m_rows.ForEachRow([&any](CHistoryRow* row) { any = any || row->IsSelected(); });
    return any;
}

std::vector<CHistoryRow*> CHistoryList::GetSelectedRows() const
{
    std::vector<CHistoryRow*> selected;
    m_rows.ForEachRow([&selected](CHistoryRow* row) {
        if (row->IsSelected())
            selected.push_back(row);
    });
    return selected;
}

std::vector<wxString> CHistoryList::GetSelectedPaths(bool firstOnly) const
{
    std::vector<wxString> paths;
    const std::vector<CHistoryRow*> selected = GetSelectedRows();
    // A selected group stands for all its recordings, shown or collapsed.
    for (CHistoryRow* row : selected) {
        // In search mode IsHiddenBySearch hides every group, so only individually selected items
        // give paths there.
        if (!row->IsGroup() || IsHiddenBySearch(row))
            continue;
        for (const auto& item : static_cast<CHistoryGroupRow*>(row)->GetItems()) {
            if (IsHiddenBySearch(item.get()))
                continue;
            paths.push_back(item->GetFullPath());
            if (firstOnly)
                return paths;
        }
    }
    // Selected groups win: items selected on their own are only used when no group gave a path.
    // Example: group X with x1 and x2 plus item y selected gives x1 and x2.
    if (!paths.empty())
        return paths;
    for (CHistoryRow* row : selected) {
        if (row->IsGroup() || IsHiddenBySearch(row))
            continue;
        paths.push_back(static_cast<CHistoryItemRow*>(row)->GetFullPath());
        if (firstOnly)
            break;
    }
    return paths;
}

void CHistoryList::SelectFirstItem()
{
    CHistoryItemRow* first = m_rows.GetFirstItemRow();
    // With no item row, only the first group is expanded and nothing is selected.
    if (!first) {
        if (!m_rows.GetGroups().empty())
            SetExpanded(m_rows.GetGroups().front().get(), true);
        return;
    }
    SetExpanded(first->GetGroup(), true);
    SelectOnly(first);
    if (m_view)
        m_view->EnsureRowVisible(first);
}

void CHistoryList::SelectNextItem() { SelectItemAtOffset(1); }

void CHistoryList::SelectPrevItem() { SelectItemAtOffset(-1); }

void CHistoryList::SelectItemAtOffset(int step)
{
    std::vector<CHistoryItemRow*> items;
    // Walks every item, collapsed or hidden by search, so the next or previous item can lie in a
    // collapsed group, which is then expanded.
    m_rows.ForEachRow([&items](CHistoryRow* row) {
        if (!row->IsGroup())
            items.push_back(static_cast<CHistoryItemRow*>(row));
    });
    if (items.empty())
        return;
    const auto at = std::find(items.begin(), items.end(), m_current);
    // Without a current item the walk starts just outside the list: example, with three items and
    // step -1, index 3 - 1 = 2 selects the last.
    long index = at == items.end() ? (step > 0 ? -1 : static_cast<long>(items.size())) : at - items.begin();
    // Clamping keeps the first or last item selected at the ends instead of wrapping.
    index = std::clamp(index + step, 0L, static_cast<long>(items.size()) - 1);
    CHistoryItemRow* reached = items[static_cast<size_t>(index)];
    SetExpanded(reached->GetGroup(), true);
    SelectOnly(reached);
    Layout();
    if (m_view)
        m_view->EnsureRowVisible(reached);
}

void CHistoryList::MoveSelection(int step, bool extend)
{
    const std::vector<CHistoryRow*>& shown = GetShownRows();
    if (shown.empty())
        return;
    const auto at = std::find(shown.begin(), shown.end(), m_current);
    // Same start rule as SelectItemAtOffset, but over shown rows, so groups are stops and
    // collapsed items are skipped.
    long index = at == shown.end() ? (step > 0 ? -1 : static_cast<long>(shown.size())) : at - shown.begin();
    index = std::clamp(index + step, 0L, static_cast<long>(shown.size()) - 1);
    CHistoryRow* reached = shown[static_cast<size_t>(index)];
    if (extend)
        SelectRangeTo(reached);
    else
        SelectOnly(reached);
    Layout();
    if (m_view)
        m_view->EnsureRowVisible(reached);
}

BOOL CHistoryList::SetColumnFilter(const wxString& text)
{
    // Search mode is entered before the text is stored and left after it is emptied, so groups are
    // expanded for the first non-empty text.
    if (!text.empty() && !m_searchMode)
        SetSearchMode(TRUE);
    const wxString lower = text.Lower();
    // The comparison is on lower-case text: example, "ABC" after "abc" counts as no change and
    // returns FALSE.
    const bool changed = lower != m_searchText;
    m_searchText = lower;
    if (text.empty() && m_searchMode)
        SetSearchMode(FALSE);
    if (changed)
        Layout();
    return changed ? TRUE : FALSE;
}

void CHistoryList::SetSearchMode(BOOL on)
{
    if ((on != FALSE) == (m_searchMode != FALSE))
        return;
    m_searchMode = on;
    if (on) {
        // Only groups that were collapsed are expanded and remembered, so leaving search collapses
        // those again and leaves the user's own expanded groups open.
        m_expandedBySearch.clear();
        for (const auto& group : m_rows.GetGroups()) {
            if (!group->IsExpanded()) {
                group->SetExpanded(true);
                m_expandedBySearch.insert(group.get());
            }
        }
    } else {
        for (CHistoryGroupRow* group : m_expandedBySearch)
            SetExpanded(group, false);
        m_expandedBySearch.clear();
    }
    Layout();
}
