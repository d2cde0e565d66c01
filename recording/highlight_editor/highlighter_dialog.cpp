/*
 * Builds the highlighter dialog's controls from dialog-unit boxes and fills the shape list with
 * the rows that the setting's event mask allows. It records the values and control positions the
 * dialog opened with. OnChange then reads every control back into the edited values, keeping the
 * exact opening value for any control still at its opening position. It also hides or disables
 * controls that the chosen shape does not use and hands the result to the preview.
 */
#include "recording/highlight_editor/highlighter_dialog.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "foundation/ui/themed_combo.h"
#include "recording/highlight_editor/highlighter_preview.h"
#include "settings/model/highlighter_prop.h"

namespace {

// The dialog's size and its controls' places, in dialog units.
constexpr int kClientWidth = 267, kClientHeight = 141;
constexpr int kLabelX = 7, kLabelWidth = 33, kControlX = 46, kControlWidth = 111;

// Slider positions are hundredths, as the setting stores them.
int Hundredths(double v) { return HighlightHundredths(v); }

// Clamps to 0..1 and rounds to a byte, so 0.5 gives lround(127.5) = 128 and 1.2 gives 255.
int Byte(double unit) { return static_cast<int>(std::lround(std::clamp(unit, 0.0, 1.0) * 255)); }

}  // namespace

CHighlightBrush ToHighlightBrush(const CAppBrush& brush)
{
    // The colour's alpha and any gradient are dropped; the painter gets only red, green, blue and
    // the opacity.
    return CHighlightBrush{brush.color.r, brush.color.g, brush.color.b, brush.opacity};
}

// The clock is kept until CreateControls passes it on to the preview.
CCurHighlighterDlg::CCurHighlighterDlg(wxWindow* list, CCurHighlighterProp* prop, HighlightClock clock)
    : CPropEditDialog(list, prop, wxS("Highlighter")), m_clock(std::move(clock))
{
}

// This must come before OnInitDialog, which reads m_edited for the list selection, the slider
// positions and the colour.
void CCurHighlighterDlg::SetEdited(const CHighlighterValues& values) { m_edited = values; }

void CCurHighlighterDlg::CreateControls()
{
    auto box = [this](int x, int y, int w, int h) {
        return wxRect(ConvertDialogToPixels(wxPoint(x, y)), ConvertDialogToPixels(wxSize(w, h)));
    };
    // A control on its row: the dialog-unit box, made as tall as the
    // toolkit needs and centred on the box's middle.
    auto place = [&](wxWindow* control, const wxRect& r) {
        // The control is never made shorter than its best size. For a box 18 pixels high and a
        // best height of 22, it starts at r.y + (18 - 22) / 2 = r.y - 2, so it stays centred on
        // the row.
        const int height = std::max(r.height, control->GetBestSize().y);
        control->SetSize(r.x, r.y + (r.height - height) / 2, r.width, height);
    };
    // Controls are made in the order of the rows: the keyboard order.
    auto* typeLabel = new wxStaticText(this, wxID_ANY, wxS("&Type:"));
    m_shapeList = new CThemedComboBox(this, kIdShapeList, false);
    place(m_shapeList, box(kControlX, 7, kControlWidth, 12));

    auto* colourLabel = new wxStaticText(this, wxID_ANY, wxS("&Color:"));
    m_colour = new wxColourPickerCtrl(this, kIdColour, *wxWHITE);
    place(m_colour, box(kControlX, 26, kControlWidth, 14));

    auto* opacityLabel = new wxStaticText(this, wxID_ANY, wxS("&Opacity:"));
    m_opacity = new wxSlider(this, kIdOpacity, 0, 0, 100);
    place(m_opacity, box(kControlX, 49, kControlWidth, 15));

    auto* sizeLabel = new wxStaticText(this, wxID_ANY, wxS("&Size:"));
    m_size = new wxSlider(this, kIdSize, 0, 0, 100);
    place(m_size, box(kControlX, 69, kControlWidth, 15));

    m_speedLabel = new wxStaticText(this, kIdSpeedLabel, wxS("S&peed:"));
    // The speed slider starts at 1, so a running mark cannot be slid down to a still one.
    m_speedSlider = new wxSlider(this, kIdSpeed, 1, 1, 100);
    place(m_speedSlider, box(kControlX, 90, kControlWidth, 15));

    const std::pair<wxStaticText*, wxWindow*> rows[] = {{typeLabel, m_shapeList}, {colourLabel, m_colour},
                                                          {opacityLabel, m_opacity}, {sizeLabel, m_size},
                                                          {m_speedLabel, m_speedSlider}};
    // Each label level with its control: the toolkit's controls are taller
    // than the dialog units give them.
    for (const auto& [text, control] : rows) {
        // Only the x and width of this box are used; the y comes from the control's actual
        // rectangle.
        const wxRect r = box(kLabelX, 0, kLabelWidth, 8);
        const wxRect c = control->GetRect();
        const int height = text->GetBestSize().y;
        text->SetSize(r.x, c.y + (c.height - height) / 2, r.width, height);
    }

    const wxRect preview = box(166, 7, 85, 74);
    m_preview = new CHighlighterPreviewCtrl(this, kIdPreview, preview.GetPosition(), preview.GetSize(), m_clock);
    m_reverseBox = new wxCheckBox(this, kIdReverse, wxS("&Reverse animation"));
    place(m_reverseBox, box(166, 89, 93, 10));

    const wxRect line = box(7, 112, 253, 1);
    new wxStaticLine(this, wxID_ANY, line.GetPosition(), wxSize(line.width, 1));
    auto* ok = new wxButton(this, wxID_OK, wxS("OK"));
    place(ok, box(153, 120, 50, 14));
    auto* cancel = new wxButton(this, wxID_CANCEL, wxS("Cancel"));
    place(cancel, box(210, 120, 50, 14));
    // Enter presses OK.
    ok->SetDefault();
    SetClientSize(ConvertDialogToPixels(wxSize(kClientWidth, kClientHeight)));

    // Every control's change goes through OnChange, which rereads all the controls, not just the
    // one that changed.
    m_shapeList->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnChange(); });
    m_colour->Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent&) { OnChange(); });
    m_reverseBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnChange(); });
    for (wxSlider* slider : {m_opacity, m_size, m_speedSlider})
        slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnChange(); });
}

