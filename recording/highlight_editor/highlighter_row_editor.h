#pragma once
// The options list's editor of the highlight settings: the row's "..."
// (or a double click, or Space) runs the highlighter dialog over the list's
// frame. On OK the dialog's values go straight into the setting, which drops
// its cached look and announces a change when any value differs; Cancel, or
// OK without a change, leaves the setting and its announcements alone.
//
// UI thread only.

#include <memory>

#include "recording/highlight/highlight_painter.h"
#include "settings/editors/row_editor.h"

class CHighlighterRowEditor : public IRowEditor {
public:
    // `clock` drives the preview's animation (the system's when empty).
    explicit CHighlighterRowEditor(HighlightClock clock = {}) : m_clock(std::move(clock)) {}
    // TRUE when the setting's value changed. Settings that are not highlight
    // settings are left alone (FALSE).
    BOOL Edit(wxWindow* list, const wxRect& valueRect, CAppProp& prop) override;

private:
    HighlightClock m_clock;
};

// Registers the highlighter editor for every CCurHighlighterProp.
void RegisterHighlighterRowEditor(CRowEditorRegistry& registry);
