#pragma once
// The message layer's start and stop. Called only by CMessageLayerStartup
// (message_layer_startup.h), on the thread that becomes the UI thread.

namespace msglayer {

// Creates the layer, starts its timer thread and makes the calling thread the
// UI thread. FALSE, and nothing changed, when the layer runs already.
bool Start();

// Retires the layer: every later call of the layer fails as for a handle
// that is not a window, the timer thread is joined, and senders still
// waiting for an answer are released unanswered. Every other thread that
// uses the layer must have ended before. Nothing happens when it is not
// running. In a forked child the layer only stops answering: the child has
// no timer thread to join, and the copy is left for the child's end.
void Stop();

}  // namespace msglayer
