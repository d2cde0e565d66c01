/*
 * Builds the property-grid rows of an options list and draws their special value cells.
 * ChooseRowKind picks a row kind from the setting. MakeOptionRow makes the matching grid property,
 * links it to the setting through client data and stores the kind in a row attribute; RowSetting
 * and RowKind read these back. SyncRowFromSetting rewrites a row's value, choices, enabled and
 * modified state from its setting. Button rows get an editor without an in-place control and a
 * shared renderer that draws the value beside a push or drop button, while check rows get an
 * editor that draws larger boxes when the DPI scales them.
 */
#include "settings/editors/option_rows.h"

#include <algorithm>
#include <memory>

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "foundation/ui/visual_manager.h"
#include "platform/metrics/system_metrics.h"
#include "settings/editors/row_editor.h"
#include "settings/model/highlighter_prop.h"
#include "settings/model/leaf_props.h"
#include "settings/model/path_props.h"
#include "settings/model/sound_devices_prop.h"

namespace {

// The row attribute holding the OptionRowKind as a long; MakeOptionRow writes it and RowKind reads
// it, falling back to Text for a row that lacks it.
const char kKindAttribute[] = "VantyraRowKind";

// The value-button rows have no in-place control: their cell is drawn by the
// list and their value changes only through the button's editor.
class CNoInPlaceEditor : public wxPGEditor {
public:
    wxString GetName() const override { return wxS("VantyraNoInPlaceEditor"); }
    wxPGWindowList CreateControls(wxPropertyGrid*, wxPGProperty*, const wxPoint&, const wxSize&) const override
    {
        // An empty window list means that selecting a button row creates no control over its value
        // cell.
        return wxPGWindowList(nullptr);
    }
    void UpdateControl(wxPGProperty*, wxWindow*) const override {}
    // Reporting no handled event and no value from a control means the grid never changes a button
    // row's value by itself.
    bool OnEvent(wxPropertyGrid*, wxPGProperty*, wxWindow*, wxEvent&) const override { return false; }
    bool GetValueFromControl(wxVariant&, wxPGProperty*, wxWindow*) const override { return false; }
    void SetControlStringValue(wxPGProperty*, wxWindow*, const wxString&) const override {}
};

const wxPGEditor* NoInPlaceEditor()
{
    // The function-local static registers the editor class on the first call only and hands the
    // same pointer to every button row afterwards.
    static const wxPGEditor* editor = wxPropertyGrid::RegisterEditorClass(new CNoInPlaceEditor, false);
    return editor;
}

// One line of text in the rectangle, vertically centred, cut with an ellipsis.
void DrawCellText(wxDC& dc, const wxString& text, const wxRect& rect)
{
    // A cell with no width or a negative width draws nothing.
    if (rect.width <= 0)
        return;
    wxString line = text;
    // A multi-line value becomes one line, each break turning into "; ", so "a\nb" shows as "a;
    // b".
    line.Replace(wxS("\n"), wxS("; "));
    const wxString shown = wxControl::Ellipsize(line, dc, wxELLIPSIZE_END, rect.width, wxELLIPSIZE_FLAGS_NONE);
    // Measuring "Ag" when ellipsizing left nothing keeps the height used for centring at a full
    // line's height.
    const wxSize extent = dc.GetTextExtent(shown.empty() ? wxString(wxS("Ag")) : shown);
    // Centred by halving the spare height: a 24-pixel cell with 16-pixel text starts 4 pixels
    // down.
    dc.DrawText(shown, rect.x, rect.y + (rect.height - extent.y) / 2);
}

wxColour BlendOnWhite(const CAppColor& colour, double opacity)
{
    const double a = std::clamp(opacity, 0.0, 1.0);
    auto channel = [a](double c) {
        // Mixes the colour over white by its opacity, channels in 0..1: green 0.0 at opacity 0.5
        // gives 255 * 0.5 = 127.5, which the +0.5 rounds to 128, and opacity 0 gives pure white.
        const double v = 255.0 * (1.0 - a) + 255.0 * std::clamp(c, 0.0, 1.0) * a;
        return static_cast<unsigned char>(std::clamp(v + 0.5, 0.0, 255.0));
    };
    return wxColour(channel(colour.r), channel(colour.g), channel(colour.b));
}

void DrawHighlighterCell(wxDC& dc, const wxRect& cell, const CCurHighlighterProp& prop, bool enabled)
{
    // An unknown shape counts as having no flags, so it is drawn with a swatch.
    const HighlightShapeRow* shape = FindHighlightShape(prop.GetShape());
    const unsigned long long flags = shape ? shape->flags : 0;
    // A shape marked HS_NO_COLOR has no swatch: its value text fills the cell less a 3-pixel
    // margin on each side.
    if (flags & HS_NO_COLOR) {
        DrawCellText(dc, prop.FormatValue(), wxRect(cell.x + 3, cell.y, cell.width - 6, cell.height));
        return;
    }
    const wxRect square = HighlighterSwatchRect(cell);
    wxColour frame;
    // An enabled cell fills the swatch and frames it in the dark shadow colour; a disabled cell
    // draws only a lighter shadow-coloured frame around an empty square.
    if (enabled) {
        const CAppBrush brush = prop.GetBrush();
        const CAppColor& c = brush.color;
        // A colour with all four components zero is drawn as a red diagonal through the swatch
        // instead of a filled square.
        if (c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0) {
            dc.SetPen(wxPen(wxColour(255, 0, 0), 1));
            // The end point lies one pixel past the bottom-left corner because DrawLine leaves out
            // its last point.
            dc.DrawLine(square.GetRight(), square.GetTop(), square.GetLeft() - 1, square.GetBottom() + 1);
        } else {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(BlendOnWhite(c, brush.opacity)));
            dc.DrawRectangle(square);
        }
        frame = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
    } else {
        frame = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    }
    dc.SetPen(wxPen(frame, 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(square);
    // The text starts past the swatch, with the cell's usual text margin.
    const int textLeft = cell.x + cell.height + 3 + 3;
    // With a 20-pixel-high cell at x 100, the text starts at 126 and runs to the cell's right
    // edge.
    DrawCellText(dc, prop.FormatValue(), wxRect(textLeft, cell.y, cell.GetRight() - textLeft, cell.height));
}

// Draws the value cells of rows whose value is edited outside the row: the
// setting's own picture or text, then the value button.
class CButtonCellRenderer : public wxPGDefaultRenderer {
public:
    bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* row, int column, int item,
                int flags) const override
    {
        CAppProp* prop = RowSetting(row);
        // Only the value column of rows linked to a setting is drawn here; the name column, items
        // of a choice popup and unlinked rows fall back to the default renderer.
        if (column != 1 || (flags & ChoicePopup) || !prop)
            return wxPGDefaultRenderer::Render(dc, rect, grid, row, column, item, flags);
        wxString unused;
        wxPGCell cell;
        // GetDisplayInfo fills in the cell's colours and font for PreDrawCell; its text is not
        // used, because the value is drawn below.
        row->GetDisplayInfo(static_cast<unsigned>(column), item, flags, &unused, &cell);
        PreDrawCell(dc, rect, grid, cell, flags);
        // A row counts as enabled only when both the grid row and its setting are enabled.
        const bool enabled = row->IsEnabled() && prop->IsEnabled();
        const wxRect button = ValueButtonRect(rect);
        // The content is the part of the cell left of the value button, which is a square at the
        // cell's right end.
        const wxRect content(rect.x, rect.y, button.x - rect.x, rect.height);
        // The highlighter gets a swatch and text, a sound device setting shows its device names
        // joined by "; ", and any other setting shows its formatted value 3 pixels in from each
        // side.
        if (auto* highlighter = dynamic_cast<CCurHighlighterProp*>(prop)) {
            DrawHighlighterCell(dc, content, *highlighter, enabled);
        } else if (auto* devices = dynamic_cast<CSndDevicesPropEx*>(prop)) {
            DrawCellText(dc, devices->JoinDeviceNames(wxS("; ")), content.Deflate(3, 0));
        } else {
            DrawCellText(dc, prop->FormatValue(), content.Deflate(3, 0));
        }
        auto* window = const_cast<wxPropertyGrid*>(grid);
        const int state = enabled ? 0 : static_cast<int>(wxCONTROL_DISABLED);
        // Popup-edit settings get a combo-box drop arrow; every other button row gets a push
        // button with "..." centred on it, grey when disabled.
        if (dynamic_cast<CPopupEditProp*>(prop)) {
            wxRendererNative::Get().DrawComboBoxDropButton(window, dc, button, state);
        } else {
            wxRendererNative::Get().DrawPushButton(window, dc, button, state);
            dc.SetTextForeground(enabled ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
            const wxSize dots = dc.GetTextExtent(wxS("..."));
            dc.DrawText(wxS("..."), button.x + (button.width - dots.x) / 2, button.y + (button.height - dots.y) / 2);
        }
        PostDrawCell(dc, grid, cell, flags);
        return true;
    }
};

wxPGCellRenderer* ButtonCellRenderer()
{
    // A single renderer, made on the first call, is shared by every button row.
    static CButtonCellRenderer* renderer = new CButtonCellRenderer;
    return renderer;
}

class CButtonRow : public wxStringProperty {
public:
    CButtonRow(const wxString& label, const wxString& name) : wxStringProperty(label, name) {}
    // Button rows use the editor without controls and draw their value column with the shared
    // button renderer; the name column keeps the default.
    const wxPGEditor* DoGetEditorClass() const override { return NoInPlaceEditor(); }
    wxPGCellRenderer* GetCellRenderer(int column) const override
    {
        return column == 1 ? ButtonCellRenderer() : wxStringProperty::GetCellRenderer(column);
    }
};

// A small picture of an accent colour for the accent setting's options.
wxBitmap AccentSwatch(int index)
{
    // A 16x12 bitmap filled with the accent table's colour for the index and outlined in the dark
    // shadow colour; deselecting it from the DC before returning leaves the bitmap free to use
    // elsewhere.
    wxBitmap bitmap(16, 12);
    wxMemoryDC dc(bitmap);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
    dc.SetBrush(wxBrush(GetAccentTableColour(index)));
    dc.DrawRectangle(0, 0, 16, 12);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxPGChoices ChoicesOf(const CAppProp& prop)
{
    wxPGChoices choices;
    const bool accent = dynamic_cast<const CAccentColorProp*>(&prop) != nullptr;
    // Each option's value is its index, so a Choice row's value is an option index; for the accent
    // setting only the first kAccentCount options carry a swatch.
    for (int i = 0; i < prop.GetOptionCount(); ++i) {
        if (accent && i < kAccentCount)
            choices.Add(prop.GetOptionLabel(i), AccentSwatch(i), i);
        else
            choices.Add(prop.GetOptionLabel(i), i);
    }
    return choices;
}

bool SameChoices(const wxPGChoices& shown, const CAppProp& prop)
{
    // The lists are compared by count and labels only; when they match, SetChoices is skipped and
    // the row's choices are not rebuilt on each sync.
    if (shown.GetCount() != static_cast<unsigned>(prop.GetOptionCount()))
        return false;
    for (unsigned i = 0; i < shown.GetCount(); ++i)
        if (shown.GetLabel(i) != prop.GetOptionLabel(static_cast<int>(i)))
            return false;
    return true;
}

}  // namespace

wxRect ValueButtonRect(const wxRect& valueCell)
{
    // The side is the smaller of the cell's height and width: a 120x20 cell at x 200 gives a 20x20
    // button at x 300, and a 12-pixel-wide cell gives a button 12 pixels wide that fills it.
    const int side = std::min(valueCell.height, valueCell.width);
    return wxRect(valueCell.GetRight() + 1 - side, valueCell.y, side, valueCell.height);
}

// With a 20-pixel-high cell at (100, 50), the swatch is 18x18 at (104, 51).
wxRect HighlighterSwatchRect(const wxRect& valueCell)
{
    // The square from (left + 3, top) to (left + 3 + height, bottom), one pixel in on every side.
    return wxRect(valueCell.x + 3 + 1, valueCell.y + 1, valueCell.height - 2, valueCell.height - 2);
}

wxString SpinUnits(const wxString& editTemplate)
{
    // Only the text after the last underscore counts, trimmed at both ends: "_ _ min" gives "min",
    // and a template ending in an underscore gives an empty string.
    const size_t last = editTemplate.find_last_of(wxS('_'));
    if (last == wxString::npos)
        return wxString();
    wxString units = editTemplate.substr(last + 1);
    return units.Trim(true).Trim(false);
}

OptionRowKind ChooseRowKind(const CAppProp& prop, const CRowEditorRegistry* registry)
{
    // The order decides overlaps. A setting with a button or a registered editor is a Button row
    // whatever its type. A bool group is tested before a plain bool, and a group becomes a Caption
    // only when none of these matched. Options make a choice row, which is editable when the
    // setting allows editing.
    if (prop.HasValueButton() || (registry && registry->Find(prop)))
        return OptionRowKind::Button;
    if (dynamic_cast<const CBoolGroupProp*>(&prop))
        return OptionRowKind::CheckGroup;
    if (dynamic_cast<const CBoolProp*>(&prop))
        return OptionRowKind::Check;
    if (prop.IsGroup())
        return OptionRowKind::Caption;
    if (prop.GetOptionCount() > 0)
        return prop.IsAllowEdit() ? OptionRowKind::EditableChoice : OptionRowKind::Choice;
    if (prop.HasSpinControl())
        return OptionRowKind::Spin;
    return OptionRowKind::Text;
}

namespace {

// The check box's side at 96 DPI, as the desktop's theme draws it.
constexpr int kCheckBoxSideAt96 = 16;

bool CheckBoxesScaled() { return ScaleToSystemDpi(kCheckBoxSideAt96) > kCheckBoxSideAt96; }

// A check box as large as the fonts call for: the desktop's theme draws its
// own at one size whatever the DPI, too small beside text drawn at twice it.
void DrawScaledCheckBox(wxDC& dc, const wxRect& cell, bool checked, bool enabled)
{
    // The side is the scaled 16 pixels, capped at the cell height less 4 and never under 8: if the
    // scaled side is 32 and the cell 26 high, the box is 22.
    const int side = std::max(8, std::min(ScaleToSystemDpi(kCheckBoxSideAt96), cell.height - 4));
    // The box starts at the grid's usual indent before text, scaled, and is centred vertically.
    const wxRect box(cell.x + ScaleToSystemDpi(wxPG_XBEFORETEXT), cell.y + (cell.height - side) / 2, side, side);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    // Without a graphics context nothing is drawn.
    if (!gc)
        return;
    const CModernVisualManager& look = CModernVisualManager::Get();
    const wxColour accent = enabled ? look.GetColour(ColorRole::ActiveFrame) : wxColour(160, 160, 160);
    const double radius = side / 6.0;
    const double pen = std::max(1.0, side / 12.0);
    gc->SetPen(wxPen(checked ? accent : wxColour(enabled ? 128 : 176, enabled ? 128 : 176, enabled ? 128 : 176),
                     static_cast<int>(pen)));
    gc->SetBrush(wxBrush(checked ? accent : *wxWHITE));
    // The rounded rectangle is inset by half the pen width, so the stroke stays inside the box.
    gc->DrawRoundedRectangle(box.x + pen / 2, box.y + pen / 2, box.width - pen, box.height - pen, radius);
    if (!checked)
        return;
    // The tick's points are fractions of the side, so it scales with the box; its width is side /
    // 7, and at least 2 pixels.
    gc->SetPen(wxPen(*wxWHITE, std::max(2, side / 7)));
    wxGraphicsPath tick = gc->CreatePath();
    tick.MoveToPoint(box.x + side * 0.24, box.y + side * 0.52);
    tick.AddLineToPoint(box.x + side * 0.42, box.y + side * 0.70);
    tick.AddLineToPoint(box.x + side * 0.76, box.y + side * 0.32);
    gc->StrokePath(tick);
}

// The check box editor, drawing its box in the list's cells and in the
// selected row's control at the size the fonts call for.
class CScaledCheckBoxEditor : public wxPGCheckBoxEditor {
public:
    wxString GetName() const override { return wxS("ScaledCheckBox"); }

    void DrawValue(wxDC& dc, const wxRect& rect, wxPGProperty* property, const wxString& text) const override
    {
        // When the DPI does not scale check boxes, the stock drawing is used.
        if (!CheckBoxesScaled()) {
            wxPGCheckBoxEditor::DrawValue(dc, rect, property, text);
            return;
        }
        // An unspecified value is drawn as unchecked.
        DrawScaledCheckBox(dc, rect, !property->IsValueUnspecified() && property->GetValue().GetBool(),
                           property->IsEnabled());
    }

    wxPGWindowList CreateControls(wxPropertyGrid* grid, wxPGProperty* property, const wxPoint& pos,
                                  const wxSize& size) const override
    {
        wxPGWindowList controls = wxPGCheckBoxEditor::CreateControls(grid, property, pos, size);
        if (wxWindow* control = controls.GetPrimary(); control && CheckBoxesScaled()) {
            // Painted before the control's own (small) box; the value is the
            // property's, which the grid keeps in step with each click.
            control->Bind(wxEVT_PAINT, [control, property](wxPaintEvent&) {
                wxPaintDC dc(control);
                dc.SetBackground(wxBrush(control->GetBackgroundColour()));
                dc.Clear();
                DrawScaledCheckBox(dc, wxRect(wxPoint(0, 0), control->GetClientSize()),
                                   !property->IsValueUnspecified() && property->GetValue().GetBool(),
                                   property->IsEnabled());
            });
        }
        return controls;
    }
};

wxPGEditor* ScaledCheckBoxEditor()
{
    // Registered once, on the first call; every check row shares this editor.
    static wxPGEditor* const editor = wxPropertyGrid::RegisterEditorClass(new CScaledCheckBoxEditor);
    return editor;
}

}  // namespace

wxPGProperty* MakeOptionRow(CAppProp* prop, OptionRowKind kind)
{
    const wxString label = prop->GetName();
    // The grid name is "setting" plus the setting's number, such as "setting42"; the label is the
    // setting's name.
    const wxString name = wxString::Format(wxS("setting%u"), SettingNumber(prop->GetID()));
    wxPGProperty* row = nullptr;
    switch (kind) {
    case OptionRowKind::Check:
    case OptionRowKind::CheckGroup:
        // Both check kinds start from the setting's bool and are drawn as check boxes by the
        // scaled editor.
        row = new wxBoolProperty(label, name, prop->GetBool() != FALSE);
        row->SetAttribute(wxPG_BOOL_USE_CHECKBOX, true);
        row->SetEditor(ScaledCheckBoxEditor());
        break;
    case OptionRowKind::Caption:
        row = new wxPropertyCategory(label, name);
        break;
    case OptionRowKind::Choice:
        {
        wxPGChoices choices = ChoicesOf(*prop);
        // The first selection is the option that matches the formatted value, or option 0 when
        // FindOption finds none.
        row = new wxEnumProperty(label, name, choices, std::max(0, prop->FindOption(prop->FormatValue())));
        }
        break;
    case OptionRowKind::EditableChoice:
        {
        wxPGChoices choices = ChoicesOf(*prop);
        // An editable choice holds the text itself, so a value outside the options is kept as it
        // stands.
        row = new wxEditEnumProperty(label, name, choices, prop->FormatValue());
        }
        break;
    case OptionRowKind::Spin: {
        row = new wxIntProperty(label, name, prop->GetInt());
        row->SetEditor(wxPGEditor_SpinCtrl);
        // Units come from the edit template, and the attribute is set only when there are any.
        const wxString units = SpinUnits(prop->GetEditTemplate());
        if (!units.empty())
            row->SetAttribute(wxPG_ATTR_UNITS, units);
        break;
    }
    case OptionRowKind::Text:
        row = new wxStringProperty(label, name, prop->FormatValue());
        break;
    case OptionRowKind::Button:
        row = new CButtonRow(label, name);
        break;
    }
    // The row keeps a plain pointer to the setting and takes no reference here; RowSetting reads
    // it back.
    row->SetClientData(prop);
    // Stores the kind, which RowKind reads back so that later syncs and edits treat the row the
    // same way.
    row->SetAttribute(kKindAttribute, static_cast<long>(kind));
    row->SetHelpString(prop->GetDescription());
    return row;
}

// A null row gives null, so callers can pass a grid's selection directly.
CAppProp* RowSetting(const wxPGProperty* row) { return row ? static_cast<CAppProp*>(row->GetClientData()) : nullptr; }

OptionRowKind RowKind(const wxPGProperty* row)
{
    // A row without the kind attribute reads as Text.
    return static_cast<OptionRowKind>(row->GetAttributeAsLong(kKindAttribute, static_cast<long>(OptionRowKind::Text)));
}

void SyncRowFromSetting(wxPropertyGrid* grid, wxPGProperty* row)
{
    CAppProp* prop = RowSetting(row);
    if (!prop)
        return;
    switch (RowKind(row)) {
    case OptionRowKind::Check:
    case OptionRowKind::CheckGroup:
        row->SetValue(wxVariant(prop->GetBool() != FALSE));
        break;
    case OptionRowKind::Choice: {
        // Choices are rebuilt only when their labels changed; a value that is not among the
        // options leaves the row's selection as it was.
        if (!SameChoices(row->GetChoices(), *prop))
            row->SetChoices(ChoicesOf(*prop));
        const int index = prop->FindOption(prop->FormatValue());
        if (index >= 0)
            row->SetValue(wxVariant(static_cast<long>(index)));
        break;
    }
    case OptionRowKind::EditableChoice:
        if (!SameChoices(row->GetChoices(), *prop))
            row->SetChoices(ChoicesOf(*prop));
        row->SetValue(wxVariant(prop->FormatValue()));
        break;
    case OptionRowKind::Spin:
        row->SetValue(wxVariant(static_cast<long>(prop->GetInt())));
        break;
    case OptionRowKind::Text:
    case OptionRowKind::Button:
        row->SetValue(wxVariant(prop->FormatValue()));
        break;
    case OptionRowKind::Caption:
        break;
    }
    // The enabled state, modified mark and help text follow the setting for every kind, captions
    // included.
    grid->EnableProperty(row, prop->IsEnabled() != FALSE);
    row->SetModifiedStatus(prop->IsModified() != FALSE);
    row->SetHelpString(prop->GetDescription());
}
