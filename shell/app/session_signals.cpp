#include "shell/app/session_signals.h"

#include <pthread.h>

sigset_t SessionEndSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // Ctrl+C in the terminal that started the program ends it the same way.
    sigaddset(&set, SIGINT);
    return set;
}

void BlockSessionEndSignals()
{
    const sigset_t set = SessionEndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
