/*
 * Loads a property tree from its XML file, saves it and serves typed lookups by id. Open declares
 * the tree and calls Load, which reads the root's properties or keeps an unusable file aside, then
 * AfterLoad notifies every mapped property. Save builds a fresh document, has each top-level
 * property write into it and hands it to WriteIfModified. That method either writes through the
 * saver at once or submits the write to the saver's thread, whose completion posts a message to
 * CSaveDoneWindow. Every result, synchronous or posted, ends in TakeSaveResult, which compares the
 * change counter captured at submission with the current one before clearing the modified mark.
 */
#include "settings/model/props_provider.h"

#include <algorithm>
#include <cerrno>

#include "platform/core/text.h"
#include "platform/messages/messages.h"
#include "settings/model/leaf_props.h"
#include "settings/model/save_failure_notice.h"
#include "settings/model/settings_messages.h"
#include "settings/model/xml_file.h"

namespace {
// Installed by the shell. While it is null, save failures and kept-aside files are not reported to
// anyone.
ISaveFailureNotice* g_saveFailureNotice = nullptr;

// Rounds of taking in outside edits one save may go through before it waits
// for the next change: a file rewritten without end must not hold the program.
constexpr int kMaxOutsideEditRounds = 3;
// Posted by the saver's completion callback to the provider's own window, which only ever receives
// this one message from the provider.
constexpr UINT kSaveDoneMessage = WM_USER + 1;
}  // namespace

// Where the saver's thread reports that results wait.
class CPropsProvider::CSaveDoneWindow : public CMessageTarget {
public:
    explicit CSaveDoneWindow(CPropsProvider& owner) : m_owner(owner), m_hwnd(CreateWindowHandle(this)) {}
    ~CSaveDoneWindow() override { DestroyWindowHandle(m_hwnd); }
    HWND GetHandle() const { return m_hwnd; }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        // Results are collected here, on the thread that dispatches the window's messages, rather
        // than on the saver's thread. Any other message is ignored.
        if (message == kSaveDoneMessage)
            m_owner.CollectSaveResults();
        return 0;
    }

private:
    CPropsProvider& m_owner;
    HWND m_hwnd;
};

void SetSaveFailureNotice(ISaveFailureNotice* notice) { g_saveFailureNotice = notice; }
ISaveFailureNotice* GetSaveFailureNotice() { return g_saveFailureNotice; }

CPropsProvider::CPropsProvider() = default;

CPropsProvider::~CPropsProvider()
{
    // The id map's references are released first, then the top-level ones. Swapping the list out
    // empties the member before any property is freed.
    for (auto& [id, prop] : m_map)
        prop->Release();
    m_map.clear();
    std::vector<CAppProp*> top;
    top.swap(m_topLevel);
    for (CAppProp* prop : top)
        prop->Release();
}

BOOL CPropsProvider::Open(const wxString& path, const wxString& rootName, const wxString& version)
{
    // An empty root name or version keeps the current one, which is "app" or "ver" if never set.
    if (!rootName.empty()) {
        m_displayName = rootName;
        m_rootName = ReplaceBlanks(rootName);
    }
    if (!version.empty())
        m_version = ReplaceBlanks(version);
    // A failed declaration returns before the file is touched. A failed load still returns TRUE,
    // and the save that follows writes only if something has marked the provider modified by then.
    if (!CreateProps())
        return FALSE;
    // What a program killed during a save left beside the file.
    settings_xml::RemoveStaleSaveFiles(path);
    if (!Load(path))
        Save(path, FALSE);
    return TRUE;
}

wxString CPropsProvider::ReplaceBlanks(const wxString& text)
{
    wxString copy = text;
    copy.Replace(wxS(" "), wxS("_"));
    return copy;
}

BOOL CPropsProvider::AddProp(CAppProp* prop, CAppProp* parent)
{
    // Null, a second property with an already mapped id, and a property already at the top level
    // are refused, and nothing changes.
    if (!prop)
        return FALSE;
    if (prop->IsMappedById() && m_map.count(prop->GetID()))
        return FALSE;
    if (std::find(m_topLevel.begin(), m_topLevel.end(), prop) != m_topLevel.end())
        return FALSE;
    // A mapped property keeps the AddRef below as the map's reference. For an unmapped sub-item,
    // that AddRef is released again after appending, so the provider keeps no reference on it.
    if (prop->IsMappedById())
        m_map[prop->GetID()] = prop;
    if (parent) {
        // A sub-item of a hidden parent is made hidden too and is hidden before it joins the
        // parent.
        if (!parent->IsVisible())
            prop->SetVisible(FALSE);
        prop->AddRef();
        if (!prop->IsVisible())
            prop->Show(FALSE);
        parent->AppendSubItem(prop);
        if (!prop->IsMappedById())
            prop->Release();
    } else {
        // Top-level properties take no AddRef: the caller's reference becomes the provider's.
        m_topLevel.push_back(prop);
    }
    return TRUE;
}

