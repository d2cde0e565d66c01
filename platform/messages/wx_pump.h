#pragma once
// Bridge between the message layer and a running wx event loop: queued
// messages are delivered from the loop (wx's CallAfter, thread-safe) and the
// layer's idle handlers run on wx's idle events. UI thread; call once the
// wx application object exists.

void InstallWxMessagePump();
void RemoveWxMessagePump();
