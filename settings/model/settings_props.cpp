#include "settings/model/settings_props.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/text.h"
#include "platform/ipc/private_files.h"
#include "platform/messages/messages.h"
#include "settings/model/config_file_watcher.h"
#include "settings/model/settings_messages.h"
#include "settings/model/xml_file.h"

namespace {
IProfileNameDialog* g_nameDialog = nullptr;

bool IsProfileElement(pugi::xml_node node)
{
    return node.type() == pugi::node_element && EqualsNoCase(text::FromUtf8(node.name()), wxS("Profile"));
}

pugi::xml_node FindProfileIn(const pugi::xml_node& root, const wxString& exactName)
{
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling())
        if (IsProfileElement(node) && AttrText(node, "name", wxString()) == exactName)
            return node;
    return pugi::xml_node();
}

// The setting's element in `from` (a Profile element) replaces the one in
// `to`, groups made where `to` lacks them. TRUE when `to` changed.
bool CopySettingElement(CAppProp* prop, const pugi::xml_node& from, pugi::xml_node to)
{
    std::vector<CAppProp*> chain;  // the top-level group first
    for (CAppProp* item = prop; item; item = item->GetParent())
        chain.insert(chain.begin(), item);
    pugi::xml_node source = from;
    for (CAppProp* item : chain)
        if (!(source = FindPropElement(source, item->GetXmlTag(), item->GetName())))
            return false;  // not written to the file (a password, say)
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        pugi::xml_node next = FindPropElement(to, chain[i]->GetXmlTag(), chain[i]->GetName());
        if (!next) {
            next = to.append_child(text::ToUtf8(chain[i]->GetXmlTag()).c_str());
            SetAttrText(next, "name", chain[i]->GetName());
        }
        to = next;
    }
    if (pugi::xml_node old = FindPropElement(to, prop->GetXmlTag(), prop->GetName())) {
        to.insert_copy_after(source, old);
        to.remove_child(old);
    } else {
        to.append_copy(source);
    }
    return true;
}
}  // namespace

void SetProfileNameDialog(IProfileNameDialog* dialog) { g_nameDialog = dialog; }
IProfileNameDialog* GetProfileNameDialog() { return g_nameDialog; }

CSettingsProps::CSettingsProps() = default;

CSettingsProps::~CSettingsProps()
{
    // Normally stopped by the final save; never leave the thread running.
    if (m_watcher)
        StopFileWatcher(TRUE);
}

wxString CSettingsProps::GetComment() { return wxString::Format(wxS("%s configuration"), GetDisplayName()); }

int CSettingsProps::FindProfile(const wxString& name) const
{
    for (size_t i = 0; i < m_profiles.size(); ++i)
        if (EqualsNoCase(m_profiles[i], name))
            return static_cast<int>(i);
    return -1;
}

pugi::xml_node CSettingsProps::FindProfileElement(const wxString& exactName) const
{
    return FindProfileIn(m_root, exactName);
}

void CSettingsProps::UpdateCurrentIndex() { m_currentIndex = FindProfile(m_currentName); }

void CSettingsProps::SendProfileMessages(BOOL settingsApply)
{
    SendToMainWindow(UWM_PROFILE_CHANGED, 0, 0);
    if (settingsApply)
        SendToMainWindow(UWM_SETTINGS_APPLY, 0, 0);
}

void CSettingsProps::BuildFreshDocument()
{
    m_document.reset();
    m_root = BuildDocument(m_document);
    m_currentName = wxS("Default profile");
    pugi::xml_node profile = m_root.append_child("Profile");
    SetAttrText(profile, "name", m_currentName);
    m_profiles.assign(1, m_currentName);
    AfterLoad(TRUE);
}

