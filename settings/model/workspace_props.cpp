/*
 * Builds the workspace provider's tree of hidden property groups and keeps two in-memory lists of
 * 32-bit message hashes, one for each kind of message the user turned off. Load lets the base
 * provider read the file, then unpacks each list from its byte-block prop through
 * CDWordArrayObject. Save packs the lists back into those props before the base provider writes,
 * so the file carries the current lists. The query and disable methods touch only the in-memory
 * lists, hashing each text with HashMessageText, and a disable marks the provider modified so the
 * next save keeps it.
 */
#include "settings/model/workspace_props.h"

#include <algorithm>

#include "platform/core/text.h"
#include "platform/object/archive.h"
#include "settings/model/leaf_props.h"

// Each UTF-16 unit goes in as its low byte, then its high byte. Each byte is rotated left by a
// shift that advances by 5 modulo 32 (0, 5, ..., 30, 3, 8, ...) and XORed into the hash. For "A"
// (unit 0x0041), 0x41 goes in unshifted, then 0x00 at shift 5 changes nothing, so the hash is
// 0x41.
DWORD HashMessageText(const wxString& text)
{
    const std::u16string units = text::ToUtf16(text);
    DWORD h = 0;
    unsigned s = 0;
    auto mix = [&](BYTE b) {
        const DWORD v = b;
        // A shift of 0 is handled on its own because v >> 32 on a 32-bit value is undefined
        // behaviour.
        h ^= s == 0 ? v : ((v << s) | (v >> (32 - s)));
        s = (s + 5) & 31;
    };
    for (char16_t unit : units) {
        mix(static_cast<BYTE>(unit & 0xFF));
        mix(static_cast<BYTE>(unit >> 8));
    }
    return h;
}

void CDWordArrayObject::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(values.size());
        for (DWORD v : values)
            ar << v;
    } else {
        // ReadCount checks the count against the bytes left before anything is allocated.
        const ULONGLONG count = ar.ReadCount(4);
        // Cleared so that loading into an object already in use never appends to old values.
        values.clear();
        values.reserve(static_cast<size_t>(count));
        for (ULONGLONG i = 0; i < count; ++i) {
            DWORD v = 0;
            ar >> v;
            values.push_back(v);
        }
    }
}

// Stores the count and then each pair as key then value, both cast to LONG. Loading reads the
// pairs back in that order and replaces the vector; ReadCount gets 8 per element here where the
// DWORD array passes 4.
void CIntMapObject::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(pairs.size());
        for (auto [key, value] : pairs)
            ar << static_cast<LONG>(key) << static_cast<LONG>(value);
    } else {
        const ULONGLONG count = ar.ReadCount(8);
        pairs.clear();
        for (ULONGLONG i = 0; i < count; ++i) {
            LONG key = 0, value = 0;
            ar >> key >> value;
            pairs.emplace_back(key, value);
        }
    }
}

CWorkspaceProps::CWorkspaceProps() = default;
CWorkspaceProps::~CWorkspaceProps() = default;

wxString CWorkspaceProps::GetComment() { return wxString::Format(wxS("%s workspace"), GetDisplayName()); }

