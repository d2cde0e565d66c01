/*
 * Implements the general setting leaves used in the settings trees. Each leaf overrides the
 * CAppProp hooks that read and write XML attributes, turn the value into edited text and back, and
 * compare the value with a committed copy. Rectangles, sizes and brushes keep their value in their
 * own fields instead of m_value, so each pairs a live field with a committed one that
 * CommitModifiedValue and ResetOriginalValue copy between. Byte blocks and scrambled texts share
 * one hex form carrying a length and a CRC-32, so a damaged value is rejected whole. A toggle
 * stores the value directly, redraws, then notifies, and a boolean group also drives its
 * sub-items' visibility and the view's layout.
 */
#include "settings/model/leaf_props.h"

#include <algorithm>
#include <cmath>

#include "foundation/common/crc32.h"
#include "foundation/common/scramble.h"
#include "platform/object/archive.h"
#include "platform/object/file.h"
#include "settings/model/props_provider.h"

CAppPropGroup::CAppPropGroup(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& description)
    : CAppProp(provider, name, id, CPropValue(), description)
{
    SetGroupFlags(TRUE, FALSE);
}

CBoolProp::CBoolProp(CPropsProvider* provider, const wxString& name, SettingId id, BOOL value, const wxString& description)
    : CAppProp(provider, name, id, CPropValue::Bool(value != FALSE), description)
{
}

void CBoolProp::Toggle()
{
    // The new value is stored first so that Redraw and the listeners reached through NotifyChanged
    // both see the inverted value.
    StoreValueDirectly(CPropValue::Bool(!m_value.AsBool()));
    Redraw();
    NotifyChanged();
}

CBoolGroupProp::CBoolGroupProp(CPropsProvider* provider, const wxString& name, SettingId id, BOOL value,
                               const wxString& description)
    : CBoolProp(provider, name, id, value, description)
{
    SetGroupFlags(TRUE, TRUE);
}

wxString CBoolGroupProp::FormatValue() const
{
    // A value of any other type shows as an error marker rather than a guessed Yes or No.
    if (m_value.Type() != VT_BOOL)
        return wxS("*** error ***");
    return m_value.AsBool() ? wxS("Yes") : wxS("No");
}

void CBoolGroupProp::WriteValueAttrs(pugi::xml_node element)
{
    CAppProp::WriteValueAttrs(element);
    // The expansion state is written next to the base attributes so the next load can restore it
    // through ApplyState.
    SetAttrText(element, "exp", IsExpanded() ? wxS("yes") : wxS("no"));
}

BOOL CBoolGroupProp::ReadValueAttrs(pugi::xml_node element)
{
    const BOOL ok = CAppProp::ReadValueAttrs(element);
    bool present = false;
    const wxString exp = AttrText(element, "exp", wxString(), &present);
    // When "exp" is absent, the group starts expanded exactly when its value is Yes. The base
    // result is returned even when it failed, after the expansion has been read.
    m_rememberedExpansion = present ? (ReadsAsTrue(exp) ? TRUE : FALSE) : GetBool();
    return ok;
}

void CBoolGroupProp::ApplyState()
{
    // Every sub-item is shown while the value is Yes and hidden while it is No. Expansion is
    // applied afterwards, from the state read by ReadValueAttrs, which is TRUE before any read.
    for (int i = 0; i < GetSubItemsCount(); ++i)
        GetSubItem(i)->Show(GetBool());
    Expand(m_rememberedExpansion);
}

void CBoolGroupProp::Toggle()
{
    StoreValueDirectly(CPropValue::Bool(!m_value.AsBool()));
    Redraw();
    NotifyChanged();
    // After the value flips, each sub-item's visibility follows it and the provider is told about
    // each item with TRUE as the second argument. Without a provider only the visibility changes.
    for (int i = 0; i < GetSubItemsCount(); ++i) {
        CAppProp* item = GetSubItem(i);
        item->Show(GetBool());
        if (m_provider)
            m_provider->OnPropChanged(item, TRUE);
    }
    // The set of shown rows has changed, so the view, when there is one, recomputes its layout
    // once all sub-items are updated.
    if (GetView())
        GetView()->RecalcLayout();
}

// --- rectangle and size ----------------------------------------------------

CRectProp::CRectProp(CPropsProvider* provider, const wxString& name, SettingId id, const RECT& rect,
                     const wxString& description)
    : CAppProp(provider, name, id, CPropValue(), description), m_rect(rect), m_committedRect(rect)
{
}

void CRectProp::WriteValueAttrs(pugi::xml_node element)
{
    // The four edges are written as separate integer attributes, not as the comma text that
    // FormatValue produces.
    element.append_attribute("left") = m_rect.left;
    element.append_attribute("top") = m_rect.top;
    element.append_attribute("right") = m_rect.right;
    element.append_attribute("bottom") = m_rect.bottom;
}