BOOL CSettingsProps::Load(const wxString& path)
{
    if (path != m_filePath)
        FinishBackgroundSaves();  // they belong to the other file
    pugi::xml_document parsed;
    settings_xml::CFileIdentity identity;
    std::string bytes;
    const BOOL exists = settings_xml::FileExists(path);
    // Only a document with the program's own root is a settings file.
    const bool usable = exists && settings_xml::LoadDocument(parsed, path, &identity, &bytes) && FindRoot(parsed);
    if (!usable && m_root) {
        // A document is loaded already: a file that cannot be used now (an
        // outside edit caught half written, another program's file named on
        // the command line) changes nothing. A save finds it again and keeps
        // it aside before writing.
        return FALSE;
    }
    if (usable)
        NoteFileRead(&bytes);
    else if (exists)
        SetAsideUnusableFile(path);
    else
        NoteFileRead(nullptr);

    m_filePath = path;
    m_fileIdentity = identity;
    m_profiles.clear();
    m_currentName.clear();
    m_unsaved = CUnsavedChanges();
    BOOL cleaned = FALSE;
    if (usable) {
        m_document.reset(parsed);
        m_root = FindRoot(m_document);
        cleaned = CleanDocument(m_root);
        m_currentName = AttrText(m_root, "Profile", wxString());
        ReadProfileList();
        if (m_profiles.empty()) {
            // The root holds no profile (perhaps it names one it lacks): the
            // named one, or the default one, is made from the values in
            // memory, and everything else in the file stays as it was.
            if (m_currentName.empty())
                m_currentName = wxS("Default profile");
            SetAttrText(m_root.append_child("Profile"), "name", m_currentName);
            m_profiles.push_back(m_currentName);
        }
    }
    if (!m_profiles.empty()) {
        SettleCurrentProfile();
        LoadProfile(m_currentName);
    } else {
        BuildFreshDocument();
    }
    UpdateCurrentIndex();
    StartFileWatcher();
    SetModified(cleaned);
    return usable ? TRUE : FALSE;
}

void CSettingsProps::ReadProfileList()
{
    m_profiles.clear();
    for (pugi::xml_node node = m_root.first_child(); node; node = node.next_sibling()) {
        const wxString name = AttrText(node, "name", wxString());
        if (IsProfileElement(node) && !name.empty()) {
            // The element carries the name as the list holds it: bytes that
            // are not UTF-8 became U+FFFD, and the element must still be
            // found by that name.
            SetAttrText(node, "name", name);
            m_profiles.push_back(name);
        }
    }
}

void CSettingsProps::SettleCurrentProfile()
{
    int index = FindProfile(m_currentName);
    if (index < 0)
        index = FindProfile(wxS("Default Profile"));
    if (index < 0)
        index = 0;
    m_currentName = m_profiles[static_cast<size_t>(index)];
}

BOOL CSettingsProps::ReloadFile()
{
    // A change seen from now on may come after what is read here.
    m_reloadRequested = false;
    // The program's own save, reported before the saver told the watcher of
    // it, is nothing new.
    std::string onDisk;
    if (ReadRegularFile(m_filePath, settings_xml::kMaxSettingsFileBytes, &onDisk) == ReadResult::kRead &&
        m_saver.IsKnownVersion(onDisk))
        return TRUE;
    const wxString profile = m_currentName;
    const CUnsavedChanges unsaved = m_unsaved;
    pugi::xml_document ours;
    if (!unsaved.empty()) {
        StoreProfile(m_currentName);  // the tree's values into the document
        ours.reset(m_document);
    }
    if (!Load(m_filePath))
        return FALSE;
    const BOOL cleaned = IsModified();
    BOOL carried = FALSE;
    if (!unsaved.empty()) {
        carried = CarryOver(FindRoot(ours), unsaved);
        m_unsaved = unsaved;  // still not written
        ReadProfileList();
        SettleCurrentProfile();
        UpdateCurrentIndex();
    }
    if (!SelectProfile(profile, FALSE, TRUE))
        SelectProfile(m_currentName, FALSE, TRUE);
    // What was read needs no writing back; the program's changes carried
    // over, or another current profile, do.
    SetModified(cleaned || carried || m_currentName != AttrText(m_root, "Profile", wxString()));
    return TRUE;
}

