/*
 * Opens the highlighter dialog for one row of the options list and writes the dialog's values into
 * the setting on OK. The dialog is seeded with the setting's values, with scale and speed clamped
 * to the 0..1 range of the sliders.
 */
#include "recording/highlight_editor/highlighter_row_editor.h"

#include <algorithm>

#include <wx/window.h>

#include "foundation/ui/dialog_ids.h"
#include "recording/highlight_editor/highlighter_dialog.h"
#include "settings/model/highlighter_prop.h"

BOOL CHighlighterRowEditor::Edit(wxWindow* list, const wxRect&, CAppProp& prop)
{
    auto* highlighter = dynamic_cast<CCurHighlighterProp*>(&prop);
    if (!highlighter)
        return FALSE;

    CHighlighterValues before;
    before.brush = highlighter->GetBrush();
    before.shape = highlighter->GetShape();
    before.scale = std::clamp(highlighter->GetScale(), 0.0, 1.0);
    before.speed = std::clamp(highlighter->GetSpeed(), 0.0, 1.0);
    before.reverse = highlighter->GetReverse();

    BOOL changed = FALSE;
    {
        CCurHighlighterDlg dialog(list, highlighter, m_clock);
        dialog.SetEdited(before);
        if (dialog.DoModal() == IDOK) {
            const CHighlighterValues& after = dialog.GetEdited();
            // The comparison is against the clamped values. The result is applied on every OK,
            // even when nothing differs.
            changed = after == before ? FALSE : TRUE;
            highlighter->ApplyEditorResult(after.brush, after.shape, after.scale, after.speed, after.reverse);
        }
    }
    if (list)
        list->SetFocus();
    return changed;
}

void RegisterHighlighterRowEditor(CRowEditorRegistry& registry)
{
    registry.RegisterFor<CCurHighlighterProp>(std::make_unique<CHighlighterRowEditor>());
}
