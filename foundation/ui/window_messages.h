#pragma once
// Sending a message-layer message down a window tree. UI thread.

#include "platform/core/types.h"

class wxWindow;

// Sends the message to every shown child of the parent that is a message
// target (a CMsgWnd with a handle), the topmost child first; with recursive
// TRUE, after each child also to that child's shown children, depth first.
// Hidden children are skipped with everything inside them.
void SendMessageToVisibleChildren(wxWindow* parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL recursive);
