#include "shell/app/single_instance.h"

CSingleInstance::CSingleInstance(const CHandOverPlaces& places) : m_places(places), m_receiver(places) {}

InstanceRole CSingleInstance::ClaimOrHandOver(const wxString& commandLine)
{
    switch (m_key.TryAcquire(m_places.LockPath())) {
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
