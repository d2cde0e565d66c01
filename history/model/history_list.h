#pragma once
// CHistoryList: everything the Capture History knows and does without a
// window. It holds the rows (recordings under date groups), fills them from
// History.xml and writes them back when they changed, takes each finished
// recording (queued, added 100 ms later), keeps the rows in step with the
// disk through a directory watcher on every listed recording's folder,
// regroups every row when the date changes, and keeps the selection and the
// search of the view that shows it.
//
// Only absolute paths of regular files are listed, so that nothing in the
// history can name a device or a pipe that would block whoever opens it.
//
// Timers (on its own message handle): 2048 every 20 s checks the date,
// 2049 every 5 s writes History.xml when the rows changed (a failed write
// keeps the rows marked, so the next tick tries again), 2050 once 100 ms
// after the last PostAddFile adds the queued recordings.
//
// The view (IHistoryListView) is told when the rows need a new layout, which
// row to bring into sight, and which files changed on disk.
//
// Ownership and threads: owned by the history window; UI thread only. The
// watcher's thread only posts UWM_FOLDER_CHANGED to the handle.

#include <functional>
#include <list>
#include <set>
#include <vector>

#include <wx/string.h>

#include "foundation/common/file_watcher.h"
#include "history/model/history_rows.h"
#include "platform/messages/msg_wnd.h"
#include "platform/object/time_value.h"

class IHistoryListView {
public:
    virtual ~IHistoryListView() = default;
    // The rows, their states or the search changed: lay out and redraw.
    virtual void LayoutRows() = 0;
    // The row is to be seen: scroll to it (its group is expanded already).
    virtual void EnsureRowVisible(CHistoryRow* row) = 0;
    // A file in the folder of a listed recording was written, replaced,
    // renamed or deleted on disk (told for each name a change touched,
    // listed or not, after the rows followed it): whatever was read of the
    // file by that name no longer holds.
    virtual void FileChanged(const wxString& path) = 0;
};

struct CHistoryListContext {
    wxString filePath;         // History.xml
    wxString productName;      // "Korvel Vantyra": the file's root and comment
    wxString productVersion;   // "3.4.0"
    std::function<CTime()> clock;  // the time now; empty for the system's clock
};

class CHistoryList : public CMsgWnd {
public:
    static constexpr UINT_PTR kDayCheckTimer = 2048;
    static constexpr UINT_PTR kSaveTimer = 2049;
    static constexpr UINT_PTR kPendingTimer = 2050;
    static constexpr UINT kDayCheckMs = 20000;
    static constexpr UINT kSaveMs = 5000;
    static constexpr UINT kPendingMs = 100;
    // Names, attributes, size, writes, access, creation and security.
    static constexpr DWORD kWatchFilter = 0x17F;

    explicit CHistoryList(const CHistoryListContext& context);
    ~CHistoryList() override;

    // Takes a message handle, remembers today's date and starts the day and
    // save timers. FALSE when the handle cannot be had.
    BOOL Create();
    // Stops the timers and the watcher and gives the handle back.
    void Destroy();
    void SetView(IHistoryListView* view) { m_view = view; }

    // Fills the rows from History.xml (recordings whose files exist, once
    // each); the rows are then as the file says, unmarked. Always TRUE.
    BOOL LoadHistory();
    // Writes History.xml when the rows changed since the last read or
    // write. TRUE when nothing needed writing or the write succeeded.
    BOOL SaveHistory();
    // Writes what changed, then regroups every row against today's date,
    // dropping recordings whose files went. When the write failed the rows
    // are regrouped from memory, so nothing unsaved is lost.
    BOOL ReloadHistory();

    // Lists the recording under its date group; null when the path is not
    // an absolute path of a regular file, is listed already, or its group
    // cannot be made. Its folder is watched from then on.
    CHistoryItemRow* AddFile(const wxString& path, BOOL redraw);
    // Takes the recording off the list (the file stays); FALSE when it was
    // not listed.
    BOOL RemoveFile(const wxString& path, BOOL redraw);
    CHistoryItemRow* FindItemRow(const wxString& path) const { return m_rows.FindItemRow(path); }
    CHistoryGroupRow* FindGroupRow(const wxString& caption) const { return m_rows.FindGroupRow(caption); }
    // The group of a recording made at the date, seen now.
    wxString GetDateGroupCaption(CTime date, int* key) const;
    CTime Now() const;

    // Queues a finished recording; it is added 100 ms after the last one
    // queued, selected and brought into sight.
    void PostAddFile(const wxString& path);
    // The actions of the timers (also called by tests).
    void AddPendingFiles();
    void CheckDayChange();
    // A change record of the watcher, fetched by its id.
    void OnFileChanged(int id);