BOOL CPropsProvider::OnPropChanged(CAppProp*, BOOL)
{
    MarkModified();
    return TRUE;
}

void CPropsProvider::MarkModified()
{
    m_modified = TRUE;
    m_saveDue = TRUE;
    ++m_changeCount;
}

void CPropsProvider::SetModified(BOOL modified)
{
    if (modified) {
        MarkModified();
    } else {
        m_modified = FALSE;
        m_saveDue = FALSE;
    }
}

BOOL CPropsProvider::ReadProps(pugi::xml_node root)
{
    for (CAppProp* prop : m_topLevel) {
        // The extra reference handed to hold keeps the property alive while it reads.
        prop->AddRef();
        CPropRef hold(prop);
        prop->ReadXml(this, root);
    }
    return TRUE;
}

BOOL CPropsProvider::WriteProps(pugi::xml_node root)
{
    for (CAppProp* prop : m_topLevel) {
        prop->AddRef();
        CPropRef hold(prop);
        prop->WriteXml(this, root);
    }
    return TRUE;
}

pugi::xml_node CPropsProvider::FindRoot(const pugi::xml_document& document) const
{
    const std::string rootName = text::ToUtf8(m_rootName);
    // Only element nodes are compared, so the declaration and comment are skipped. The names
    // compare as exact UTF-8.
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element && rootName == node.name())
            return node;
    return pugi::xml_node();
}

void CPropsProvider::SetAsideUnusableFile(const wxString& path)
{
    // An empty result means the file could not be moved. While it still exists, the path is
    // protected so that no save writes over it.
    const wxString keptAs = settings_xml::KeepFileAside(path);
    if (keptAs.empty() && settings_xml::FileExists(path))
        m_protectedPath = path;
    else if (!keptAs.empty() && g_saveFailureNotice)
        g_saveFailureNotice->SettingsFileKeptAside(path, keptAs);
    // The saver is told no file was read, so later saves do not compare against this file's
    // contents.
    NoteFileRead(nullptr);
}

BOOL CPropsProvider::Load(const wxString& path)
{
    // Results of saves still running belong to the previous file and must be taken in before the
    // path changes.
    if (path != m_filePath)
        FinishBackgroundSaves();  // they belong to the other file
    m_filePath = path;
    pugi::xml_document document;
    BOOL result = FALSE;
    const BOOL exists = settings_xml::FileExists(path);
    std::string bytes;
    if (exists && settings_xml::LoadDocument(document, path, &m_fileIdentity, &bytes)) {
        NoteFileRead(&bytes);
        if (pugi::xml_node root = FindRoot(document))
            ReadProps(root);
        else
            SetAsideUnusableFile(path);  // another program's file
        // A well-formed file counts as loaded even when its root was missing and it was kept
        // aside.
        result = TRUE;
    } else if (exists) {
        SetAsideUnusableFile(path);
    } else {
        NoteFileRead(nullptr);
    }
    // This order matters: AfterLoad's notifications mark the provider modified, and
    // SetModified(FALSE) then clears that so a fresh load is not taken for a change.
    AfterLoad(TRUE);
    SetModified(FALSE);
    return result;
}

pugi::xml_node CPropsProvider::BuildDocument(pugi::xml_document& document)
{
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "yes";
    const wxString comment = GetComment();
    if (!comment.empty())
        document.append_child(pugi::node_comment).set_value(text::ToUtf8(comment).c_str());
    pugi::xml_node root = document.append_child(text::ToUtf8(m_rootName).c_str());
    SetAttrText(root, "version", m_version);
    return root;
}

BOOL CPropsProvider::Save(const wxString& path, BOOL final)
{
    // A final save first waits for earlier background writes, so none of them can land after this
    // one.
    if (final)
        FinishBackgroundSaves();
    pugi::xml_document document;
    pugi::xml_node root = BuildDocument(document);
    WriteProps(root);
    // Always returns TRUE. Whether the file was written is only reported through TakeSaveResult.
    WriteIfModified(document, path, final);
    return TRUE;
}

void CPropsProvider::SaveFile(BOOL final)
{
    if (!m_filePath.empty())
        Save(m_filePath, final);
}

void CPropsProvider::SaveInBackground()
{
    // Creates the result window once, and later calls change nothing.
    if (!m_saveDoneWindow)
        m_saveDoneWindow = std::make_unique<CSaveDoneWindow>(*this);
}

