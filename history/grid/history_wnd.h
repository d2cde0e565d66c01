#pragma once
// CBaseHistoryWnd: the Capture History's grid. A search bar across the top
// (the context-menu button, the search edit and, while searching, the clear
// button) and below it one column of rows: group rows that name a date
// ("Today", "Monday", "Last Week", "March", "2013 Year") with the
// recordings made then under them. The rows, their file and their keeping
// in step with the disk belong to its CHistoryList; this window draws them
// and turns the user's mouse and keys into the history's commands:
//
//  - Enter and a double click open the recordings with the desktop's
//    default application for them;
//  - the context menu (right button, the menu key, the bar's button) offers
//    the applications for them and the history's own commands;
//  - dragging selected recordings out hands them to the drop target;
//  - the search edit filters the list to the recordings whose title holds
//    the text, in a flat list without groups;
//  - resting the pointer on a recording shows its tooltip.
//
// Its state (the column's visibility, width and order, the field chooser's
// place) is kept in the Workspace settings 12001 to 12006.
//
// Ownership: a child window of the history frame, destroyed with it. UI
// thread only.

#include <functional>
#include <memory>
#include <vector>

#include <wx/imaglist.h>
#include <wx/panel.h>

#include "history/grid/history_tooltip.h"
#include "history/grid/shell_context_menu.h"
#include "history/model/history_list.h"

class wxTextCtrl;
class CHstBarButton;
class CHstContextMenuButton;
class CHstSearchEdit;
class CPropsProvider;

struct CHistoryWndContext {
    wxString historyFilePath;      // History.xml
    wxString productName;          // "Korvel Vantyra"
    wxString productVersion;       // "3.4.0"
    CPropsProvider* workspace = nullptr;  // the grid's layout settings; may be null
    std::function<CTime()> clock;  // the time now; empty for the system's clock
};

class CBaseHistoryWnd : public wxPanel, public IShellContextMenuHandler, protected IHistoryListView {
public:
    static constexpr int kContextMenuButtonId = 199;
    static constexpr int kColumnCount = 1;

    CBaseHistoryWnd(wxWindow* parent, wxWindowID id, const CHistoryWndContext& context);
    ~CBaseHistoryWnd() override;

    // The recording under the point of the rows' window, if any.
    BOOL GetItemPathAt(wxPoint rowsPoint, wxString* path) const;
    // The context-menu button is enabled exactly while something is selected.
    void UpdateMenuButtonState();

    BOOL LoadHistory() { return m_list.LoadHistory(); }
    BOOL SaveHistory() { return m_list.SaveHistory(); }
    BOOL ReloadHistory();
    std::vector<wxString> GetSelectedPaths(bool firstOnly) const { return m_list.GetSelectedPaths(firstOnly); }
    void PostAddFile(const wxString& path) { m_list.PostAddFile(path); }
    // Adds the recording now, with any queued ones, and selects it in sight:
    // a key typed into the grid right after sees it selected.
    void AddFileNow(const wxString& path);
    CHistoryItemRow* AddFile(const wxString& path, BOOL redraw) { return m_list.AddFile(path, redraw); }
    BOOL RemoveFile(const wxString& path, BOOL redraw) { return m_list.RemoveFile(path, redraw); }
    CHistoryItemRow* FindItemRow(const wxString& path) const { return m_list.FindItemRow(path); }
    CHistoryGroupRow* FindGroupRow(const wxString& caption) const { return m_list.FindGroupRow(caption); }
    wxString GetDateGroupCaption(CTime date, int* key) const { return m_list.GetDateGroupCaption(date, key); }
    void SelectFirstItem() { m_list.SelectFirstItem(); }
    void SelectNextItem() { m_list.SelectNextItem(); }
    void SelectPrevItem() { m_list.SelectPrevItem(); }

    // Opens the recordings with the default application of their type: the
    // path given, or without one every selected recording (a selected group
    // row is expanded or collapsed instead). FALSE when there was nothing
    // to open or no application could be started.
    BOOL OpenFiles(const wxString& path = wxString());
    // Shows the recording in the file manager, selected.
    BOOL OpenFileLocation(const wxString& path);
    BOOL PublishFile(const wxString& path);
    BOOL CopyPathToClipboard(const wxString& text);

    // Whether the point of the rows' window lies on a row.
    BOOL IsPointOnContent(wxPoint rowsPoint) const;

    // Workspace state and the rows (read from History.xml; only the newest
    // group is left expanded, its first recording selected).
    BOOL LoadState();
    // Workspace state, then History.xml when the rows changed.
    BOOL SaveState();
    // The look changed: the grid takes its colours from the visual manager.
    void ApplyVisualManagerColors();

