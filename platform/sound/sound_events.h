#pragma once
// Watches the sound server for sources and sinks that appear, disappear or
// change, and for a new default source or sink, through the server's
// subscription (no polling).
//
// Owned by one object, on any thread: Start, Stop and the destructor on the
// owner's thread only (the thread that created the watcher; debug builds
// check it). The handler runs on the watcher's own main-loop thread; it must
// only post or set flags and must not call Stop. Whatever the handler or the
// watcher itself throws there is caught on that thread and reported through
// the CThreadErrorReport given to Start (its owner window is told once); the
// watcher goes on.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/thread_check.h"

class CThreadErrorReport;

namespace sound {

enum class SoundEvent {
    DeviceAdded,      // a source or a sink appeared
    DeviceRemoved,    // a source or a sink disappeared
    DeviceChanged,    // a property or the state of a source or sink changed
    DefaultChanged,   // the default source or the default sink is another one now
};

// The source or sink an event is about.
struct SoundEventDevice {
    bool isSource = false;
    // The server's name of the source or sink. Empty for DefaultChanged, and
    // for a device that went away before its name was learned.
    std::string name;
};

using SoundEventHandler = std::function<void(SoundEvent, const SoundEventDevice&)>;

class CSoundEventWatcher {
public:
    CSoundEventWatcher();
    ~CSoundEventWatcher();
    CSoundEventWatcher(const CSoundEventWatcher&) = delete;
    CSoundEventWatcher& operator=(const CSoundEventWatcher&) = delete;

    // Connects and subscribes; TRUE once the subscription is in force.
    // FALSE when no server answers within the time-out (the watcher then
    // reports nothing). `errors` receives failures on the watcher's thread
    // and must outlive the watcher's run (until Stop).
    bool Start(SoundEventHandler handler, CThreadErrorReport& errors, unsigned timeoutMs = 3000);
    // Disconnects and ends the main-loop thread; no handler call follows.
    void Stop();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    COwnerThreadCheck m_ownerThread;
};

}  // namespace sound