void CPropsProvider::FinishBackgroundSaves()
{
    // Waiting first ensures that results of writes already finished are handled now rather than
    // when their posted message arrives.
    m_saver.WaitUntilIdle();
    CollectSaveResults();
}

void CPropsProvider::CollectSaveResults()
{
    for (const CSaveResult& result : m_saver.TakeResults())
        TakeSaveResult(result, FALSE);
}

void CPropsProvider::WriteIfModified(const pugi::xml_document& document, const wxString& path, BOOL final)
{
    // The due mark is cleared on every attempt, written or not. Only the next change or a retried
    // outcome sets it again.
    m_saveDue = FALSE;
    if (!m_modified) {
        OnSaveFinished();
        return;
    }
    // A protected path is never written: a failure with EEXIST is made up and reported like a
    // failed write.
    if (path == m_protectedPath) {
        CSaveResult refused;
        refused.path = path;
        refused.error = EEXIST;  // a file that must not be written over
        TakeSaveResult(refused, final);
        return;
    }
    CSaveRequest request;
    request.path = path;
    request.bytes = settings_xml::SerializeDocument(document);
    request.rootName = text::ToUtf8(m_rootName);
    request.takeOutsideEdits = TakesInOutsideEdits();
    // The counter recorded here lets the result tell whether changes arrived while the write ran.
    request.changeCount = m_changeCount;
    // Background writing needs the window and is never used for a final save, which is written
    // synchronously.
    if (m_saveDoneWindow && !final) {
        const HWND window = m_saveDoneWindow->GetHandle();
        // The callback captures only the window handle and merely queues a message, so nothing of
        // the provider is touched on the saver's thread.
        m_saver.Submit(std::move(request), [window] { PostMessage(window, kSaveDoneMessage, 0, 0); });
        return;
    }
    TakeSaveResult(m_saver.Save(std::move(request)), final);
}

void CPropsProvider::TakeSaveResult(const CSaveResult& result, BOOL final)
{
    if (!result.keptAs.empty() && g_saveFailureNotice)
        g_saveFailureNotice->SettingsFileKeptAside(result.path, result.keptAs);
    switch (result.outcome) {
    case SaveOutcome::kWritten:
        m_fileIdentity = result.written;
        m_saveFailureTold = FALSE;
        // A change made while the save ran is still to be written.
        if (result.changeCount == m_changeCount) {
            m_modified = FALSE;
            OnAllChangesWritten();
        }
        break;
    case SaveOutcome::kFailed:
        // Failures are reported once, until a write succeeds and re-arms the notice.
        if (!m_saveFailureTold && g_saveFailureNotice)
            g_saveFailureNotice->SettingsFileNotSaved(result.path, result.error);
        m_saveFailureTold = TRUE;
        break;
    case SaveOutcome::kOutsideEdit:
        // The round counter is raised around the nested Save, so a chain of outside edits stops
        // after three rounds.
        if (m_outsideEditRounds < kMaxOutsideEditRounds && TakeInOutsideEdit()) {
            ++m_outsideEditRounds;
            Save(result.path, final);
            --m_outsideEditRounds;
        } else {
            m_saveDue = m_modified;  // tried again at the next idle moment
        }
        break;
    case SaveOutcome::kStale:
        // The file was read again meanwhile; what that left unwritten is saved next.
        m_saveDue = m_modified;
        break;
    }
    OnSaveFinished();
}

void CPropsProvider::AfterLoad(BOOL relayout)
{
    CAppProp* last = nullptr;
    // Group states are applied before any property is notified, so the notifications see the
    // applied groups.
    for (auto& [id, prop] : m_map)
        if (auto* group = dynamic_cast<CBoolGroupProp*>(prop))
            group->ApplyState();
    for (auto& [id, prop] : m_map) {
        OnPropChanged(prop, FALSE);
        last = prop;
    }
    // Which property is last follows the hash map's order. Any one view suffices for the single
    // relayout.
    if (relayout && last && last->GetView())
        last->GetView()->RecalcLayout();
}

void CPropsProvider::FillList(IPropertyList* list, BOOL redraw, BOOL relayout, SettingId groupId)
{
    if (!list)
        return;
    for (CAppProp* prop : m_topLevel) {
        if (!prop->IsVisible())
            continue;
        // A top-level entry with no visible sub-item is left out, which includes one with no
        // sub-items at all.
        bool anyVisible = false;
        for (int i = 0; i < prop->GetSubItemsCount(); ++i)
            anyVisible = anyVisible || prop->GetSubItem(i)->IsVisible();
        if (!anyVisible)
            continue;
        // With no group id, whole top-level groups are listed. Otherwise only the sub-items of the
        // matching group are listed.
        if (groupId == SettingId::kNone) {
            list->AddProperty(prop);
        } else if (prop->GetID() == groupId) {
            for (int i = 0; i < prop->GetSubItemsCount(); ++i)
                list->AddProperty(prop->GetSubItem(i));
        }
    }
    if (relayout) {
        list->RecalcLayout();
        // A redraw happens only together with a relayout and only when the list has a window.
        if (redraw && list->HasWindow())
            list->RedrawNow();
    }
}

