/*
 * Keeps the one live CProcessGlobals in a file-local pointer for ShellGlobals; the asserts enforce
 * one object at a time.
 */
#include "shell/app/process_globals.h"

#include <cassert>

namespace {

CProcessGlobals* g_globals = nullptr;

}  // namespace

CProcessGlobals::CProcessGlobals()
{
    assert(!g_globals && "one CProcessGlobals at a time");
    g_globals = this;
}

CProcessGlobals::~CProcessGlobals() { g_globals = nullptr; }

CShellGlobals& ShellGlobals()
{
    assert(g_globals && "the process globals are not built");
    return g_globals->Shell();
}
