#pragma once
// A handle for a wx window of the device picker, so that the audio library's
// threads can post to it: device notices, the end of a playback. The owner
// maps the messages it wants; the handle goes with the object.
//
// UI thread only.

#include "platform/messages/msg_wnd.h"

class CPickerMessageWindow : public CMsgWnd {
public:
    CPickerMessageWindow() { CreateHandle(); }
    using CMsgWnd::OnMessage;
};
