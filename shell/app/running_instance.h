#pragma once
// What the running program asks of the instance that start-up claimed
// before the program itself was loaded (single_instance.h): the command lines
// that second starts hand over, and the end of taking them.
//
// Threads: the program's UI thread, except RemoveFilesNow (any thread).

#include "shell/app/handoff_listener.h"

class IRunningInstance {
public:
    // Lines taken from now on go to the sink, those taken before first;
    // nullptr: they wait again. The sink must stay until it is replaced.
    virtual void DeliverTo(ICommandLineSink* sink) = 0;
    // Second starts are told from now on that their line was not taken: the
    // program ends, or did not start.
    virtual void StopTaking() = 0;
    // The key's and the socket's files go at once, for a process that is
    // about to end without letting go of the key in order.
    virtual void RemoveFilesNow() = 0;

protected:
    ~IRunningInstance() = default;
};
