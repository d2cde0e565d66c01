#pragma once
// What both online wizards do with their sheet: the header picture and the
// row of buttons a page shows. UI thread only.

#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/window.h>

#include "platform/core/types.h"

class CAppWizardSheet;
class wxStaticText;

namespace online {

// Fills the sheet's header images from the picture resource, cut into
// images of the given size side by side; FALSE (no header image) when the
// picture is missing or smaller than one image.
BOOL LoadWizardHeaderImages(CAppWizardSheet& sheet, UINT resourceId, const wxSize& imageSize);

// Brings Finish up beside Back and Next, enables the three as given (Finish
// always) and captions Finish; nothing without a sheet.
void ShowWizardButtons(CAppWizardSheet* sheet, BOOL back, BOOL next, const wxString& finishCaption);

// The pages are laid out as dialog templates: each control at its place in
// dialog units, which follow the page's font.
wxRect DialogUnitsRect(wxWindow* page, int x, int y, int width, int height);
// Puts the control at the place, centred from top to bottom on it with its
// own height; as wide as the place, or as its own content when ownWidth.
void PlaceControl(wxWindow* control, const wxRect& place, bool ownWidth = false);
// A text at the place, wrapped to the place's width.
wxStaticText* AddPageText(wxWindow* page, const wxString& text, const wxRect& place, wxWindowID id = wxID_ANY);

}  // namespace online
