/*
 * Holds the highlight-shape table and the highlight settings: a shape id, size and speed factors
 * within 0..1, and a reverse flag on top of the brush, each with a reference copy. WriteValueAttrs
 * and ReadValueAttrs move these to and from XML attributes, with the factors as whole hundredths.
 * FormatValue and ParseValue handle the value's text. IsModified, CommitModifiedValue and
 * ResetOriginalValue compare the values with the reference copies, take them as the new reference,
 * or restore them. The three subclasses differ only in event mask, starting shape and speed.
 */
#include "settings/model/highlighter_prop.h"

#include <algorithm>
#include <cmath>

// Two rows are named "Mouse Image": 22 carries HS_LEFT_CLICK and 23 carries HS_RIGHT_CLICK, and
// ReadValueAttrs uses these bits to choose between them. The row with a null name ends every scan.
const HighlightShapeRow HighlightShape[] = {
    {0, L"None", 0x1F0007},         {22, L"Mouse Image", 0x30002},   {23, L"Mouse Image", 0x30004},
    {1, L"Ring", 0x7},              {2, L"Circle", 0x7},             {3, L"Frame", 0x7},
    {4, L"Square", 0x7},            {6, L"Triangle left", 0x7},      {7, L"Triangle right", 0x7},
    {8, L"Triangle up", 0x7},       {9, L"Triangle down", 0x7},      {10, L"Maltese cross", 0x7},
    {15, L"Rings", 0x7},            {17, L"Cross", 0x7},             {18, L"Arrow left", 0x7},
    {19, L"Arrow right", 0x7},      {20, L"Arrow up", 0x7},          {21, L"Arrow down", 0x7},
    {0, nullptr, 0},
};

const HighlightShapeRow* FindHighlightShape(int id)
{
    for (const HighlightShapeRow* row = HighlightShape; row->name; ++row)
        if (row->id == id)
            return row;
    return nullptr;
}

int HighlightHundredths(double fraction) { return static_cast<int>(std::lround(fraction * 100.0)); }

namespace {

double ReadPercent(pugi::xml_node element, const char* name, double current)
{
    bool present = false;
    const wxString text = AttrText(element, name, wxString(), &present);
    // Example: an attribute read as 150 gives 1.5, which is clamped to 1, and -5 gives 0. With no
    // attribute, a current 0.5 comes back as 0.5.
    const double v = (present ? ParseLeadingLong(text) : HighlightHundredths(current)) / 100.0;
    if (v >= 1)
        return 1;
    return v > 0 ? v : 0;
}

}  // namespace

CCurHighlighterProp::CCurHighlighterProp(CPropsProvider* provider, const wxString& name, SettingId id, int shape,
                                         const CAppBrush& brush, const wxString& description)
    : CBrushProp(provider, name, id, brush, description), m_shape(shape), m_refShape(shape)
{
    SetValueButton(TRUE);
    SetVisible(TRUE);
}

void CCurHighlighterProp::WriteValueAttrs(pugi::xml_node element)
{
    const HighlightShapeRow* row = FindHighlightShape(m_shape);
    // An id missing from the table writes an empty type, which reads back as shape 0.
    SetAttrText(element, "type", row ? wxString(row->name) : wxString());
    element.append_attribute("scale") = HighlightHundredths(m_scale);
    element.append_attribute("speed") = HighlightHundredths(m_speed);
    SetAttrText(element, "reverse_anim", m_reverse ? wxS("yes") : wxS("no"));
    WriteBrushAttrs(element);
}

BOOL CCurHighlighterProp::ReadValueAttrs(pugi::xml_node element)
{
    const HighlightShapeRow* current = FindHighlightShape(m_shape);
    // Without a type attribute, the current shape's name is looked up again, so the shape
    // survives.
    const wxString type = AttrText(element, "type", current ? wxString(current->name) : wxString());
    m_scale = ReadPercent(element, "scale", m_scale);
    m_speed = ReadPercent(element, "speed", m_speed);
    bool present = false;
    const wxString reverse = AttrText(element, "reverse_anim", wxString(), &present);
    if (present)
        m_reverse = ReadsAsTrue(reverse) ? TRUE : FALSE;
    // Two rows share "Mouse Image": the one this setting's events may use wins.
    int shape = -1;
    for (const HighlightShapeRow* row = HighlightShape; row->name; ++row) {
        if (!EqualsNoCase(wxString(row->name), type))
            continue;
        if (shape < 0)
            shape = row->id;
        // Example: for type "mouse image" (case is ignored), the cursor (mask 1) matches neither
        // row's bit and keeps 22. The left click (mask 2) stops at 22. The right click (mask 4)
        // passes 22 and stops at 23.
        if (row->flags & static_cast<unsigned long long>(m_eventMask)) {
            shape = row->id;
            break;
        }
    }
    // A name that matches no row gives shape 0. Setting the reference as well keeps a freshly read
    // shape from counting as a change.
    m_shape = m_refShape = shape < 0 ? 0 : shape;
    ReadBrushAttrs(element);
    return TRUE;
}