namespace {

void ReadIntAttr(pugi::xml_node element, const char* name, LONG* value)
{
    bool present = false;
    const wxString text = AttrText(element, name, wxString(), &present);
    // An absent attribute leaves *value untouched, so a partial element keeps the current edges.
    if (present)
        *value = ParseLeadingLong(text);
}

// Reads up to `count` integers separated by commas; how many were read.
int ScanIntegers(const wxString& text, LONG* values, int count)
{
    int read = 0;
    size_t pos = 0;
    // Each round skips blanks, takes an optional sign, then needs at least one digit, and it
    // continues only if a comma follows after blanks. For " 10, -5 ,7x" with count 4, the values
    // 10, -5 and 7 are stored and 3 is returned, because 'x' follows 7 instead of a comma. Slots
    // past `read` keep whatever the caller put there.
    while (read < count) {
        size_t i = pos;
        while (i < text.length() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        size_t start = i;
        if (i < text.length() && (text[i] == '-' || text[i] == '+'))
            ++i;
        size_t digits = i;
        while (i < text.length() && text[i] >= '0' && text[i] <= '9')
            ++i;
        // A sign without digits, or no digits at all, ends the scan without storing anything.
        if (i == digits)
            break;
        values[read++] = ParseLeadingLong(text.substr(start, i - start));
        while (i < text.length() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.length() || text[i] != ',')
            break;
        pos = i + 1;
    }
    return read;
}

}  // namespace

BOOL CRectProp::ReadValueAttrs(pugi::xml_node element)
{
    ReadIntAttr(element, "left", &m_rect.left);
    ReadIntAttr(element, "top", &m_rect.top);
    ReadIntAttr(element, "right", &m_rect.right);
    ReadIntAttr(element, "bottom", &m_rect.bottom);
    return TRUE;
}

wxString CRectProp::FormatValue() const
{
    return wxString::Format(wxS("%d,%d,%d,%d"), m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
}

BOOL CRectProp::ParseValue(const wxString& text)
{
    // The array starts with the current edges so unread positions keep them: "5,6" sets left 5 and
    // top 6, keeps right and bottom, and returns FALSE. The rectangle is updated even when fewer
    // than four numbers were read, and empty text reads none.
    LONG v[4] = {m_rect.left, m_rect.top, m_rect.right, m_rect.bottom};
    const int read = text.empty() ? 0 : ScanIntegers(text, v, 4);
    m_rect = RECT{v[0], v[1], v[2], v[3]};
    return read == 4 ? TRUE : FALSE;
}

// Goes through SetWithConsent, unlike ParseValue and ReadValueAttrs, which write m_rect directly.
BOOL CRectProp::SetRect(const RECT& rect) { return SetWithConsent(m_rect, rect); }

CSizeProp::CSizeProp(CPropsProvider* provider, const wxString& name, SettingId id, const SIZE& size,
                     const wxString& description)
    : CAppProp(provider, name, id, CPropValue(), description), m_size(size), m_committedSize(size)
{
}

void CSizeProp::WriteValueAttrs(pugi::xml_node element)
{
    element.append_attribute("width") = m_size.cx;
    element.append_attribute("height") = m_size.cy;
}

BOOL CSizeProp::ReadValueAttrs(pugi::xml_node element)
{
    ReadIntAttr(element, "width", &m_size.cx);
    ReadIntAttr(element, "height", &m_size.cy);
    return TRUE;
}

wxString CSizeProp::FormatValue() const { return wxString::Format(wxS("%d,%d"), m_size.cx, m_size.cy); }

BOOL CSizeProp::ParseValue(const wxString& text)
{
    // Same scheme as the rectangle: "800" sets only the width, keeps the height and returns FALSE.
    LONG v[2] = {m_size.cx, m_size.cy};
    const int read = text.empty() ? 0 : ScanIntegers(text, v, 2);
    m_size = SIZE{v[0], v[1]};
    return read == 2 ? TRUE : FALSE;
}

BOOL CSizeProp::SetSize(const SIZE& size) { return SetWithConsent(m_size, size); }

// --- brush -------------------------------------------------------------------

CBrushProp::CBrushProp(CPropsProvider* provider, const wxString& name, SettingId id, const CAppBrush& brush,
                       const wxString& description)
    : CAppProp(provider, name, id, CPropValue::Int(0), description), m_brush(brush), m_committedBrush(brush)
{
    // The brush row is hidden. Its value lives in m_brush and is reached through GetBrush and
    // SetBrush; the generic value given above is not used by these methods.
    SetVisible(FALSE);
}

BOOL CBrushProp::SetBrush(const CAppBrush& brush) { return SetWithConsent(m_brush, brush); }

namespace {

// Truncates rather than rounds: 0.5 gives 127 (127.5 cut down) and 1.0 gives 255.
int Times255(double fraction) { return static_cast<int>(std::trunc(fraction * 255.0)); }

double ReadFraction(pugi::xml_node element, const char* name, double current)
{
    bool present = false;
    const wxString text = AttrText(element, name, wxString(), &present);
    // An absent attribute falls back to the current fraction sent through Times255 and back, so it
    // is requantized: 0.5 becomes 127/255, about 0.498. Out-of-range numbers clamp, so 300 gives 1
    // and -4 gives 0.
    const LONG value = present ? ParseLeadingLong(text) : Times255(current);
    const double fraction = value / 255.0;
    if (fraction <= 0)
        return 0;
    if (fraction >= 1)
        return 1;
    return fraction;
}

}  // namespace

void CBrushProp::WriteBrushAttrs(pugi::xml_node element) const
{
    // The alpha of the two colours is not written; ReadBrushAttrs sets it to 1 on load.
    element.append_attribute("opacity") = Times255(m_brush.opacity);
    element.append_attribute("red") = Times255(m_brush.color.r);
    element.append_attribute("green") = Times255(m_brush.color.g);
    element.append_attribute("blue") = Times255(m_brush.color.b);
    element.append_attribute("gradient_t") = m_brush.gradientType;
    element.append_attribute("g_red") = Times255(m_brush.gradientColor.r);
    element.append_attribute("g_green") = Times255(m_brush.gradientColor.g);
    element.append_attribute("g_blue") = Times255(m_brush.gradientColor.b);
}

void CBrushProp::ReadBrushAttrs(pugi::xml_node element)
{
    // A fresh brush is filled from the attributes and replaces m_brush only at the end, so every
    // fallback reads the old member values.
    CAppBrush brush;
    brush.opacity = ReadFraction(element, "opacity", m_brush.opacity);
    brush.color.r = ReadFraction(element, "red", m_brush.color.r);
    brush.color.g = ReadFraction(element, "green", m_brush.color.g);
    brush.color.b = ReadFraction(element, "blue", m_brush.color.b);
    brush.color.a = 1;
    bool present = false;
    const wxString type = AttrText(element, "gradient_t", wxString(), &present);
    // The gradient type is clamped, so 25 becomes 18 and -3 becomes 0. An absent type keeps the
    // current one without requantizing.
    brush.gradientType = present ? std::clamp<LONG>(ParseLeadingLong(type), 0, 18) : m_brush.gradientType;
    brush.gradientColor.r = ReadFraction(element, "g_red", m_brush.gradientColor.r);
    brush.gradientColor.g = ReadFraction(element, "g_green", m_brush.gradientColor.g);
    brush.gradientColor.b = ReadFraction(element, "g_blue", m_brush.gradientColor.b);
    brush.gradientColor.a = 1;
    m_brush = brush;
}

// --- byte block ------------------------------------------------------------

CBlobProp::CBlobProp(CPropsProvider* provider, const wxString& name, SettingId id)
    : CAppProp(provider, name, id, CPropValue(), wxString())
{
}

namespace {

void AppendLE32(std::vector<BYTE>& out, DWORD value)
{
    // Least significant byte first: 0x01020304 appends 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// Returns -1 for anything that is not a hex digit; both upper and lower case are accepted.
int HexDigit(wxUniChar c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c.GetValue() - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c.GetValue() - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c.GetValue() - 'A' + 10);
    return -1;
}

bool ReadHexBytes(const wxString& text, size_t offset, size_t count, std::vector<BYTE>* out)
{
    for (size_t i = 0; i < count; ++i) {
        // The caller must make sure offset + 2*count digits exist, which DecodeBlobHex checks
        // first. Bytes already pushed stay in *out when a bad digit stops the read.
        const int high = HexDigit(text[offset + 2 * i]);
        const int low = HexDigit(text[offset + 2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        out->push_back(static_cast<BYTE>(high * 16 + low));
    }
    return true;
}

DWORD LE32(const std::vector<BYTE>& bytes, size_t at)
{
    // The top byte is widened to DWORD before the shift so that it does not land in the sign bit
    // of an int.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<DWORD>(bytes[at + 3]) << 24);
}

// The hex form of a byte block: its length, its CRC-32 and the bytes.
wxString EncodeBlobHex(const std::vector<BYTE>& bytes)
{
    // An empty block encodes as an empty string, which DecodeBlobHex rejects, so an empty block
    // reads back empty.
    if (bytes.empty())
        return wxString();
    std::vector<BYTE> all;
    all.reserve(bytes.size() + 8);
    // The layout is a 4-byte length, a 4-byte CRC-32 of the data only, then the data: a 3-byte
    // block gives 11 bytes, which is 22 hex digits.
    AppendLE32(all, static_cast<DWORD>(bytes.size()));
    AppendLE32(all, Crc32(bytes.data(), static_cast<int>(bytes.size())));
    all.insert(all.end(), bytes.begin(), bytes.end());
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(all.size() * 2);
    for (BYTE b : all) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return wxString::FromAscii(hex.data(), hex.size());
}

// False, leaving `bytes` as it was, unless the text is a whole hex form
// whose length and CRC-32 match its bytes.
bool DecodeBlobHex(const wxString& text, std::vector<BYTE>* bytes)
{
    const size_t length = text.length();
    // At least 18 digits are needed, 16 for the header plus one data byte. An odd count cannot
    // form whole bytes.
    if (length == 0 || length % 2 != 0 || length <= 17)
        return false;
    std::vector<BYTE> header;
    if (!ReadHexBytes(text, 0, 8, &header))
        return false;
    // The length field is checked against the digits present before anything
    // is allocated: a damaged field must not ask for gigabytes.
    const size_t declared = LE32(header, 0);
    // For example, 22 digits leave (22-16)/2 = 3 data bytes, so the header must declare exactly 3.
    const size_t present = (length - 16) / 2;
    if (declared != present)
        return false;
    std::vector<BYTE> data;
    data.reserve(declared);
    if (!ReadHexBytes(text, 16, declared, &data))
        return false;
    // The CRC covers only the data bytes, as in EncodeBlobHex.
    if (Crc32(data.data(), static_cast<int>(data.size())) != LE32(header, 4))
        return false;
    *bytes = std::move(data);
    return true;
}

}  // namespace

wxString CBlobProp::EncodeHex() const { return EncodeBlobHex(m_bytes); }

BOOL CBlobProp::DecodeHex(const wxString& text)
{
    // The block is cleared before decoding, so a damaged or empty text leaves it empty instead of
    // keeping the previous bytes.
    m_bytes.clear();
    return DecodeBlobHex(text, &m_bytes) ? TRUE : FALSE;
}

BOOL CBlobProp::StoreObject(CObject& object)
{
    try {
        CMemFile file(1024);
        {
            // The archive has its own scope and is closed before Detach, so everything it buffered
            // reaches the memory file before the bytes are taken.
            CArchive archive(&file, CArchive::store);
            object.Serialize(archive);
            archive.Close();
        }
        // m_bytes is replaced only on success. An exception from Serialize or from allocation
        // keeps the old block and returns FALSE.
        m_bytes = file.Detach();
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL CBlobProp::LoadObject(CObject& object)
{
    if (m_bytes.empty())
        return FALSE;
    try {
        // The memory file reads from a local copy of the block, so m_bytes itself is not handed to
        // the file.
        std::vector<BYTE> copy = m_bytes;
        CMemFile file(copy.data(), copy.size());
        CArchive archive(&file, CArchive::load);
        object.Serialize(archive);
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

// --- scrambled text --------------------------------------------------------

CCryptAppProp::CCryptAppProp(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& text,
                             const wxString& description)
    : CAppProp(provider, name, id, CPropValue::Text(text), description)
{
}

wxString CCryptAppProp::FormatValue() const
{
    // The plain text is scrambled into UTF-16 code units, each unit is split into its low byte
    // then its high byte, and the bytes are wrapped in the blob hex form. Units 0x0041 and 0x1234
    // give the bytes 41 00 34 12 ahead of the length and CRC header.
    const std::u16string units = ScrambleToUnits(m_value.AsText(), m_key);
    std::vector<BYTE> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return EncodeBlobHex(bytes);
}

BOOL CCryptAppProp::ParseValue(const wxString& text)
{
    std::vector<BYTE> bytes;
    wxString plain;
    // The text must decode and give an even byte count to be read as code units. Anything else,
    // including empty text, takes the older path below.
    if (DecodeBlobHex(text, &bytes) && bytes.size() % 2 == 0) {
        std::u16string units(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        // Byte pairs are joined back into units low byte first, the reverse of FormatValue.
        plain = UnscrambleUnits(std::move(units), m_key);
    } else {
        // The scrambled text itself, as earlier versions wrote it.
        plain = text;
        // ScrambleText is applied in place to the stored text to get the plain value.
        ScrambleText(plain, m_key);
    }
    StoreValueDirectly(CPropValue::Text(plain));
    // Always returns TRUE, since every text yields some plain value.
    return TRUE;
}

CPopupEditProp::CPopupEditProp(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& description)
    : CAppProp(provider, name, id, CPropValue(), description)
{
    SetValueButton(TRUE);
}
