#pragma once
// Desktop bars of related programs tell one another where they are slid to:
// each bar keeps a small property on its top-level window (the answer a bar
// gives to the question "where are you?" and its window rectangle), and a
// bar that is about to slide to an edge reads the properties of the other
// bars, which it finds by the instance name of their WM_CLASS.
//
// Windows are named by their X window id (the top-level client window).
// Every call is one short query on the shared connection. Thread-safe; meant
// for the UI thread.

#include "platform/core/types.h"
#include "platform/x11/top_level_window.h"

namespace x11 {

// Writes the bar's answer (-1 no floating widget, -2 not slid away, or the
// edge + 1) and its rectangle onto the window. FALSE when the window does not
// exist.
BOOL PublishBarState(XWindowId window, long answer, const RECT& rect);

// The bar's published answer and rectangle; FALSE when the window has none
// (or does not exist).
BOOL ReadBarState(XWindowId window, long* answer, RECT* rect);

// The first top-level window (managed or not) whose WM_CLASS instance name
// is `instanceName`, compared exactly; 0 when there is none.
XWindowId FindWindowByInstanceName(const char* instanceName);

}  // namespace x11