BOOL CSettingsProps::CarryOver(const pugi::xml_node& ours, const CUnsavedChanges& unsaved)
{
    BOOL changed = FALSE;
    for (const wxString& name : unsaved.removedProfiles) {
        if (pugi::xml_node element = FindProfileElement(name)) {
            m_root.remove_child(element);
            changed = TRUE;
        }
    }
    for (const wxString& name : unsaved.madeProfiles) {
        if (pugi::xml_node element = FindProfileIn(ours, name)) {
            PutProfile(element);
            changed = TRUE;
        }
    }
    for (const auto& [name, id] : unsaved.settings) {
        const pugi::xml_node from = FindProfileIn(ours, name);
        CPropRef prop(FindProp(id));
        if (!from || !prop || std::find(unsaved.madeProfiles.begin(), unsaved.madeProfiles.end(), name) !=
                                  unsaved.madeProfiles.end())
            continue;
        if (pugi::xml_node to = FindProfileElement(name)) {
            changed = CopySettingElement(prop.get(), from, to) || changed;
        } else {
            // Deleted outside while it held a change of the program's: kept.
            PutProfile(from);
            changed = TRUE;
        }
    }
    return changed;
}

void CSettingsProps::PutProfile(const pugi::xml_node& profile)
{
    const wxString name = AttrText(profile, "name", wxString());
    if (pugi::xml_node old = FindProfileElement(name)) {
        m_root.insert_copy_after(profile, old);
        m_root.remove_child(old);
        return;
    }
    for (pugi::xml_node before = profile.previous_sibling(); before; before = before.previous_sibling()) {
        if (!IsProfileElement(before))
            continue;
        if (pugi::xml_node after = FindProfileElement(AttrText(before, "name", wxString()))) {
            m_root.insert_copy_after(profile, after);
            return;
        }
    }
    // No profile before it is in the document: it goes first.
    for (pugi::xml_node first = m_root.first_child(); first; first = first.next_sibling()) {
        if (IsProfileElement(first)) {
            m_root.insert_copy_before(profile, first);
            return;
        }
    }
    m_root.append_copy(profile);
}

BOOL CSettingsProps::Save(const wxString& path, BOOL final)
{
    if (final)
        FinishBackgroundSaves();
    StopFileWatcher(final);
    SetAttrText(m_root, "version", m_version);
    SetAttrText(m_root, "Profile", m_currentName);
    StoreProfile(m_currentName);
    // Every change, profile switch, rename and delete marks the provider
    // again, so a written file needs no second write until then.
    WriteIfModified(m_document, path, final);
    return TRUE;
}

void CSettingsProps::OnSaveFinished()
{
    // Watched again, as the file now is, once no save of the program's is
    // under way: its own writes are never reported, and an edit made
    // meanwhile is found on attaching.
    if (m_watcher && !m_saver.IsBusy())
        StartFileWatcher();
}

BOOL CSettingsProps::LoadProfile(const wxString& name)
{
    pugi::xml_node element = FindProfileElement(name);
    if (!element)
        return FALSE;
    ReadProps(element);
    AfterLoad(TRUE);
    return TRUE;
}

BOOL CSettingsProps::StoreProfile(const wxString& name)
{
    pugi::xml_node element = FindProfileElement(name);
    if (!element)
        return FALSE;
    pugi::xml_node previous = element.previous_sibling();
    pugi::xml_node next = element.next_sibling();
    if (!m_root.remove_child(element))
        return FALSE;
    pugi::xml_node fresh;
    if (previous)
        fresh = m_root.insert_child_after("Profile", previous);
    else if (next)
        fresh = m_root.insert_child_before("Profile", next);
    else
        fresh = m_root.append_child("Profile");
    if (!fresh)
        return FALSE;
    SetAttrText(fresh, "name", name);
    WriteProps(fresh);
    return TRUE;
}

