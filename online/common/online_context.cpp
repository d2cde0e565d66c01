/*
 * Holds the installed context in a file-scope object that each setting replaces whole. Addresses
 * open only when they begin with https, in any case, and only through the context's program
 * starter.
 */
#include "online/common/online_context.h"

namespace {
COnlineContext g_context;
}  // namespace

void SetOnlineContext(COnlineContext context) { g_context = std::move(context); }

const COnlineContext& GetOnlineContext() { return g_context; }

BOOL OpenWebAddress(const wxString& address)
{
    if (!address.Lower().StartsWith(wxS("https://")) || !g_context.startProgram)
        return FALSE;
    return g_context.startProgram({wxS("xdg-open"), address});
}
