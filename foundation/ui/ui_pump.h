#pragma once
// Handling the events that wait now, from inside a long operation on the UI
// thread (the network transfer's progress, a file dialog about to open):
// input, painting, timers, queued calls and the message layer's posted
// messages. Never blocks. UI thread only.

void PumpPendingEvents();
