#include "shell/app/single_instance.h"

#include "platform/ipc/private_files.h"

CSingleInstance::CSingleInstance(const CHandOverPlaces& places) : m_places(places), m_receiver(places) {}

CFileLock::Result CSingleInstance::TakeKey()
{
    // The key's folder must be the user's own: another user who could reach
    // it could hold the key, or listen in the socket's place.
    if (m_places.keyFolder.empty() || !IsOwnPrivateFolder(m_places.keyFolder))
        return CFileLock::Result::kFailed;
    CFileLock::Result result = m_key.TryAcquire(m_places.LockPath());
    // A link or a folder where the lock file belongs (the folder is ours, so
    // whatever stands there is a leftover) is cleared once.
    if (result == CFileLock::Result::kFailed && ClearWayForOwnFile(m_places.LockPath()))
        result = m_key.TryAcquire(m_places.LockPath());
    return result;
}

InstanceRole CSingleInstance::ClaimOrHandOver(const wxString& commandLine)
{
    switch (TakeKey()) {
    case CFileLock::Result::kAcquired:
        m_receiver.Listen();
        return InstanceRole::kFirstInstance;
    case CFileLock::Result::kHeldElsewhere:
        m_handOver = HandOverCommandLine(m_places, commandLine);
        return InstanceRole::kSecondStart;
    case CFileLock::Result::kFailed:
        break;
    }
    return InstanceRole::kFirstInstance;
}
