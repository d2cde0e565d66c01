/*
 * Reads a recording file's status with statx and keeps CHistoryRows' two structures in step. The
 * group vector owns every row and gives list order. The path index holds pointers into those rows
 * and serves FindItemRow. Every insertion or removal updates both, and the index is always updated
 * before the owning unique_ptr is destroyed.
 */
#include "history/model/history_rows.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/core/text.h"

BOOL ReadRecordingFile(const wxString& path, CRecordingFile* file)
{
    // A relative path would be resolved against the working directory through AT_FDCWD, so only
    // absolute paths pass.
    if (path.empty() || path[0] != '/')
        return FALSE;
    const std::string bytes = text::ToUtf8(path);
    struct statx st {};
    // Without AT_SYMLINK_NOFOLLOW a link is followed, so the link's target must be the regular
    // file.
    if (bytes.empty() ||
        ::statx(AT_FDCWD, bytes.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &st) != 0 ||
        !S_ISREG(st.stx_mode))
        return FALSE;
    file->fullPath = path;
    const wxString name = GetNameOfPath(path);
    // Only the last extension is dropped: "clip.final.mp4" gives "clip.final", a name with no dot
    // is kept whole, and ".mp4" gives an empty title.
    const int dot = name.Find('.', true);
    file->title = dot == wxNOT_FOUND ? name : name.Left(static_cast<size_t>(dot));
    file->modified = CTime(static_cast<LONGLONG>(st.stx_mtime.tv_sec));
    // The kernel sets STATX_BTIME in the mask only when the file system reports a birth time.
    file->created = (st.stx_mask & STATX_BTIME) ? CTime(static_cast<LONGLONG>(st.stx_btime.tv_sec)) : file->modified;
    file->size = st.stx_size;
    return TRUE;
}

wxString GetFolderOfPath(const wxString& fullPath)
{
    // "/a/b.mp4" gives "/a", "/b.mp4" gives "/", and "b.mp4" gives an empty folder.
    const int slash = fullPath.Find('/', true);
    if (slash == wxNOT_FOUND)
        return wxString();
    return slash == 0 ? wxString(wxS("/")) : fullPath.Left(static_cast<size_t>(slash));
}

wxString GetNameOfPath(const wxString& fullPath)
{
    const int slash = fullPath.Find('/', true);
    return slash == wxNOT_FOUND ? fullPath : fullPath.Mid(static_cast<size_t>(slash) + 1);
}

CHistoryItemRow::CHistoryItemRow(CHistoryGroupRow* group, const CRecordingFile& file) : m_group(group), m_file(file)
{
    // Lowered once here, so a search does not lower every title on each pass.
    m_searchText = m_file.title.Lower();
}

CHistoryGroupRow* CHistoryRows::FindGroupRow(const wxString& caption) const
{
    for (const auto& group : m_groups) {
        if (group->GetName().CmpNoCase(caption) == 0)
            return group.get();
    }
    return nullptr;
}

CHistoryItemRow* CHistoryRows::FindItemRow(const wxString& path) const
{
    const auto found = m_index.find(path);
    return found == m_index.end() ? nullptr : found->second;
}

CHistoryGroupRow* CHistoryRows::InsertGroup(const wxString& caption, unsigned key)
{
    // A group whose key equals an existing one's goes after it.
    const auto before = std::find_if(m_groups.begin(), m_groups.end(),
                                     [key](const auto& group) { return group->GetKey() > key; });
    return m_groups.insert(before, std::make_unique<CHistoryGroupRow>(caption, key))->get();
}

CHistoryItemRow* CHistoryRows::AppendItem(CHistoryGroupRow* group, const CRecordingFile& file)
{
    auto row = std::make_unique<CHistoryItemRow>(group, file);
    CHistoryItemRow* added = row.get();
    group->m_items.push_back(std::move(row));
    m_index[added->GetFullPath()] = added;
    return added;
}

void CHistoryRows::RemoveItem(CHistoryItemRow* row, bool* groupRemoved)
{
    *groupRemoved = false;
    CHistoryGroupRow* group = row->GetGroup();
    // Erased while the row is still alive, since the key is read from the row itself.
    m_index.erase(row->GetFullPath());
    std::erase_if(group->m_items, [row](const auto& item) { return item.get() == row; });
    // An emptied group is dropped, so no group stands without recordings.
    if (group->m_items.empty()) {
        RemoveGroup(group);
        *groupRemoved = true;
    }
}

void CHistoryRows::RemoveGroup(CHistoryGroupRow* group)
{
    // The items' index entries go first; erasing the group destroys its items with it.
    for (const auto& item : group->m_items)
        m_index.erase(item->GetFullPath());
    std::erase_if(m_groups, [group](const auto& g) { return g.get() == group; });
}

void CHistoryRows::Clear()
{
    // The index is cleared first because its pointers point into rows the groups own.
    m_index.clear();
    m_groups.clear();
}

CHistoryItemRow* CHistoryRows::GetFirstItemRow() const
{
    for (const auto& group : m_groups) {
        if (!group->m_items.empty())
            return group->m_items.front().get();
    }
    return nullptr;
}

CHistoryItemRow* CHistoryRows::GetLastItemRow() const
{
    for (auto group = m_groups.rbegin(); group != m_groups.rend(); ++group) {
        if (!(*group)->m_items.empty())
            return (*group)->m_items.back().get();
    }
    return nullptr;
}

void CHistoryRows::ForEachRow(const std::function<void(CHistoryRow*)>& visit) const
{
    for (const auto& group : m_groups) {
        visit(group.get());
        for (const auto& item : group->m_items)
            visit(item.get());
    }
}

std::vector<wxString> CHistoryRows::GetAllPaths() const
{
    std::vector<wxString> paths;
    paths.reserve(m_index.size());
    for (const auto& group : m_groups) {
        for (const auto& item : group->m_items)
            paths.push_back(item->GetFullPath());
    }
    return paths;
}
