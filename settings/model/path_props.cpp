/*
 * Implements the file, folder and accent-colour settings and the recording folder with its
 * history. Existence checks call stat on the UTF-8 form of the path. File and folder settings
 * store a path chosen by browsing and fall back to m_defaultText while empty. The recording folder
 * keeps built-in entries at the front of its history and writes at most kMaxUserItems user entries
 * as History child elements. On load it keeps only user entries whose folder still exists, and
 * when its own folder is gone it switches to the first history entry.
 */
#include "settings/model/path_props.h"

#include <sys/stat.h>

#include "platform/core/text.h"

BOOL DirectoryExists(const wxString& path)
{
    struct stat st {};
    // An empty path gives FALSE without calling stat. stat follows symbolic links, so a link to a
    // directory counts as a directory.
    return !path.empty() && ::stat(text::ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

BOOL RegularFileExists(const wxString& path)
{
    struct stat st {};
    return !path.empty() && ::stat(text::ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? TRUE : FALSE;
}

namespace {
const char* const kAccents[] = {"Blue", "Brown", "Green", "Lime", "Magenta", "Orange", "Pink", "Purple", "Red", "Teal"};
}

CAccentColorProp::CAccentColorProp(CPropsProvider* provider, const wxString& name, const wxString& description)
    : CAppProp(provider, name, SettingId::kAccentColor, CPropValue::Text(wxS("Blue")), description)
{
    for (const char* accent : kAccents)
        AddOption(wxString::FromAscii(accent));
    AllowEdit(FALSE);
}

int CAccentColorProp::GetColorIndex() const
{
    // The index of the value in the accent list: "Teal" gives 9. "Blue" (index 0), a value not in
    // the list (-1) and any index outside 1..9 all give 0.
    const int index = FindOption(FormatValue());
    return index >= 1 && index <= 9 ? index : 0;
}

CAppFileProp::CAppFileProp(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& description)
    : CAppProp(provider, name, id, CPropValue::Text(wxString()), description)
{
    SetValueButton(TRUE);
    AllowEdit(FALSE);
}

// Checks the stored text, not GetPath, so an empty value is FALSE even when a default path is set.
BOOL CAppFileProp::Exists() const { return RegularFileExists(FormatValue()); }

wxString CAppFileProp::GetPath() const
{
    const wxString value = FormatValue();
    // An empty value stands for the default path.
    return value.empty() ? m_defaultText : value;
}

void CAppFileProp::OnBrowseResult(const wxString& chosenPath)
{
    // An empty chosenPath leaves the value as it is and skips OnFileChosen. The row is still
    // redrawn and the change notification is still sent.
    if (!chosenPath.empty()) {
        StoreValueDirectly(CPropValue::Text(chosenPath));
        OnFileChosen();
    }
    Redraw();
    NotifyChanged();
}

CAppFolderProp::CAppFolderProp(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& description)
    : CAppProp(provider, name, id, CPropValue::Text(wxString()), description)
{
    SetValueButton(TRUE);
    AllowEdit(FALSE);
}

wxString CAppFolderProp::GetPath() const
{
    const wxString value = FormatValue();
    return value.empty() ? m_defaultText : value;
}

void CAppFolderProp::OnBrowseResult(const wxString& chosenPath)
{
    if (!chosenPath.empty())
        StoreValueDirectly(CPropValue::Text(chosenPath));
    Redraw();
    NotifyChanged();
}

// A non-empty display name forces the item to be pinned, whatever `pinned` says.
CRecFolderHistoryItem::CRecFolderHistoryItem(const wxString& path, BOOL pinned, const wxString& displayName)
    : m_path(path), m_pinned(displayName.empty() ? pinned : TRUE), m_displayName(displayName)
{
}

wxString CRecFolderHistoryItem::GetDisplayText() const
{
    if (!m_displayName.empty())
        return m_displayName;
    wxString path = m_path;
    // Trailing slashes are stripped, but a lone "/" is kept; "/home/u/Videos/" gives "Videos". For
    // "/" the leaf is empty, so the full path is shown.
    while (path.length() > 1 && path.EndsWith(wxS("/")))
        path.RemoveLast();
    const int slash = path.Find('/', true);
    const wxString leaf = slash == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(slash) + 1);
    return leaf.empty() ? m_path : leaf;
}

CRecFolderProp::CRecFolderProp(CPropsProvider* provider, const wxString& name, const wxString& description,
                               const wxString& recordingsFolder, const wxString& desktopFolder)
    : CAppFolderProp(provider, name, SettingId::kRecordingFolder, description)
{
    // Both built-in entries are pinned, with display names. The desktop entry is skipped when no
    // desktop folder is given.
    m_history.emplace_back(recordingsFolder, TRUE, wxS("My Vantyrals"));
    if (!desktopFolder.empty())
        m_history.emplace_back(desktopFolder, TRUE, wxS("Desktop"));
    // The recordings folder becomes both the default and the committed value, so the new setting
    // starts out unmodified.
    m_defaultText = recordingsFolder;
    StoreValueDirectly(CPropValue::Text(recordingsFolder));
    CommitModifiedValue();
}

int CRecFolderProp::IndexOf(const wxString& path) const
{
    for (size_t i = 0; i < m_history.size(); ++i)
        if (m_history[i].GetPath() == path)
            return static_cast<int>(i);
    return -1;
}

BOOL CRecFolderProp::IsPinned(const wxString& path) const
{
    const int index = IndexOf(path);
    return index >= 0 ? m_history[static_cast<size_t>(index)].IsPinned() : FALSE;
}

void CRecFolderProp::Sort()
{
    // Built-in entries move to the front, and stable_partition keeps the order within each side.
    std::stable_partition(m_history.begin(), m_history.end(),
                          [](const CRecFolderHistoryItem& item) { return item.IsBuiltIn(); });
}

void CRecFolderProp::KeepBuiltIns()
{
    std::erase_if(m_history, [](const CRecFolderHistoryItem& item) { return !item.IsBuiltIn(); });
}

BOOL CRecFolderProp::AddToHistory(const wxString& path, BOOL pinned)
{
    if (path.empty())
        return FALSE;
    const int index = IndexOf(path);
    if (index >= 0) {
        // A built-in path stays where it is. A user path that is already present is removed and
        // reinserted just after the built-ins, which moves it to the top of the user entries.
        if (m_history[static_cast<size_t>(index)].IsBuiltIn())
            return TRUE;
        m_history.erase(m_history.begin() + index);
    }
    auto firstUser = std::find_if(m_history.begin(), m_history.end(),
                                  [](const CRecFolderHistoryItem& item) { return !item.IsBuiltIn(); });
    m_history.insert(firstUser, CRecFolderHistoryItem(path, pinned, wxString()));
    Sort();
    return TRUE;
}

BOOL CRecFolderProp::SetFolder(const wxString& path, BOOL pinned)
{
    // SetString sets the value first. The return value comes from AddToHistory and is FALSE only
    // for an empty path.
    SetString(path);
    return AddToHistory(path, pinned);
}

void CRecFolderProp::WriteValueAttrs(pugi::xml_node element)
{
    CAppFolderProp::WriteValueAttrs(element);
    int written = 0;
    for (const CRecFolderHistoryItem& item : m_history) {
        if (item.IsBuiltIn())
            continue;
        // `written` counts user entries, and once kMaxUserItems have been written the rest are
        // dropped. Built-ins are skipped because ReadValueAttrs keeps the ones already present.
        if (written++ == kMaxUserItems)
            break;
        pugi::xml_node history = element.append_child("History");
        SetAttrText(history, "folder", item.GetPath());
        SetAttrText(history, "pinned", item.IsPinned() ? wxS("yes") : wxS("no"));
        SetAttrText(history, "display_name", wxString());
    }
}

BOOL CRecFolderProp::ReadValueAttrs(pugi::xml_node element)
{
    if (!CAppFolderProp::ReadValueAttrs(element))
        return FALSE;
    // User entries are cleared before reading, so a second load does not duplicate them; built-ins
    // stay.
    KeepBuiltIns();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || !EqualsNoCase(text::FromUtf8(child.name()), wxS("History")))
            continue;
        const wxString folder = AttrText(child, "folder", wxString());
        // Entries with an empty folder, or a folder that is no longer a directory, are dropped on
        // load.
        if (folder.empty() || !DirectoryExists(folder))
            continue;
        m_history.emplace_back(folder, ReadsAsTrue(AttrText(child, "pinned", wxString())) ? TRUE : FALSE,
                               AttrText(child, "display_name", wxString()));
    }
    // If the stored folder is missing, the first history entry replaces it; that entry is a
    // built-in whenever any built-in was kept.
    if (!DirectoryExists(GetPath()) && !m_history.empty())
        SetString(m_history.front().GetPath());
    Sort();
    return TRUE;
}