    // Rows the view shows, in order: groups (not while searching) and the
    // recordings of expanded groups that the search lets through.
    const std::vector<CHistoryRow*>& GetShownRows() const;
    // Whether the search hides the row.
    bool IsHiddenBySearch(const CHistoryRow* row) const;

    // A group collapsed loses the selection of its recordings.
    void SetExpanded(CHistoryGroupRow* group, bool expanded);
    void CollapseAll();

    // Selection. The current row is where the keyboard is; the anchor is
    // the row a range starts from (the last one selected).
    CHistoryRow* GetCurrentRow() const { return m_current; }
    CHistoryRow* GetAnchorRow() const { return m_anchor; }
    void SetCurrentRow(CHistoryRow* row) { m_current = row; }
    // Only this row selected; it becomes current and the anchor.
    void SelectOnly(CHistoryRow* row);
    // The row's selection switched; it becomes current and the anchor.
    void ToggleSelected(CHistoryRow* row);
    // Every shown row from the anchor to the row selected, nothing else; the
    // row becomes current.
    void SelectRangeTo(CHistoryRow* row);
    // Nothing selected; with forget, no current row or anchor either.
    void ClearSelection(bool forget);
    // A request to select nothing keeps the anchor selected when there is one.
    void SelectNothing();
    bool HasSelection() const;
    // Selected rows in list order.
    std::vector<CHistoryRow*> GetSelectedRows() const;
    // The paths of the selection: the recordings of every selected group
    // (expanded or not) that the search lets through; when that gives none,
    // every selected recording the search lets through. firstOnly stops at
    // the first.
    std::vector<wxString> GetSelectedPaths(bool firstOnly) const;
    void SelectFirstItem();
    // The next or previous recording in list order becomes the only one
    // selected, its group expanded and brought into sight.
    void SelectNextItem();
    void SelectPrevItem();
    // The keyboard's move over the shown rows, groups included: `step` rows
    // down (negative: up), clamped to the ends; with extend the selection
    // runs from the anchor to the row reached.
    void MoveSelection(int step, bool extend);

    // The search: a text (kept in lower case) that a recording's file title
    // must contain. TRUE when the stored text changed.
    BOOL SetColumnFilter(const wxString& text);
    // Entering expands every collapsed group (and remembers which), leaving
    // collapses those again.
    void SetSearchMode(BOOL on);
    BOOL IsSearchMode() const { return m_searchMode; }
    const wxString& GetSearchText() const { return m_searchText; }

    const CHistoryRows& GetRows() const { return m_rows; }
    BOOL IsDirty() const { return m_dirty; }
    void SetDirty(BOOL dirty) { m_dirty = dirty; }
    CFileWatcher& GetWatcher() { return m_watcher; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Layout();
    void InvalidateShownRows() { m_shownValid = false; }
    void DeleteRow(CHistoryItemRow* row, bool* groupRemoved);
    void ForgetRow(CHistoryRow* row);
    void WatchFolder(const wxString& folder);
    // A listed recording whose file changed: moved to its new date group
    // when its creation time changed.
    void OnFileModified(const wxString& path);
    void OnFileRenamed(const wxString& folder, const wxString& oldName, const wxString& newName);
    // Changes were lost: every recording listed in the folder is looked at
    // again; the paths looked at are added to `checked`.
    void RecheckFolder(const wxString& folder, std::vector<wxString>* checked);
    void SelectItemAtOffset(int step);
    // Logs a listed recording renamed to a name that is not UTF-8.
    void ReportUnlistableName(const wxString& oldPath, const wxString& folder, const wxString& name);

    CHistoryListContext m_context;
    IHistoryListView* m_view = nullptr;
    CHistoryRows m_rows;
    CFileWatcher m_watcher;
    BOOL m_dirty = FALSE;
    BOOL m_loading = FALSE;
    // The file could not be read as a history: it is kept aside before the
    // first write replaces it.
    bool m_keepUnreadableFile = false;
    CTime m_groupedAt;
    std::list<wxString> m_pending;
    bool m_pendingTimerRuns = false;

    mutable std::vector<CHistoryRow*> m_shown;
    mutable bool m_shownValid = false;
    CHistoryRow* m_current = nullptr;
    CHistoryRow* m_anchor = nullptr;

    BOOL m_searchMode = FALSE;
    wxString m_searchText;
    std::set<CHistoryGroupRow*> m_expandedBySearch;
};
