#pragma once
// The signals that end the desktop session for the program: SIGTERM, SIGHUP,
// and SIGINT (Ctrl+C in the terminal that started it). The running program
// blocks them in every thread and takes them on a thread of its own
// (shell/program/session_end_watch.h). Plain functions; thread-safe.

#include <signal.h>

sigset_t SessionEndSignals();

// Blocks them in the calling thread. Called before any thread that may
// take them starts, so every later thread inherits the mask.
void BlockSessionEndSignals();
