/*
 * Helpers the online wizards share for their sheet and pages. The header strip is cut into an
 * image list, the button row is set for each page, and controls are placed at dialog-unit
 * rectangles converted through the page's font. Nothing here keeps state; each call acts only on
 * the sheet or window it is given.
 */
#include "online/common/online_wizard.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/kit_images.h"
#include "foundation/ui/wizard.h"

namespace online {

BOOL LoadWizardHeaderImages(CAppWizardSheet& sheet, UINT resourceId, const wxSize& imageSize)
{
    wxImageList& images = sheet.GetPageImages();
    // Cleared first, so a failure leaves the sheet with no header images rather than the previous
    // ones.
    images.RemoveAll();
    const wxImage picture = LoadResourceImage(resourceId, kResourceTypePng);
    if (!picture.IsOk() || imageSize.x <= 0 || imageSize.y <= 0 || picture.GetWidth() < imageSize.x ||
        picture.GetHeight() < imageSize.y)
        return FALSE;
    if (!images.Create(imageSize.x, imageSize.y, true, 0))
        return FALSE;
    // Only whole images are cut. A 150-pixel strip of 48-pixel images gives three, at x 0, 48 and
    // 96, and the last 6 pixels are dropped.
    for (int x = 0; x + imageSize.x <= picture.GetWidth(); x += imageSize.x)
        images.Add(wxBitmap(picture.GetSubImage(wxRect(wxPoint(x, 0), imageSize))));
    return images.GetImageCount() > 0 ? TRUE : FALSE;
}

void ShowWizardButtons(CAppWizardSheet* sheet, BOOL back, BOOL next, const wxString& finishCaption)
{
    if (!sheet)
        return;
    sheet->ShowFinishButton(TRUE);
    sheet->EnableButton(ID_WIZBACK, back);
    sheet->EnableButton(ID_WIZNEXT, next);
    sheet->EnableButton(ID_WIZFINISH, TRUE);
    sheet->SetButtonText(ID_WIZFINISH, finishCaption);
}

wxRect DialogUnitsRect(wxWindow* page, int x, int y, int width, int height)
{
    return wxRect(page->ConvertDialogToPixels(wxPoint(x, y)), page->ConvertDialogToPixels(wxSize(width, height)));
}

void PlaceControl(wxWindow* control, const wxRect& place, bool ownWidth)
{
    const wxSize best = control->GetBestSize();
    const int width = ownWidth ? best.x : place.width;
    // Centred by half the spare height: a place 20 high and a control 14 high put the control 3
    // pixels down. A control taller than its place starts above the place.
    control->SetSize(place.x, place.y + (place.height - best.y) / 2, width, best.y);
}

wxStaticText* AddPageText(wxWindow* page, const wxString& text, const wxRect& place, wxWindowID id)
{
    auto* label = new wxStaticText(page, id, text, place.GetPosition());
    // Wrapped before sizing, so the best height counts every wrapped line.
    label->Wrap(place.width);
    label->SetSize(place.x, place.y, place.width, label->GetBestSize().y);
    return label;
}

}  // namespace online
