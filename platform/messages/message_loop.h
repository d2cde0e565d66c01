#pragma once
// The UI thread's side of the message layer: which thread it is, delivering
// queued messages, idle processing and the hook through which a toolkit's
// event loop (wx_pump.h) learns that messages wait.

#include <functional>

#include "platform/core/types.h"

namespace msgloop {

// Makes the calling thread the UI thread (start-up, or each test's own thread).
void BindCurrentThreadAsUiThread();
bool IsUiThread();

// Debug builds: stops the program, naming the operation, when the calling
// thread is not the UI thread (also while the layer is not running). Nothing
// in builds with NDEBUG.
#ifdef NDEBUG
inline void CheckUiThread(const char*) {}
#else
void CheckUiThread(const char* operation);
#endif

// Delivers the messages queued now, in order (UI thread). Returns how many
// were delivered to a window.
size_t DispatchPending();

// Runs the loop (deliver, then idle processing, then sleep until a message
// arrives) until the condition holds or the time-out passes. TRUE when the
// condition held. Used by modal loops without a toolkit loop and by tests.
bool RunUntil(const std::function<bool()>& done, DWORD timeoutMs = INFINITE);

// Called from any thread whenever a message is queued while none was waiting.
// The toolkit bridge uses it to schedule DispatchPending on its loop.
void SetWakeHandler(std::function<void()> wake);

// Idle processing: the handlers run on the UI thread each time the queue has
// been emptied (RunUntil, or the toolkit's idle event). Returns a cookie for
// RemoveIdleHandler.
int AddIdleHandler(std::function<void()> handler);
void RemoveIdleHandler(int cookie);
void RunIdleHandlers();

}  // namespace msgloop
