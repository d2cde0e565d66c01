#pragma once
// CAppProp: one setting. It holds a typed value (CPropValue) or a value of
// its own class, the item data an options list shows (name, description,
// option texts, spin range, enabled and shown flags, expansion), its
// sub-items, and the XML element form it writes and reads. Every change made
// through a setter asks the provider first and is undone on refusal.
//
// Ownership: reference counted. A new property carries its creator's
// reference, which CPropsProvider::AddProp takes over; a parent holds one
// reference on each mapped sub-item; lookups add one that the caller
// releases. A list that shows the property (IPropertyView) never owns it.
//
// Threads: UI thread only.

#include <vector>

#include <pugixml.hpp>
#include <wx/string.h>

#include "foundation/common/ref_count.h"
#include "platform/core/types.h"
#include "settings/model/prop_value.h"
#include "settings/model/setting_ids.h"

class CPropsProvider;
class CAppProp;
class CObject;

// The colour and gradient of a brush setting, each component 0..1.
struct CAppColor {
    double r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const CAppColor&, const CAppColor&) = default;
};

struct CAppBrush {
    CAppColor color;
    CAppColor gradientColor;
    int gradientType = 0;  // 0..18
    double opacity = 1;    // 0..1
    friend bool operator==(const CAppBrush&, const CAppBrush&) = default;
};

// What an options list that shows properties offers them: it is told of
// edits and asked to lay itself out or redraw one row. The list's adapter
// implements it; the property only points to it while attached.
class IPropertyView {
public:
    virtual ~IPropertyView() = default;
    // An edit finished on the property (the view announces it to the main window).
    virtual void OnPropertyChanged(CAppProp* prop) = 0;
    virtual void RecalcLayout() = 0;
    virtual void RedrawProperty(CAppProp* prop) = 0;
};

class CAppProp : public Common::CRefCountObj {
public:
    CAppProp(CPropsProvider* provider, const wxString& name, SettingId id, const CPropValue& value,
             const wxString& description, const wxString& editMask = wxString(),
             const wxString& editTemplate = wxString(), const wxString& validChars = wxString());

    // --- item data ---
    const wxString& GetName() const { return m_name; }
    SettingId GetID() const { return m_id; }
    const CPropValue& GetValue() const { return m_value; }
    const wxString& GetDescription() const { return m_description; }
    void SetDescription(const wxString& text) { m_description = text; }
    CPropsProvider* GetProvider() const { return m_provider; }

    // Option texts offered in a drop-down; `AllowEdit` FALSE makes the list the only choice.
    void AddOption(const wxString& text);
    void RemoveAllOptions() { m_options.clear(); }
    int GetOptionCount() const { return static_cast<int>(m_options.size()); }
    const wxString& GetOption(int index) const { return m_options[static_cast<size_t>(index)]; }
    const std::vector<wxString>& GetOptions() const { return m_options; }
    // What a list shows for the option: its text, unless the property
    // says more about it.
    virtual wxString GetOptionLabel(int index) const { return GetOption(index); }
    // The position of the text among the options (exact match), -1 when absent.
    int FindOption(const wxString& text) const;
    void AllowEdit(BOOL allow) { m_allowEdit = allow; }
    BOOL IsAllowEdit() const { return m_allowEdit; }

    void EnableSpinControl(BOOL enable, int minimum, int maximum);
    BOOL HasSpinControl() const { return m_spin; }
    int GetSpinMin() const { return m_spinMin; }
    int GetSpinMax() const { return m_spinMax; }
    const wxString& GetEditMask() const { return m_editMask; }
    const wxString& GetEditTemplate() const { return m_editTemplate; }

    BOOL IsGroup() const { return m_group; }
    BOOL IsValueList() const { return m_valueList; }
    BOOL HasValueButton() const { return m_valueButton; }
    void Expand(BOOL expand) { m_expanded = expand; }
    BOOL IsExpanded() const { return m_expanded; }
    void Enable(BOOL enable);
    BOOL IsEnabled() const { return m_enabled; }
    // The list's shown flag: a row whose flag is clear takes no room.
    void Show(BOOL show) { m_shown = show; }
    BOOL IsShown() const { return m_shown; }
    // Kept out of the options window (set before AddProp; sub-items follow their parent).
    void SetVisible(BOOL visible) { m_visible = visible; }
    BOOL IsVisible() const { return m_visible; }
    BOOL IsPersistent() const { return m_persist; }

    CAppProp* GetParent() const { return m_parent; }
    int GetSubItemsCount() const { return static_cast<int>(m_subItems.size()); }
    CAppProp* GetSubItem(int index) const { return m_subItems[static_cast<size_t>(index)]; }
    // Appends a sub-item; the caller has given the parent its reference.
    void AppendSubItem(CAppProp* item);

    void AttachView(IPropertyView* view) { m_view = view; }
    IPropertyView* GetView() const { return m_view; }

    // --- setting operations ---
    virtual BOOL IsMappedById() const { return TRUE; }
    virtual BOOL WriteXml(CPropsProvider* provider, pugi::xml_node parent);
    virtual BOOL ReadXml(CPropsProvider* provider, pugi::xml_node parent);
    virtual wxString GetXmlTag() const { return wxS("Param"); }
    virtual void WriteValueAttrs(pugi::xml_node element);
    virtual BOOL ReadValueAttrs(pugi::xml_node element);
    // An edit finished: tells the provider (its answer is not used) and the view.
    virtual void NotifyChanged();

