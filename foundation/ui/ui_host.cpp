/*
 * Holds the installed host and the quiet switches; with no host installed, every call goes to a
 * default IUiHost.
 */
#include "foundation/ui/ui_host.h"

BOOL g_bQuietMode = FALSE;
BOOL g_bQuietNotifications = FALSE;

namespace {
IUiHost* g_host = nullptr;
IUiHost g_defaultHost;
}  // namespace

void SetUiHost(IUiHost* host) { g_host = host; }

IUiHost& GetUiHost() { return g_host ? *g_host : g_defaultHost; }

wxWindow* GetAppMainWindow() { return GetUiHost().GetMainWindow(); }
