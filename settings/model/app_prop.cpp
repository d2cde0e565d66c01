/*
 * Holds a setting's value, options, spin range and sub-items, and stores them as XML attributes
 * through pugixml. AttrText and SetAttrText switch a text to an escaped attribute when it holds
 * characters XML cannot carry. WriteXml and ReadXml walk a setting and its sub-items recursively
 * and match elements by tag and name without regard to case. Edits arrive through OnUpdateValue or
 * SetValue; NotifyChanged tells the provider first and then the view.
 */
#include "settings/model/app_prop.h"

#include <algorithm>

#include "platform/core/text.h"
#include "settings/model/props_provider.h"

bool EqualsNoCase(const wxString& a, const wxString& b) { return a.CmpNoCase(b) == 0; }

namespace {

// The attribute that holds a text in its escaped form: XML 1.0 cannot hold
// control characters other than tab and line ends, nor U+FFFE or U+FFFF, and
// a file holding them is refused by other readers. Such a text goes under
// this name with those characters as "_xHHHH_"; a "_" that would read as
// the start of such a sequence goes as "_x005F_". Only texts that need it
// take this form, so files without it read exactly as before.
constexpr char kEscapedSuffix[] = "-escaped";

bool IsXmlChar(wxUint32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The code of the "_xHHHH_" sequence at `at`, or -1.
long EscapeAt(const wxString& text, size_t at)
{
    // A sequence needs seven characters: "_x", four hex digits of either case, then "_". For
    // example, "_x005F_" gives 0x5F, which is 95.
    if (at + 7 > text.length() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return -1;
    long code = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const wxUint32 c = text[i].GetValue();
        const int digit = c >= '0' && c <= '9' ? int(c - '0')
                          : c >= 'A' && c <= 'F' ? int(c - 'A' + 10)
                          : c >= 'a' && c <= 'f' ? int(c - 'a' + 10)
                                                 : -1;
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

bool NeedsEscaping(const wxString& text)
{
    return std::any_of(text.begin(), text.end(), [](wxUniChar c) { return !IsXmlChar(c.GetValue()); });
}

wxString Escape(const wxString& text)
{
    wxString escaped;
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUint32 c = text[i].GetValue();
        // A "_" that already starts a valid sequence is written as "_x005F_", so Unescape gives
        // back the literal "_" and not a decoded character.
        if (!IsXmlChar(c) || EscapeAt(text, i) >= 0)
            escaped += wxString::Format(wxS("_x%04X_"), static_cast<unsigned>(c));
        else
            escaped += text[i];
    }
    return escaped;
}

wxString Unescape(const wxString& text)
{
    wxString plain;
    for (size_t i = 0; i < text.length(); ++i) {
        const long code = EscapeAt(text, i);
        if (code < 0) {
            plain += text[i];
            continue;
        }
        plain += wxUniChar(static_cast<wxUint32>(code));
        // Skips the other six characters of the sequence; the loop's own increment passes the
        // seventh.
        i += 6;
    }
    return plain;
}

}  // namespace

wxString AttrText(pugi::xml_node element, const char* attribute, const wxString& fallback, bool* present)
{
    // When both attributes exist, the escaped one wins. `present` is true if either one exists.
    const pugi::xml_attribute escaped = element.attribute((std::string(attribute) + kEscapedSuffix).c_str());
    const pugi::xml_attribute attr = element.attribute(attribute);
    if (present)
        *present = !escaped.empty() || !attr.empty();
    if (!escaped.empty())
        return Unescape(text::FromUtf8(escaped.value()));
    if (attr.empty())
        return fallback;
    return text::FromUtf8(attr.value());
}

void SetAttrText(pugi::xml_node element, const char* attribute, const wxString& value)
{
    const std::string escapedName = std::string(attribute) + kEscapedSuffix;
    const bool escape = NeedsEscaping(value);
    // Removes the attribute of the other form, so the element keeps only one. A value holding
    // U+0001 goes under "value-escaped", and any old "value" is dropped.
    element.remove_attribute(escape ? attribute : escapedName.c_str());
    const char* name = escape ? escapedName.c_str() : attribute;
    pugi::xml_attribute attr = element.attribute(name);
    if (attr.empty())
        attr = element.append_attribute(name);
    attr.set_value(text::ToUtf8(escape ? Escape(value) : value).c_str());
}

pugi::xml_node FindPropElement(pugi::xml_node parent, const wxString& tag, const wxString& name)
{
    // Skips non-element nodes and returns the first element whose tag and "name" both match
    // without regard to case; a missing name reads as empty.
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (!EqualsNoCase(text::FromUtf8(child.name()), tag))
            continue;
        if (EqualsNoCase(AttrText(child, "name", wxString()), name))
            return child;
    }
    return pugi::xml_node();
}

CAppProp::CAppProp(CPropsProvider* provider, const wxString& name, SettingId id, const CPropValue& value,
                   const wxString& description, const wxString& editMask, const wxString& editTemplate,
                   const wxString& validChars)
    : m_provider(provider), m_value(value), m_committed(value), m_name(name),
      m_id(id), m_description(description), m_editMask(editMask),
      m_editTemplate(editTemplate), m_validChars(validChars)
{
}

CAppProp::~CAppProp()
{
    // Empties the list before any Release runs, and clears each child's back pointer. Only
    // sub-items that are mapped by id are released.
    std::vector<CAppProp*> items;
    items.swap(m_subItems);
    for (CAppProp* item : items) {
        item->m_parent = nullptr;
        if (item->IsMappedById())
            item->Release();
    }
}

void CAppProp::AddOption(const wxString& text)
{
    // Duplicates are ignored, and the comparison is case-sensitive.
    if (FindOption(text) < 0)
        m_options.push_back(text);
}

int CAppProp::FindOption(const wxString& text) const
{
    for (size_t i = 0; i < m_options.size(); ++i)
        if (m_options[i] == text)
            return static_cast<int>(i);
    return -1;
}

void CAppProp::EnableSpinControl(BOOL enable, int minimum, int maximum)
{
    m_spin = enable;
    m_spinMin = minimum;
    m_spinMax = maximum;
}

void CAppProp::Enable(BOOL enable)
{
    m_enabled = enable;
    // Recurses, so the whole subtree follows this setting's enabled state.
    for (CAppProp* item : m_subItems)
        item->Enable(enable);
}

void CAppProp::AppendSubItem(CAppProp* item)
{
    item->m_parent = this;
    m_subItems.push_back(item);
}

BOOL CAppProp::WriteXml(CPropsProvider* provider, pugi::xml_node parent)
{
    // A setting that does not persist writes nothing, not even its sub-items, and still reports
    // success.
    if (!m_persist)
        return TRUE;
    pugi::xml_node element = parent.append_child(text::ToUtf8(GetXmlTag()).c_str());
    SetAttrText(element, "name", m_name);
    WriteValueAttrs(element);
    for (CAppProp* item : m_subItems)
        item->WriteXml(provider, element);
    return TRUE;
}

BOOL CAppProp::ReadXml(CPropsProvider* provider, pugi::xml_node parent)
{
    if (!m_persist)
        return TRUE;
    pugi::xml_node element = FindPropElement(parent, GetXmlTag(), m_name);
    // With no matching element the values stay as they are and the result is FALSE.
    if (!element)
        return FALSE;
    BOOL ok = ReadValueAttrs(element);
    // Every sub-item is read even after one has failed; any failure makes the whole result FALSE.
    for (CAppProp* item : m_subItems)
        if (!item->ReadXml(provider, element))
            ok = FALSE;
    return ok;
}

void CAppProp::WriteValueAttrs(pugi::xml_node element) { SetAttrText(element, "value", FormatValue()); }

BOOL CAppProp::ReadValueAttrs(pugi::xml_node element)
{
    // A missing attribute falls back to the current text, so the value stays the same. A boolean
    // is first turned into "Yes" or "No" by ReadsAsTrue before parsing.
    wxString value = AttrText(element, "value", FormatValue());
    if (m_value.Type() == VT_BOOL)
        value = ReadsAsTrue(value) ? wxS("Yes") : wxS("No");
    return ParseValue(value);
}

void CAppProp::NotifyChanged()
{
    // The provider hears of the change before the view redraws it.
    if (m_provider)
        m_provider->OnPropChanged(this, TRUE);
    if (m_view)
        m_view->OnPropertyChanged(this);
}

BOOL CAppProp::IsOption(const wxString& text) const
{
    const wxString current = FormatValue();
    // TRUE only when the current text is exactly one of the options and also matches `text`
    // without regard to case.
    return FindOption(current) >= 0 && EqualsNoCase(current, text) ? TRUE : FALSE;
}

wxString CAppProp::FormatValue() const
{
    // A value list shows its sub-items' texts joined with ", ", for example "a, b".
    if (m_valueList) {
        wxString joined;
        for (CAppProp* item : m_subItems) {
            if (!joined.empty())
                joined += wxS(", ");
            joined += item->FormatValue();
        }
        return joined;
    }
    return m_value.Format();
}

BOOL CAppProp::ParseValue(const wxString& text) { return m_value.Parse(text); }

BOOL CAppProp::AskProvider()
{
    // With no provider the change is always allowed; otherwise the provider's answer decides.
    return !m_provider || m_provider->OnPropChanged(this, TRUE) ? TRUE : FALSE;
}

void CAppProp::Redraw()
{
    if (m_view)
        m_view->RedrawProperty(this);
}

BOOL CAppProp::SetValue(const CPropValue& value)
{
    // A value of another type is refused unless the current value is still empty.
    if (!m_value.IsEmpty() && value.Type() != m_value.Type())
        return FALSE;
    return SetWithConsent(m_value, value);
}

BOOL CAppProp::OnUpdateValue(const wxString& typed)
{
    // A value list is edited through its sub-items, never as typed text.
    if (m_valueList)
        return FALSE;
    const wxString oldText = FormatValue();
    wxString text = typed;
    switch (m_value.Type()) {
    case VT_I2: case VT_I4: case VT_UI2: case VT_UI4: case VT_INT: case VT_UINT:
        if (m_spin) {
            // Clamps the number that ParseLeadingLong reads into the spin range. With a range of 0
            // to 100, a reading of 250 becomes "100".
            const LONG number = std::clamp<LONG>(ParseLeadingLong(text), m_spinMin, m_spinMax);
            text = wxString::Format(wxS("%d"), number);
        }
        break;
    default:
        break;
    }
    const BOOL parsed = ParseValue(text);
    // Announces only when parsing succeeded and the typed text differs from the text shown before.
    if (parsed && typed != oldText)
        NotifyChanged();
    return parsed;
}