    virtual BOOL SetBrush(const CAppBrush&) { return FALSE; }
    virtual BOOL StoreObject(CObject&) { return FALSE; }
    virtual BOOL SetSize(const SIZE&) { return FALSE; }
    virtual BOOL SetRect(const RECT&) { return FALSE; }
    BOOL SetString(const wxString& text) { return SetValue(CPropValue::Text(text)); }
    BOOL SetBool(BOOL value) { return SetValue(CPropValue::Bool((value & 0xFF) != 0)); }
    BOOL SetLong(LONG value) { return SetValue(CPropValue::Long(value)); }
    BOOL SetInt(int value) { return SetValue(CPropValue::Int(value)); }

    virtual int GetInt() const { return static_cast<int>(m_value.AsInteger()); }
    // TRUE when the value's text is among the options (exact) and equals the text ignoring case.
    virtual BOOL IsOption(const wxString& text) const;
    virtual BOOL GetBool() const { return m_value.AsBool() ? TRUE : FALSE; }
    virtual BOOL LoadObject(CObject&) { return FALSE; }
    virtual RECT GetRect() const { return RECT{}; }
    virtual SIZE GetSize() const { return SIZE{}; }
    virtual CAppBrush GetBrush() const { return CAppBrush{}; }

    // The display text, also the "value" attribute and the provider's text getter.
    virtual wxString FormatValue() const;
    // Text to value, stored directly (no consent). FALSE leaves the value.
    virtual BOOL ParseValue(const wxString& text);
    // The consent protocol: another kind or an equal value changes nothing;
    // otherwise the value is stored and the provider asked; refused, the old
    // value comes back. No change message is sent. TRUE when the value is
    // now the new one.
    virtual BOOL SetValue(const CPropValue& value);
    // The user finished typing `text` in the row's editor: spin values are
    // clamped, the text is parsed directly and a changed value is announced.
    // The answer is the parse result.
    virtual BOOL OnUpdateValue(const wxString& text);

    // The list's modified marker: the value differs from the committed copy.
    virtual BOOL IsModified() const { return !(m_value == m_committed); }
    virtual void CommitModifiedValue() { m_committed = m_value; }
    virtual void ResetOriginalValue() { m_value = m_committed; }

protected:
    ~CAppProp() override;

    // Stores a value of the property's kind without consent (reading, editing).
    void StoreValueDirectly(const CPropValue& value) { m_value = value; }
    void SetGroupFlags(BOOL group, BOOL valueList) { m_group = group; m_valueList = valueList; }
    void SetValueButton(BOOL on) { m_valueButton = on; }
    void SetPersistent(BOOL persist) { m_persist = persist; }
    // Asks the provider about a change already stored (TRUE without a provider).
    BOOL AskProvider();
    // The setters' consent protocol for values kept outside the CPropValue:
    // an equal value changes nothing; a refused one is put back.
    template <class T>
    BOOL SetWithConsent(T& field, const T& value)
    {
        if (field == value)
            return TRUE;
        const T old = field;
        field = value;
        if (!AskProvider()) {
            field = old;
            return FALSE;
        }
        Redraw();
        return TRUE;
    }
    void Redraw();

    CPropsProvider* m_provider;
    CPropValue m_value;
    CPropValue m_committed;

private:
    wxString m_name;
    SettingId m_id;
    wxString m_description;
    wxString m_editMask;
    wxString m_editTemplate;
    wxString m_validChars;
    std::vector<wxString> m_options;
    BOOL m_allowEdit = TRUE;
    BOOL m_spin = FALSE;
    int m_spinMin = 0;
    int m_spinMax = 0;
    BOOL m_group = FALSE;
    BOOL m_valueList = FALSE;
    BOOL m_valueButton = FALSE;
    BOOL m_expanded = TRUE;
    BOOL m_enabled = TRUE;
    BOOL m_shown = TRUE;
    BOOL m_visible = TRUE;
    BOOL m_persist = TRUE;
    CAppProp* m_parent = nullptr;
    std::vector<CAppProp*> m_subItems;
    IPropertyView* m_view = nullptr;
};

// Holds the reference a lookup added, and releases it at the end of the scope.
class CPropRef {
public:
    explicit CPropRef(CAppProp* prop) : m_prop(prop) {}
    ~CPropRef() { if (m_prop) m_prop->Release(); }
    CPropRef(const CPropRef&) = delete;
    CPropRef& operator=(const CPropRef&) = delete;
    CAppProp* get() const { return m_prop; }
    CAppProp* operator->() const { return m_prop; }
    explicit operator bool() const { return m_prop != nullptr; }

private:
    CAppProp* m_prop;
};

// Case-insensitive comparison of two texts, as the settings files' tags and names compare.
bool EqualsNoCase(const wxString& a, const wxString& b);
// Finds the first child element of `parent` whose tag equals `tag` and whose
// "name" attribute (empty when absent) equals `name`, both ignoring case.
pugi::xml_node FindPropElement(pugi::xml_node parent, const wxString& tag, const wxString& name);
// Attribute helpers in UTF-8.
wxString AttrText(pugi::xml_node element, const char* attribute, const wxString& fallback, bool* present = nullptr);
void SetAttrText(pugi::xml_node element, const char* attribute, const wxString& value);
