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
    // The program ends (or did not start): second starts are told so from
    // now on, wait for its end and then start the program themselves.
    virtual void EndTaking() = 0;
    // An exit that a handed-over line asked for did not happen (the user
    // kept the recording): second starts' lines are taken again.
    virtual void ResumeTaking() = 0;
    // The key's and the socket's files go at once, for a process that is
    // about to end without letting go of the key in order.
    virtual void RemoveFilesNow() = 0;

protected:
    ~IRunningInstance() = default;
};