wxString CCurHighlighterProp::FormatValue() const
{
    const HighlightShapeRow* row = FindHighlightShape(m_shape);
    if (!row) {
        // An unknown id is reset to 0 in both copies, so it shows as "No" and does not count as a
        // change.
        auto* self = const_cast<CCurHighlighterProp*>(this);
        self->m_shape = self->m_refShape = 0;
        return wxS("No");
    }
    return m_shape == 0 ? wxString(wxS("No")) : wxString(row->name);
}

BOOL CCurHighlighterProp::ParseValue(const wxString& text)
{
    int v[9] = {};
    const std::string bytes = text.ToStdString();
    // The first two numbers have no bar between them and are split by whitespace. Example: "15
    // 3|255|0|0|0|0|255|128" gives shape 15, gradient 3, red, a blue gradient colour and opacity
    // 128/255, about 0.5. Scale, speed and reverse are left alone.
    if (std::sscanf(bytes.c_str(), "%d%d|%d|%d|%d|%d|%d|%d|%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                    &v[7], &v[8]) != 9)
        return FALSE;
    // The shape is taken as given; FormatValue later turns an id that is not in the table back
    // into 0.
    m_shape = v[0];
    CAppBrush brush;
    brush.gradientType = std::clamp(v[1], 0, 15);
    brush.color = CAppColor{v[2] / 255.0, v[3] / 255.0, v[4] / 255.0, 1};
    brush.gradientColor = CAppColor{v[5] / 255.0, v[6] / 255.0, v[7] / 255.0, 1};
    brush.opacity = std::clamp(v[8], 0, 255) / 255.0;
    m_brush = brush;
    return TRUE;
}

BOOL CCurHighlighterProp::IsModified() const
{
    return CBrushProp::IsModified() || m_shape != m_refShape || m_scale != m_refScale || m_speed != m_refSpeed ||
           m_reverse != m_refReverse;
}

void CCurHighlighterProp::CommitModifiedValue()
{
    CBrushProp::CommitModifiedValue();
    m_refShape = m_shape;
    m_refScale = m_scale;
    m_refSpeed = m_speed;
    m_refReverse = m_reverse;
}

void CCurHighlighterProp::ResetOriginalValue()
{
    CBrushProp::ResetOriginalValue();
    m_shape = m_refShape;
    m_scale = m_refScale;
    m_speed = m_refSpeed;
    m_reverse = m_refReverse;
}

void CCurHighlighterProp::ApplyEditorResult(const CAppBrush& brush, int shape, double scale, double speed, BOOL reverse)
{
    // Compared before storing, so NotifyChanged goes out only for a real change, while Redraw runs
    // every time.
    const bool changed = !(brush == m_brush) || shape != m_shape || scale != m_scale || speed != m_speed ||
                         reverse != m_reverse;
    m_brush = brush;
    m_shape = shape;
    m_scale = std::clamp(scale, 0.0, 1.0);
    m_speed = std::clamp(speed, 0.0, 1.0);
    m_reverse = reverse;
    Redraw();
    if (changed)
        NotifyChanged();
}

CHighlightCursorProp::CHighlightCursorProp(CPropsProvider* provider, const wxString& name, const CAppBrush& brush,
                                           const wxString& description)
    : CCurHighlighterProp(provider, name, SettingId::kHighlightCursor, 0, brush, description)
{
    // Mask 1 is HS_CURSOR. The speed is set in both copies so that a new setting does not read as
    // modified.
    m_eventMask = 1;
    m_speed = m_refSpeed = 0;
}

CHighlightLClickProp::CHighlightLClickProp(CPropsProvider* provider, const wxString& name, const CAppBrush& brush,
                                           const wxString& description)
    : CCurHighlighterProp(provider, name, SettingId::kHighlightLeftClick, 15, brush, description)
{
    // Mask 2 is HS_LEFT_CLICK, and shape 15 is "Rings" in the table.
    m_eventMask = 2;
    m_speed = m_refSpeed = 0.5;
    m_reverse = FALSE;
}

CHighlightRClickProp::CHighlightRClickProp(CPropsProvider* provider, const wxString& name, const CAppBrush& brush,
                                           const wxString& description)
    : CCurHighlighterProp(provider, name, SettingId::kHighlightRightClick, 15, brush, description)
{
    // Mask 4 is HS_RIGHT_CLICK.
    m_eventMask = 4;
    m_speed = m_refSpeed = 0.5;
    m_reverse = FALSE;
}