void CSettingsProps::StartFileWatcher()
{
    if (!m_watcher)
        m_watcher = std::make_unique<CConfigFileWatcher>();
    m_watcher->Watch(this, m_filePath, m_fileIdentity);
}

void CSettingsProps::StopFileWatcher(BOOL deleteWatcher)
{
    if (!m_watcher)
        return;
    if (deleteWatcher) {
        m_watcher->Detach();
        m_watcher->RemoveAllDirectories();
        m_watcher.reset();
    } else {
        m_watcher->Detach();
    }
}

BOOL CSettingsProps::PostReloadRequest()
{
    // The reload asked for already reads this change too.
    if (m_reloadRequested.exchange(true))
        return TRUE;
    const HWND window = GetSettingsMainWindow();
    if (!window || !PostMessage(window, UWM_CONFIG_FILE_CHANGED, 0, 0)) {
        m_reloadRequested = false;
        return FALSE;
    }
    return TRUE;
}

BOOL CSettingsProps::OnPropChanged(CAppProp* prop, BOOL userChange)
{
    if (userChange && prop && !m_currentName.empty()) {
        const std::pair<wxString, SettingId> change(m_currentName, prop->GetID());
        if (std::find(m_unsaved.settings.begin(), m_unsaved.settings.end(), change) == m_unsaved.settings.end())
            m_unsaved.settings.push_back(change);
    }
    return CPropsProvider::OnPropChanged(prop, userChange);
}

void CSettingsProps::NoteMadeProfile(const wxString& name) { m_unsaved.madeProfiles.push_back(name); }

void CSettingsProps::NoteRemovedProfile(const wxString& name)
{
    std::erase_if(m_unsaved.settings, [&name](const auto& change) { return change.first == name; });
    // A profile the file never had is only forgotten.
    if (std::erase(m_unsaved.madeProfiles, name) == 0)
        m_unsaved.removedProfiles.push_back(name);
}

void CSettingsProps::FillList(IPropertyList* list, BOOL redraw, BOOL relayout, SettingId groupId)
{
    CPropsProvider::FillList(list, redraw, relayout, groupId);
    SendToMainWindow(UWM_PROFILE_CHANGED, 0, 0);
}

BOOL CSettingsProps::SelectProfile(const wxString& name, BOOL storeOld, BOOL force)
{
    if (!force && EqualsNoCase(name, m_currentName))
        return TRUE;
    // The element is found by its stored spelling.
    const int index = FindProfile(name);
    const wxString stored = index >= 0 ? m_profiles[static_cast<size_t>(index)] : name;
    if (storeOld && !StoreProfile(m_currentName))
        return FALSE;
    if (!LoadProfile(stored))
        return FALSE;
    m_currentName = stored;
    UpdateCurrentIndex();
    SendProfileMessages(TRUE);
    return TRUE;
}

wxString CSettingsProps::MakeUniqueProfileName(const wxString& name) const
{
    if (FindProfile(name) < 0)
        return name;
    for (int n = 1;; ++n) {
        const wxString candidate = wxString::Format(wxS("%s%d"), name, n);
        if (FindProfile(candidate) < 0)
            return candidate;
    }
}

BOOL CSettingsProps::CloneProfile(const wxString& requested)
{
    if (!StoreProfile(m_currentName))
        return FALSE;
    const int index = FindProfile(m_currentName);
    pugi::xml_node element = FindProfileElement(m_currentName);
    if (index < 0 || !element)
        return FALSE;
    const wxString name = MakeUniqueProfileName(requested);
    pugi::xml_node copy = m_root.insert_copy_after(element, element);
    if (!copy)
        return FALSE;
    SetAttrText(copy, "name", name);
    m_profiles.insert(m_profiles.begin() + index + 1, name);
    NoteMadeProfile(name);
    return SelectProfile(name, TRUE, FALSE);
}