CAppProp* CPropsProvider::FindProp(SettingId id)
{
    auto it = m_map.find(id);
    // Unmapped properties are never found. A found property carries a reference the caller must
    // release.
    if (it == m_map.end())
        return nullptr;
    it->second->AddRef();
    return it->second;
}

BOOL CPropsProvider::GetBool(SettingId id, BOOL defaultValue)
{
    CPropRef hold(FindProp(id));
    if (!hold.get())
        return defaultValue;
    return hold.get()->GetBool();
}

BOOL CPropsProvider::SetBool(SettingId id, BOOL value)
{
    CPropRef hold(FindProp(id));
    if (!hold.get())
        return FALSE;
    // Only 1 counts as TRUE, so 2 sets FALSE. The setter is called when the value differs or when
    // the property's kind is not boolean.
    const BOOL wanted = value == 1 ? TRUE : FALSE;
    if (wanted != hold.get()->GetBool() || hold.get()->GetValue().Type() != VT_BOOL)
        hold.get()->SetBool(wanted);
    return TRUE;
}

RECT CPropsProvider::GetRect(SettingId id, const RECT& defaultValue)
{
    CPropRef hold(FindProp(id));
    // Properties of any kind other than CRectProp yield the default, as a missing id does.
    if (!dynamic_cast<CRectProp*>(hold.get()))
        return defaultValue;
    return hold.get()->GetRect();
}

BOOL CPropsProvider::SetRect(SettingId id, const RECT& value)
{
    CPropRef hold(FindProp(id));
    if (!dynamic_cast<CRectProp*>(hold.get()))
        return FALSE;
    hold.get()->SetRect(value);
    return TRUE;
}

int CPropsProvider::GetOptionIndex(SettingId id, int defaultIndex)
{
    CPropRef hold(FindProp(id));
    if (!hold.get())
        return defaultIndex;
    if (hold.get()->GetValue().Type() == VT_BOOL)
        return hold.get()->GetBool() ? 1 : 0;
    // Non-boolean properties give the position of their formatted value among their options, or
    // the default when it is not one of them.
    const int index = hold.get()->FindOption(hold.get()->FormatValue());
    return index < 0 ? defaultIndex : index;
}

wxString CPropsProvider::GetText(SettingId id)
{
    CPropRef hold(FindProp(id));
    return hold.get() ? hold.get()->FormatValue() : wxString();
}

BOOL CPropsProvider::IsOption(SettingId id, const wxString& text)
{
    CPropRef hold(FindProp(id));
    return hold.get() ? hold.get()->IsOption(text) : FALSE;
}

void CPropsProvider::CycleOption(SettingId id)
{
    CPropRef hold(FindProp(id));
    if (!hold.get() || hold.get()->GetOptionCount() == 0)
        return;
    const int current = hold.get()->FindOption(hold.get()->FormatValue());
    // Example: with 3 options and the value at index 2, the next is 0. A value that is not an
    // option restarts at 0.
    const int next = current < 0 ? 0 : (current + 1) % hold.get()->GetOptionCount();
    hold.get()->SetValue(CPropValue::Text(hold.get()->GetOption(next)));
}

void CPropsProvider::NotifyMainWnd(SettingId id)
{
    CPropRef hold(FindProp(id));
    if (!hold.get() || !GetSettingsMainWindow())
        return;
    SendToMainWindow(BCGM_PROPERTYCHANGED, SettingNumber(hold.get()->GetID()), reinterpret_cast<LPARAM>(hold.get()));
}

void CPropsProvider::ForEachProp(const PropCallback& callback, void* user, const SettingId* skip)
{
    auto skipped = [skip](CAppProp* prop) {
        // A null skip list skips nothing. The list ends at the first kNone.
        for (const SettingId* id = skip; id && *id != SettingId::kNone; ++id)
            if (*id == prop->GetID())
                return true;
        return false;
    };
    std::function<void(CAppProp*)> walk = [&](CAppProp* prop) {
        if (!skipped(prop))
            callback(prop, user);
        // Sub-items of a skipped property are still visited, depth first.
        for (int i = 0; i < prop->GetSubItemsCount(); ++i)
            walk(prop->GetSubItem(i));
    };
    for (CAppProp* prop : m_topLevel) {
        prop->AddRef();
        CPropRef hold(prop);
        walk(prop);
    }
}
