#pragma once
// The rows of an options list: one grid property per setting, chosen by the
// setting's kind (check box, check box with sub-items, option list, editable
// list with history, spin field with units, free text, or a value edited
// outside the row behind a "..." button), and the drawing of the value
// cells that are more than text (the highlighter's swatch, the sound
// devices, the accent colours).
//
// A row points at its setting through the grid property's client data; it
// holds no reference: the list keeps the one FillList handed it for the
// top-level setting, which owns its sub-items.
//
// UI thread only.

#include <wx/propgrid/propgrid.h>

#include "platform/core/types.h"

class CAppProp;
class CRowEditorRegistry;

// How a row edits its setting.
enum class OptionRowKind { Check, CheckGroup, Choice, EditableChoice, Spin, Text, Button, Caption };

// The kind of row the setting gets; Button when its value is edited outside
// the row (the setting says so, or the registry has an editor for it).
OptionRowKind ChooseRowKind(const CAppProp& prop, const CRowEditorRegistry* registry);

// A new grid property for the setting (not yet in a grid); its sub-items
// are added by the caller.
wxPGProperty* MakeOptionRow(CAppProp* prop, OptionRowKind kind);

// The setting a row shows; null for rows the list did not make.
CAppProp* RowSetting(const wxPGProperty* row);
OptionRowKind RowKind(const wxPGProperty* row);

// The row's value, enabled state, shown state, bold mark and option texts
// brought up to date from its setting, without change events.
void SyncRowFromSetting(wxPropertyGrid* grid, wxPGProperty* row);

// The value button's place in a value cell: a square at the cell's right end.
wxRect ValueButtonRect(const wxRect& valueCell);

// The units shown after a spin value: the edit template's text after its
// placeholder ("__ sec" gives "sec"); empty when there is none.
wxString SpinUnits(const wxString& editTemplate);

// The swatch square of a highlighter cell: (left + 3, top) to (left + 3 +
// height, bottom), one pixel smaller on every side.
wxRect HighlighterSwatchRect(const wxRect& valueCell);
