/*
 * Holds the installed lists in one file-scope pointer, which is set and read without a lock.
 */
#include "foundation/common/do_not_show.h"

namespace {
IDoNotShowLists* g_doNotShowLists = nullptr;
}

void SetDoNotShowLists(IDoNotShowLists* lists) { g_doNotShowLists = lists; }

IDoNotShowLists* GetDoNotShowLists() { return g_doNotShowLists; }
