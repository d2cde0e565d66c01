/*
 * The wrappers' shared path: quiet mode answers at once, a key switched off answers without a box,
 * and otherwise the box is shown. The don't-show flag is passed and read only when suppression is
 * allowed and a list exists.
 */
#include "foundation/ui/message_box_wrappers.h"

#include "foundation/common/do_not_show.h"
#include "foundation/ui/message_box.h"
#include "foundation/ui/ui_host.h"

namespace msgbox {

int ShowFormatted(wxWindow* parent, UINT style, BOOL canSuppress, const wxString& key, const wxString& text,
                  int quietAnswer, int suppressedAnswer)
{
    if (g_bQuietMode)
        return quietAnswer;
    IDoNotShowLists* lists = canSuppress ? GetDoNotShowLists() : nullptr;
    if (lists && !lists->IsAskEnabled(key))
        return suppressedAnswer;
    int dontShow = 0;
    const int result = AppMessageBox(style, lists ? &dontShow : nullptr, text, parent);
    if (lists && dontShow != 0)
        lists->DisableAsk(key);
    return result;
}

}  // namespace msgbox