BOOL CCurHighlighterDlg::OnInitDialog()
{
    // The font is set before CreateControls because ConvertDialogToPixels measures dialog units
    // from the window's font.
    CPropEditDialog::OnInitDialog();
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    CreateControls();

    // For any other setting the mask stays 0, no row passes the filter below and the list stays
    // empty.
    if (auto* highlighter = dynamic_cast<CCurHighlighterProp*>(GetProp()))
        m_eventMask = highlighter->GetEventMask();

    for (const HighlightShapeRow* row = HighlightShape; row->name; ++row) {
        // A row is offered when its flags share at least one bit with the event mask.
        if (!(row->flags & static_cast<unsigned long long>(m_eventMask)))
            continue;
        const int index = m_shapeList->AddString(wxString(row->name));
        // A failed AddString is skipped without pushing an id, so m_shapeIds stays index-aligned
        // with the list entries.
        if (index < 0)
            continue;
        m_shapeIds.push_back(row->id);
        // If the edited shape is not among the offered rows, nothing is selected.
        if (row->id == m_edited.shape)
            m_shapeList->SetSelection(index);
    }

    m_opened = m_edited;
    m_openedOpacity = Hundredths(m_edited.brush.opacity);
    m_openedSize = Hundredths(m_edited.scale);
    // A still mark's speed of 0 shows as position 1, the slider's minimum.
    m_openedSpeed = std::max(1, Hundredths(m_edited.speed));
    m_opacity->SetValue(m_openedOpacity);
    m_size->SetValue(m_openedSize);
    m_speedSlider->SetValue(m_openedSpeed);
    m_reverseBox->SetValue(m_edited.reverse != FALSE);
    // A colour without alpha reads back as white, the colour the button
    // then shows.
    const CAppColor& c = m_edited.brush.color;
    m_openedColour = c.a == 0 ? *wxWHITE : wxColour(Byte(c.r), Byte(c.g), Byte(c.b));
    m_colour->SetColour(m_openedColour);

    // This runs once so the visibility, enabling and preview match the opening values before the
    // dialog shows.
    OnChange();
    return TRUE;
}

void CCurHighlighterDlg::OnChange()
{
    const int selected = m_shapeList->GetSelection();
    // No selection or an index outside m_shapeIds gives -1, which FindHighlightShape does not
    // find. The shape flags are then 0 and every control stays enabled.
    m_edited.shape = selected >= 0 && selected < static_cast<int>(m_shapeIds.size()) ? m_shapeIds[selected] : -1;

    // Untouched controls keep the exact values they opened with: slider
    // positions and the colour button's bytes are coarser than the setting.
    const wxColour colour = m_colour->GetColour();
    // Suppose the button shows bytes from a stored red of 0.504. While it still shows those bytes,
    // 0.504 and the gradient type are kept. A picked colour becomes bytes / 255 with alpha 1 and
    // no gradient.
    if (colour == m_openedColour) {
        m_edited.brush.color = m_opened.brush.color;
        m_edited.brush.gradientType = m_opened.brush.gradientType;
    } else {
        m_edited.brush.color = CAppColor{colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0, 1};
        m_edited.brush.gradientType = 0;
    }
    const int opacity = m_opacity->GetValue();
    // At a different position the value is the position / 100, so 37 gives 0.37.
    m_edited.brush.opacity = opacity == m_openedOpacity ? m_opened.brush.opacity : opacity / 100.0;
    const int size = m_size->GetValue();
    m_edited.scale = size == m_openedSize ? m_opened.scale : size / 100.0;
    // A still mark stays still: its speed never comes from the slider.
    if (m_edited.speed != 0) {
        const int speed = m_speedSlider->GetValue();
        m_edited.speed = speed == m_openedSpeed ? m_opened.speed : speed / 100.0;
    }
    m_edited.reverse = m_reverseBox->GetValue() ? TRUE : FALSE;

    const HighlightShapeRow* row = FindHighlightShape(m_edited.shape);
    const unsigned long long flags = row ? row->flags : 0;

    const bool animated = m_edited.speed != 0;
    m_speedLabel->Show(animated);
    m_speedSlider->Show(animated);
    // Reverse is cleared, not just hidden, when it cannot apply, so the edited values never carry
    // a reverse that the preview or setting would ignore.
    if (!animated || (flags & HS_NO_REVERSE)) {
        m_reverseBox->Hide();
        m_reverseBox->SetValue(false);
        m_edited.reverse = FALSE;
    } else {
        m_reverseBox->Show();
        m_reverseBox->SetValue(m_edited.reverse != FALSE);
    }
    // A disabled control keeps the value it holds; only the user's access to it changes.
    m_colour->Enable(!(flags & HS_NO_COLOR));
    m_opacity->Enable(!(flags & HS_NO_OPACITY));
    m_speedSlider->Enable(!(flags & HS_NO_SPEED));
    m_size->Enable(!(flags & HS_NO_SIZE));

    // Each change restarts the preview, because SetHighlighter ends the current run.
    m_preview->SetHighlighter(ToHighlightBrush(m_edited.brush), m_edited.shape, m_edited.scale, m_edited.speed,
                              m_edited.reverse);
}
