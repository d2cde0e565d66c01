#pragma once
// What the program does when its X server goes away (the server ends or
// crashes, the connection breaks): Xlib then gives up on every connection,
// and nothing that needs the display can go on. Before the process ends,
// the work registered here runs once (a running recording ends its file),
// then the process exits with kDisplayLostExitCode without running the
// toolkit's or the program's shutdown, which would need the display.
//
// The handler is the process-wide Xlib I/O error handler; it is installed
// at the first registration, after the toolkit has opened its display and
// set its own. It runs on whichever thread found the loss first; any other
// thread that finds it meanwhile waits there until the process has ended.
// All functions are thread-safe. A registered action must not use the
// display and must not remove itself.

#include <functional>

namespace x11 {

constexpr int kDisplayLostExitCode = 1;

// Registers an action; the returned token removes it. An action being run
// when it is removed finishes first (the removal then waits for the end of
// the process).
int AddDisplayLossAction(std::function<void()> action);
void RemoveDisplayLossAction(int token);

}  // namespace x11
