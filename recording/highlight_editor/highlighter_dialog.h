#pragma once
// CCurHighlighterDlg: the modal editor of one highlight setting (cursor
// highlight, left-click or right-click effect). It offers the shapes the
// setting's events may use, a colour, the opacity, size and speed, the
// reverse-animation switch and a live preview that runs the recording's own
// painter. Controls that a shape does not use are disabled or hidden.
//
// The caller fills the edited values before DoModal and, when it answers
// IDOK, takes them back (GetEdited); the dialog never writes the setting.
// A control the user did not touch keeps the exact value it was opened
// with, so OK without a change hands back the values unchanged.
//
// Ownership: the setting is the caller's (see CPropEditDialog). UI thread only.

#include <vector>

#include "recording/highlight/highlight_painter.h"
#include "settings/editors/prop_edit_dialog.h"
#include "settings/model/app_prop.h"

class wxCheckBox;
class wxColourPickerCtrl;
class wxSlider;
class wxStaticText;
class CThemedComboBox;
class CHighlighterPreviewCtrl;
class CCurHighlighterProp;

// The values the editor works on.
struct CHighlighterValues {
    CAppBrush brush;
    int shape = 0;
    double scale = 1;   // 0..1
    double speed = 0;   // 0..1; 0 is a still mark
    BOOL reverse = FALSE;
    friend bool operator==(const CHighlighterValues&, const CHighlighterValues&) = default;
};

class CCurHighlighterDlg : public CPropEditDialog {
public:
    // Window ids of the controls.
    enum : int {
        kIdShapeList = 1081,
        kIdColour = 1082,
        kIdOpacity = 1027,
        kIdSize = 1083,
        kIdPreview = 1084,
        kIdSpeed = 1085,
        kIdSpeedLabel = 1086,
        kIdReverse = 1087,
    };

    // `list`: a window inside the frame that shows the setting, or null.
    // `clock` drives the preview's animation (the system's when empty).
    CCurHighlighterDlg(wxWindow* list, CCurHighlighterProp* prop, HighlightClock clock = {});

    void SetEdited(const CHighlighterValues& values);
    const CHighlighterValues& GetEdited() const { return m_edited; }
    // The event mask of the edited setting (1 cursor, 2 left, 4 right click).
    int GetEventMask() const { return m_eventMask; }

    BOOL OnInitDialog() override;

    // The shape ids of the list's entries, in list order.
    const std::vector<int>& GetShapeIds() const { return m_shapeIds; }
    CThemedComboBox* GetShapeList() const { return m_shapeList; }
    wxColourPickerCtrl* GetColourButton() const { return m_colour; }
    wxSlider* GetOpacitySlider() const { return m_opacity; }
    wxSlider* GetSizeSlider() const { return m_size; }
    wxStaticText* GetSpeedLabel() const { return m_speedLabel; }
    wxSlider* GetSpeedSlider() const { return m_speedSlider; }
    wxCheckBox* GetReverseBox() const { return m_reverseBox; }
    CHighlighterPreviewCtrl* GetPreview() const { return m_preview; }

    // Reads every control into the edited values and brings the controls and
    // the preview up to date; each control's change ends here.
    void OnChange();

private:
    void CreateControls();

    HighlightClock m_clock;
    int m_eventMask = 0;
    CHighlighterValues m_edited;
    // The values the dialog opened with and the control positions they gave.
    CHighlighterValues m_opened;
    wxColour m_openedColour;
    int m_openedOpacity = 0;
    int m_openedSize = 0;
    int m_openedSpeed = 0;

    std::vector<int> m_shapeIds;
    CThemedComboBox* m_shapeList = nullptr;
    wxColourPickerCtrl* m_colour = nullptr;
    wxSlider* m_opacity = nullptr;
    wxSlider* m_size = nullptr;
    wxStaticText* m_speedLabel = nullptr;
    wxSlider* m_speedSlider = nullptr;
    wxCheckBox* m_reverseBox = nullptr;
    CHighlighterPreviewCtrl* m_preview = nullptr;
};

// The painter's colour for a setting's brush: the first colour and the opacity.
CHighlightBrush ToHighlightBrush(const CAppBrush& brush);
