#pragma once
// CCommandLineListener: the running instance's socket for second starts. It
// listens from the moment the instance key is taken, long before the program
// can act on a line, and reads every connection from then on, on a thread
// of its own, so that a second start is answered at once however long the
// program's start-up takes.
//
// A whole line is answered "taken", and only once that answer got through is
// it kept for the program: it goes to the sink as soon as there is one
// (lines taken before wait for it, in their order). While the listener does
// not take lines each line is answered and dropped: "not taken" for a start
// that will not run, "ending" for a program that ends (its second start
// waits for the end and then starts the program itself). So a line is
// carried out only when its second start was told it was taken.
//
// A line that ends the program (as the owner's test says) is the last one
// taken: the program carries out the lines in their order, and one taken
// after it would be lost with the program.
//
// Only lines of this user are read: a peer of another user is refused
// before anything is read. Connections are read side by side as their bytes
// arrive, each within a short deadline after which it is dropped, so a
// sender that stalls never holds up the next second start.
//
// Files removed behind the program's back (a cleaner of /tmp) are put back
// within about a second: the owner's keeper keeps the key's lock file, and
// the listener then listens again on a new socket file, so that the next
// start still finds the program instead of becoming a second one.
//
// The listener needs neither the toolkit nor the message layer: it runs
// before either has started, and gives lines and its own failure only to the
// sink.
//
// Threads: the owner calls the members on one thread (RemoveSocketFile also
// from another). The listener's thread, "vantyra-handoff", takes no signals;
// the sink is called with the listener's lock held, from that thread or from
// DeliverTo.

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"
#include "platform/ipc/local_socket.h"
#include "shell/app/handoff_places.h"

// Where the lines that second starts hand over go once the program can act
// on them.
class ICommandLineSink {
public:
    // Whether a line can still be carried out (its window still exists); a
    // line is answered "taken" only then.
    virtual bool CanTake() = 0;
    // A line its second start was told was taken, in the order taken.
    virtual void TakeLine(const wxString& line) = 0;
    // The listener failed and reads no more lines.
    virtual void ListenerFailed(const wxString& text) = 0;

protected:
    ~ICommandLineSink() = default;
};

enum class LineIntake {
    kTake,    // lines are taken for the program
    kRefuse,  // every line is answered "not taken": this start will not run
    kEnding,  // every line is answered "ending": the program is about to end
};

// Whether a line ends the program once it is carried out. Called on the
// listener's thread with its lock held.
using EndingLineTest = std::function<bool(const wxString& line)>;
// Keeps (or puts back) the instance key's lock file; FALSE when the key's
// files are no longer the program's to keep. Called on the listener's
// thread, about once a second.
using KeyKeeper = std::function<bool()>;

class CCommandLineListener {
public:
    // Without a test no line counts as ending the program.
    // Without a keeper the key's files are not put back.
    explicit CCommandLineListener(const CHandOverPlaces& places, EndingLineTest endsProgram = {},
                                  KeyKeeper keepKey = {});
    ~CCommandLineListener();
    CCommandLineListener(const CCommandLineListener&) = delete;
    CCommandLineListener& operator=(const CCommandLineListener&) = delete;

    // Opens the socket, so that second starts can connect from now on. Only
    // the holder of the instance key calls it. FALSE when no socket can be
    // had (second starts then use the files); the errno value is kept.
    BOOL Listen();
    int GetListenError() const { return m_listenError; }

    // Starts reading the socket on the listener's thread. FALSE when there
    // is no socket or no thread.
    BOOL Start(LineIntake intake);
    // Lines go to the sink from now on, those taken before first; nullptr:
    // they wait again. The sink must stay until it is replaced or Stop.
    void DeliverTo(ICommandLineSink* sink);
    // The program ends: every line from now on is answered "ending", for good.
    void EndTaking();
    // An end that a line (or the start's own intake) announced did not come:
    // lines are taken again. No effect after EndTaking or with kRefuse.
    void ResumeTaking();
    // Ends the thread, closes the socket and removes its file. Connections
    // not yet answered are closed unanswered: the line was not kept.
    void Stop();
    // Removes the socket's file at once, for a process that is about to end.
    void RemoveSocketFile();

private:
    struct CPendingFrame;

    void Run();
    void AcceptWaiting(std::vector<CPendingFrame>& pending);
    // Reads what has arrived; false once the connection is done with
    // (answered, refused or broken).
    bool ReadFrame(CPendingFrame& frame);
    void Answer(const CPendingFrame& frame, const wxString& line);
    void Fail(const wxString& text);
    void PutBackLostFiles();

    CHandOverPlaces m_places;
    EndingLineTest m_endsProgram;
    KeyKeeper m_keepKey;
    CLocalSocket m_listener;
    std::mutex m_socketFileLock;  // the socket's file is made or removed under it
    std::atomic<bool> m_socketMade{false};
    int m_listenError = 0;
    CWakeSignal m_stop;
    std::thread m_thread;

    std::mutex m_lock;  // guards the members below
    LineIntake m_intake = LineIntake::kRefuse;
    bool m_ended = false;  // EndTaking was called
    ICommandLineSink* m_sink = nullptr;
    std::vector<wxString> m_waiting;
    wxString m_failure;
};
