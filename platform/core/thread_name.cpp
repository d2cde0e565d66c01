/*
 * Names the calling thread, cutting the name to 15 bytes; null gives an empty name.
 */
#include "platform/core/thread_name.h"

#include <pthread.h>

#include <cstring>

void SetCurrentThreadName(const char* name)
{
    char cut[16] = {};
    std::strncpy(cut, name ? name : "", sizeof cut - 1);
    pthread_setname_np(pthread_self(), cut);
}
