/*
 * Builds the tray tip strings: hint lines appended to a state text, the waiting tip, and the cut
 * to kMaxTrayTipLength.
 */
#include "shell/commands/tray_tip.h"

wxString AppendHotKeyHints(const wxString& text, const std::vector<HotKeyHint>& hints)
{
    wxString lines;
    for (const HotKeyHint& hint : hints) {
        // Hints without key text are skipped; if all are, the text comes back unchanged.
        if (!hint.keyText.empty())
            lines << wxS("\n") << hint.label << wxS(" - (") << hint.keyText << wxS(")");
    }
    if (lines.empty())
        return text;
    return text + wxS("\n") + lines + wxS("\n ");
}

wxString FormatWaitingTip(const wxString& title)
{
    wxString waiting = wxS("Waiting for user\ninput...");
    // The newline becomes a space, so the waiting text shows on one line.
    waiting.Replace(wxS("\n"), wxS(" "));
    return title + wxS("\n\n") + waiting + wxS("\n ");
}

wxString LimitTrayTip(const wxString& tip)
{
    return tip.length() > kMaxTrayTipLength ? tip.Left(kMaxTrayTipLength) : tip;
}
