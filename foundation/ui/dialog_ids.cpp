/*
 * Translates the toolkit's stock button ids into the program's dialog end codes; any other id is
 * returned as it came.
 */
#include "foundation/ui/dialog_ids.h"

#include <wx/defs.h>

int ToDialogResult(int toolkitId)
{
    switch (toolkitId) {
    case wxID_OK: return IDOK;
    case wxID_CANCEL: return IDCANCEL;
    case wxID_ABORT: return IDABORT;
    case wxID_RETRY: return IDRETRY;
    case wxID_IGNORE: return IDIGNORE;
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    case wxID_HELP: return IDHELP;
    default: return toolkitId;
    }
}