// Each prop is attached to its hidden group first, and the group is then added to the provider. An
// exception thrown while building becomes FALSE instead of leaving the call.
BOOL CWorkspaceProps::CreateProps()
{
    try {
        const RECT empty{};
        auto group = [&](const wxString& name, SettingId id) {
            CAppPropGroup* g = new CAppPropGroup(this, name, id, wxString());
            g->SetVisible(FALSE);
            return g;
        };
        CAppPropGroup* control = group(wxS("ControlWnd"), SettingId::kWidgetGroup);
        // The version is part of the name, so each program version has a first-run flag of its
        // own, starting as TRUE.
        AddProp(new CBoolProp(this, wxString::Format(wxS("Fr%s"), m_version), SettingId::kFirstRun, TRUE, wxString()), control);
        AddProp(new CRectProp(this, wxS("WndPos"), SettingId::kWidgetWndPos, empty, wxString()), control);
        AddProp(new CBlobProp(this, wxS("DoNotAskAgain"), SettingId::kDoNotAskAgain), control);
        AddProp(new CBlobProp(this, wxS("DoNotShowNotifyAgain"), SettingId::kDoNotShowNotifyAgain), control);
        AddProp(new CRectProp(this, wxS("NotifyPos"), SettingId::kNotificationWndPos, empty, wxString()), control);
        AddProp(control);

        CAppPropGroup* history = group(wxS("History"), SettingId::kHistoryGroup);
        AddProp(new CRectProp(this, wxS("WndPos"), SettingId::kHistoryWndPos, empty, wxString()), history);
        AddProp(new CBlobProp(this, wxS("Columns"), SettingId::kHistoryColumns), history);
        AddProp(new CBlobProp(this, wxS("ColumnWidth"), SettingId::kHistoryColumnWidths), history);
        AddProp(new CBlobProp(this, wxS("ColumnOrder"), SettingId::kHistoryColumnOrder), history);
        AddProp(new CRectProp(this, wxS("LastFieldChooserPos"), SettingId::kHistoryFieldChooserPos, empty, wxString()), history);
        AddProp(new CAppProp(this, wxS("IsFieldChooserVisible"), SettingId::kHistoryFieldChooserVisible, CPropValue::Bool(false), wxString()), history);
        AddProp(new CSizeProp(this, wxS("ThumbSize96Dpi"), SettingId::kHistoryThumbSize, SIZE{256, 256}, wxString()), history);
        AddProp(new CAppProp(this, wxS("Splitter"), SettingId::kHistorySplitter, CPropValue::Real4(0.5f), wxString()), history);
        AddProp(new CBoolProp(this, wxS("ShowHistorySearch"), SettingId::kHistoryShowSearch, FALSE, wxString()), history);
        AddProp(new CBoolProp(this, wxS("ShowFavoritesSearch"), SettingId::kHistoryShowFavoritesSearch, FALSE, wxString()), history);
        AddProp(history);

        CAppPropGroup* options = group(wxS("Options"), SettingId::kOptionsGroup);
        AddProp(new CRectProp(this, wxS("WndPos"), SettingId::kOptionsWndPos, empty, wxString()), options);
        // The expansion blob starts as an archived CIntMapObject with one pair, the hot-keys
        // group's setting number mapped to 1. That value is committed before the prop is added.
        CBlobProp* expansion = new CBlobProp(this, wxS("GrpExpInfo"), SettingId::kOptionsGroupExpansion);
        CIntMapObject hotKeysExpanded;
        hotKeysExpanded.pairs.emplace_back(SettingNumber(SettingId::kHotKeysGroup), 1);
        expansion->StoreObject(hotKeysExpanded);
        expansion->CommitModifiedValue();
        AddProp(expansion, options);
        AddProp(new CBoolProp(this, wxS("ShowSearch"), SettingId::kOptionsShowSearch, FALSE, wxString()), options);
        AddProp(new CBoolProp(this, wxS("ShowDescriptions"), SettingId::kOptionsShowDescriptions, TRUE, wxString()), options);
        AddProp(new CBoolProp(this, wxS("SingleGroupExpansion"), SettingId::kOptionsSingleGroupExpansion, TRUE, wxString()), options);
        AddProp(options);

        CAppPropGroup* info = group(wxS("Info"), SettingId::kInfoGroup);
        AddProp(new CRectProp(this, wxS("WndPos"), SettingId::kInfoWndPos, empty, wxString()), info);
        AddProp(info);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// The lists are read only after the base load succeeded; when it fails they keep what they held.
BOOL CWorkspaceProps::Load(const wxString& path)
{
    if (!CPropsProvider::Load(path))
        return FALSE;
    auto read = [this](SettingId id, std::vector<DWORD>& list) {
        CAppProp* prop = FindProp(id);
        if (!prop)
            return;
        auto* blob = dynamic_cast<CBlobProp*>(prop);
        // A prop that is not a CBlobProp, or an empty byte block, leaves the list untouched.
        if (blob && !blob->GetBytes().empty()) {
            CDWordArrayObject stored;
            // A block that cannot be read leaves the list as it is.
            if (blob->LoadObject(stored))
                list = stored.values;
        }
        // Every prop FindProp returned is released here, whether or not it was read.
        prop->Release();
    };
    read(SettingId::kDoNotAskAgain, m_doNotAsk);
    read(SettingId::kDoNotShowNotifyAgain, m_doNotShow);
    return TRUE;
}

// The lists are archived into their props first because the base Save writes the file from the
// prop tree. In the reverse order the file would miss changes made since the last store.
BOOL CWorkspaceProps::Save(const wxString& path, BOOL final)
{
    auto store = [this](SettingId id, const std::vector<DWORD>& list) {
        CAppProp* prop = FindProp(id);
        if (!prop)
            return;
        CDWordArrayObject archived;
        archived.values = list;
        prop->StoreObject(archived);
        prop->Release();
    };
    store(SettingId::kDoNotAskAgain, m_doNotAsk);
    store(SettingId::kDoNotShowNotifyAgain, m_doNotShow);
    return CPropsProvider::Save(path, final);
}

// Only hashes are compared, so two texts with the same hash share one setting.
BOOL CWorkspaceProps::IsAskEnabled(const wxString& format)
{
    const DWORD hash = HashMessageText(format);
    return std::find(m_doNotAsk.begin(), m_doNotAsk.end(), hash) == m_doNotAsk.end() ? TRUE : FALSE;
}

BOOL CWorkspaceProps::IsNotifyEnabled(const wxString& format)
{
    const DWORD hash = HashMessageText(format);
    return std::find(m_doNotShow.begin(), m_doNotShow.end(), hash) == m_doNotShow.end() ? TRUE : FALSE;
}

// A hash already present ends the call early. The list then holds each hash once, and a repeated
// disable neither marks the provider modified nor notifies the main window.
void CWorkspaceProps::Disable(std::vector<DWORD>& list, const wxString& text, SettingId id)
{
    const DWORD hash = HashMessageText(text);
    if (std::find(list.begin(), list.end(), hash) != list.end())
        return;
    list.push_back(hash);
    MarkModified();
    NotifyMainWnd(id);
}

void CWorkspaceProps::DisableAsk(const wxString& format) { Disable(m_doNotAsk, format, SettingId::kDoNotAskAgain); }

void CWorkspaceProps::DisableNotify(const wxString& format) { Disable(m_doNotShow, format, SettingId::kDoNotShowNotifyAgain); }