    void ShowSearchBar(BOOL show);
    BOOL IsSearchBarShown() const { return m_searchBarShown; }
    BOOL SetColumnFilter(int column, const wxString& text);
    void SetSearchMode(BOOL on);
    // Every search text emptied and the list focused.
    void ClearFilter();
    void FocusRows();
    // The grid's keyboard focus is its list of rows.
    void SetFocus() override { FocusRows(); }

    // The selection's context menu at the screen point; -1, -1 (the
    // keyboard) puts it at the current row.
    void OnContextMenu(POINT screenPoint);
    void OnContextMenuButton();
    // Drags the selected recordings out; FALSE when nothing is selected.
    BOOL OnBeginDrag();

    // IShellContextMenuHandler: the base adds and carries out nothing.
    void AddMenuItems(CShellContextMenu& host, CMenuEntries& menu) override;
    void OnMenuCommand(const std::vector<wxString>& paths, int id) override;

    const CHistoryWndContext& GetContext() const { return m_context; }
    CHistoryList& GetList() { return m_list; }
    const CHistoryList& GetList() const { return m_list; }
    wxWindow* GetRowsWindow() const;
    wxTextCtrl* GetSearchEdit() const;
    wxWindow* GetMenuButton() const;
    wxWindow* GetClearButton() const;
    CVntRecHstToolTipCtrl* GetToolTip() const { return m_toolTip.get(); }
    int GetRowHeight() const { return m_rowHeight; }
    // The row's rectangle in the rows' window; empty when it is not shown
    // or scrolled out of sight.
    wxRect GetRowRect(const CHistoryRow* row) const;
    bool IsColumnVisible() const { return m_columnVisible; }
    // Whether a drag of recordings is under way.
    bool IsDragging() const { return m_dragging; }

    // The rows' window calls these.
    void DrawRows(wxDC& dc, const wxRect& clientRect, size_t firstRow, size_t endRow);
    void OnRowsMouse(wxMouseEvent& event);
    void OnRowsKey(wxKeyEvent& event);
    void OnRowsContextMenu(wxContextMenuEvent& event);

protected:
    // IHistoryListView
    void LayoutRows() override;
    void EnsureRowVisible(CHistoryRow* row) override;
    void FileChanged(const wxString& path) override;

private:
    class CRowsWindow;

    CHistoryRow* RowAt(wxPoint rowsPoint) const;
    long IndexOf(const CHistoryRow* row) const;
    bool IsOnExpander(const CHistoryRow* row, wxPoint rowsPoint) const;
    void LayoutFilterBar();
    void OnSize(wxSizeEvent& event);
    void LoadImages();
    void DrawRow(wxDC& dc, const CHistoryRow* row, const wxRect& rect);
    void ToggleGroup(CHistoryGroupRow* group);
    void StartDragTracking(wxPoint rowsPoint, bool rightButton);
    void StopDragTracking();
    // Relays pointer motion to the tooltip: the path under the pointer moved.
    void OnPointerMoved(wxPoint rowsPoint);
    // The rows moved under a resting pointer: a tip shown for a recording
    // that is no longer under it goes.
    void KeepTipOnItsRow();
    wxString GetTipPath();
    void SelectionChanged();

    CHistoryWndContext m_context;
    CHistoryList m_list;
    CRowsWindow* m_rowsWindow = nullptr;
    CHstContextMenuButton* m_menuButton = nullptr;
    CHstSearchEdit* m_searchEdit = nullptr;
    CHstBarButton* m_clearButton = nullptr;
    std::unique_ptr<CVntRecHstToolTipCtrl> m_toolTip;
    wxImageList m_images;
    int m_imageSize = 16;
    int m_rowHeight = 0;
    wxFont m_groupFont;
    wxColour m_clrHighlighted;
    wxColour m_clrPressed;

    BOOL m_searchBarShown = FALSE;
    bool m_columnVisible = true;
    int m_columnWidth = 120;
    std::vector<DWORD> m_columnOrder{0};
    RECT m_fieldChooserRect{};
    BOOL m_fieldChooserVisible = FALSE;

    // Tooltip state: the last path a tip was given, and whether the pointer
    // has since moved to another recording.
    wxString m_lastTipPath;
    bool m_tipPathChanged = false;

    long m_hoverIndex = -1;
    bool m_tracking = false;
    bool m_rightButtonDrag = false;
    bool m_dragging = false;
    wxPoint m_trackStart;
    // A press on a row of a selection of several: it becomes the only one
    // selected when the button comes up without a drag.
    CHistoryRow* m_selectOnRelease = nullptr;
};