BOOL CSettingsProps::RenameProfile(const wxString& requested)
{
    if (EqualsNoCase(requested, m_currentName))
        return TRUE;
    const wxString name = MakeUniqueProfileName(requested);
    const int index = FindProfile(m_currentName);
    pugi::xml_node element = FindProfileElement(m_currentName);
    if (index < 0 || !element)
        return FALSE;
    SetAttrText(element, "name", name);
    m_profiles[static_cast<size_t>(index)] = name;
    // Under the new name the profile is one the file does not have yet; a
    // reload carries it over whole.
    NoteRemovedProfile(m_currentName);
    NoteMadeProfile(name);
    m_currentName = name;
    // The file must learn the new name at the next save.
    MarkModified();
    SendProfileMessages(FALSE);
    return TRUE;
}

BOOL CSettingsProps::DeleteProfile()
{
    if (m_profiles.size() < 2)
        return FALSE;
    const int index = FindProfile(m_currentName);
    pugi::xml_node element = FindProfileElement(m_currentName);
    if (index < 0 || !element)
        return FALSE;
    const size_t successorIndex = static_cast<size_t>(index) + 1 < m_profiles.size() ? index + 1 : index - 1;
    const wxString successor = m_profiles[successorIndex];
    if (!m_root.remove_child(element))
        return FALSE;
    m_profiles.erase(m_profiles.begin() + index);
    NoteRemovedProfile(m_currentName);
    if (!LoadProfile(successor))
        return FALSE;
    m_currentName = successor;
    UpdateCurrentIndex();
    MarkModified();
    SendProfileMessages(TRUE);
    return TRUE;
}

BOOL CSettingsProps::AppendProfileMenu(IProfileMenu* menu, BOOL shortMenu)
{
    if (!menu)
        return FALSE;
    const size_t count = std::min<size_t>(m_profiles.size(), kMaxProfileMenuItems);
    for (size_t i = 0; i < count; ++i) {
        const BOOL current = EqualsNoCase(m_profiles[i], m_currentName) ? TRUE : FALSE;
        menu->AppendItem(ID_PROFILE_FIRST + static_cast<UINT>(i), m_profiles[i], current, current);
    }
    menu->AppendSeparator();
    if (shortMenu) {
        menu->AppendItem(ID_PROFILE_MANAGE, wxS("Manage profiles..."), FALSE, FALSE);
    } else {
        if (m_profiles.size() < 19)
            menu->AppendItem(ID_PROFILE_CLONE, wxS("Clone Current Profile As..."), FALSE, FALSE);
        menu->AppendItem(ID_PROFILE_RENAME, wxS("Rename Current Profile..."), FALSE, FALSE);
        if (m_profiles.size() > 1)
            menu->AppendItem(ID_PROFILE_DELETE, wxS("Delete Current Profile"), FALSE, FALSE);
    }
    return TRUE;
}

int CSettingsProps::OnProfileCommand(UINT id, HWND parent)
{
    if (id == ID_PROFILE_MANAGE) {
        const HWND window = GetSettingsMainWindow();
        if (window)
            PostMessage(window, WM_COMMAND, ID_PROFILE_MANAGE, 0);
        return 0;
    }
    if (id >= ID_PROFILE_FIRST && id <= ID_PROFILE_LAST) {
        const size_t index = id - ID_PROFILE_FIRST;
        if (index < m_profiles.size() && !EqualsNoCase(m_profiles[index], m_currentName))
            SelectProfile(m_profiles[index], TRUE, FALSE);
        return 0;
    }
    if (id == ID_PROFILE_CLONE || id == ID_PROFILE_RENAME) {
        IProfileNameDialog* dialog = GetProfileNameDialog();
        wxString name;
        if (dialog && dialog->AskProfileName(parent ? parent : GetSettingsMainWindow(), m_currentName, &name)) {
            if (id == ID_PROFILE_CLONE)
                CloneProfile(name);
            else
                RenameProfile(name);
        }
        return 0;
    }
    if (id == ID_PROFILE_DELETE)
        DeleteProfile();
    return 0;
}
