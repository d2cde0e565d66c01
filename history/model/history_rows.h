#pragma once
// The rows of the Capture History: group rows that name a date, each
// followed by the recordings made on it in the order they were added. The
// groups stand in ascending key order (newest first, see date_groups.h).
//
// CHistoryRows owns every row. A recording's path is its identity, compared
// exactly (file names on this system differ by letter case); group captions
// are compared without regard to case. Rows carry the view's state that
// belongs to them: whether a group is expanded and whether a row is
// selected.
//
// Plain objects; one thread (the UI thread) uses them.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"
#include "platform/object/time_value.h"

class CHistoryGroupRow;

// What a row knows of a recording's file: its full path, its title (the
// name without its extension) and its status when the row was made.
struct CRecordingFile {
    wxString fullPath;
    wxString title;
    CTime created;   // the file's birth time, its last write where the file system keeps none
    CTime modified;
    ULONGLONG size = 0;
};

// Reads the file's status; FALSE unless the path is absolute and names a
// regular file (following links) whose status can be read.
BOOL ReadRecordingFile(const wxString& path, CRecordingFile* file);
// The folder part of a full path (without its last '/'; "/" for a file in
// the root) and the name part.
wxString GetFolderOfPath(const wxString& fullPath);
wxString GetNameOfPath(const wxString& fullPath);

class CHistoryRow {
public:
    virtual ~CHistoryRow() = default;
    CHistoryRow(const CHistoryRow&) = delete;
    CHistoryRow& operator=(const CHistoryRow&) = delete;

    virtual bool IsGroup() const = 0;
    // The text the row shows: a group's caption, a recording's file title.
    virtual wxString GetName() const = 0;

    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }

protected:
    CHistoryRow() = default;

private:
    bool m_selected = false;
};

// One recording, with the file's status as it was when the row was made.
class CHistoryItemRow final : public CHistoryRow {
public:
    CHistoryItemRow(CHistoryGroupRow* group, const CRecordingFile& file);

    bool IsGroup() const override { return false; }
    wxString GetName() const override { return m_file.title; }

    const CRecordingFile& GetFile() const { return m_file; }
    const wxString& GetFullPath() const { return m_file.fullPath; }
    // The file title in lower case: what a search looks in.
    const wxString& GetSearchText() const { return m_searchText; }
    CHistoryGroupRow* GetGroup() const { return m_group; }

private:
    CHistoryGroupRow* m_group;
    CRecordingFile m_file;
    wxString m_searchText;
};

class CHistoryGroupRow final : public CHistoryRow {
public:
    CHistoryGroupRow(const wxString& caption, unsigned key) : m_caption(caption), m_key(key) {}

    bool IsGroup() const override { return true; }
    wxString GetName() const override { return m_caption; }

    unsigned GetKey() const { return m_key; }
    bool IsExpanded() const { return m_expanded; }
    void SetExpanded(bool expanded) { m_expanded = expanded; }
    const std::vector<std::unique_ptr<CHistoryItemRow>>& GetItems() const { return m_items; }

private:
    friend class CHistoryRows;
    wxString m_caption;
    unsigned m_key;
    bool m_expanded = true;
    std::vector<std::unique_ptr<CHistoryItemRow>> m_items;
};

class CHistoryRows {
public:
    CHistoryRows() = default;
    CHistoryRows(const CHistoryRows&) = delete;
    CHistoryRows& operator=(const CHistoryRows&) = delete;

    // The first group whose caption equals the text, ignoring case.
    CHistoryGroupRow* FindGroupRow(const wxString& caption) const;
    // The recording with exactly this full path.
    CHistoryItemRow* FindItemRow(const wxString& path) const;

    // A new, expanded group, before the first group with a greater key.
    CHistoryGroupRow* InsertGroup(const wxString& caption, unsigned key);
    // A new recording as the last row of the group.
    CHistoryItemRow* AppendItem(CHistoryGroupRow* group, const CRecordingFile& file);
    // Deletes the recording; its group too when that was its last row (then
    // *groupRemoved is true).
    void RemoveItem(CHistoryItemRow* row, bool* groupRemoved);
    void RemoveGroup(CHistoryGroupRow* group);
    void Clear();

    const std::vector<std::unique_ptr<CHistoryGroupRow>>& GetGroups() const { return m_groups; }
    size_t GetItemCount() const { return m_index.size(); }
    CHistoryItemRow* GetFirstItemRow() const;
    CHistoryItemRow* GetLastItemRow() const;
    // Every row in list order: each group, then its recordings.
    void ForEachRow(const std::function<void(CHistoryRow*)>& visit) const;
    // The full paths of the recordings in list order.
    std::vector<wxString> GetAllPaths() const;

private:
    std::vector<std::unique_ptr<CHistoryGroupRow>> m_groups;
    std::unordered_map<wxString, CHistoryItemRow*> m_index;
};
