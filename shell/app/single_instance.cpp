#include "shell/app/single_instance.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/text.h"
#include "platform/ipc/local_socket.h"
#include "platform/ipc/private_files.h"
#include "shell/app/app_identity.h"

namespace {

// How long a second start looks for the listener of the key's holder, which
// is about to listen (a first start) or about to let the key go (an instance
// that ends, or a first start clearing what an ended one left).
constexpr auto kWaitForListener = std::chrono::milliseconds(500);
constexpr auto kRetryPeriod = std::chrono::milliseconds(10);
// How long a second start waits for an instance that ends: its last lines
// and the settings' final save take a moment, a recording being completed
// or a question about one longer.
constexpr auto kWaitForEnd = std::chrono::seconds(30);
constexpr auto kEndRetryPeriod = std::chrono::milliseconds(25);

constexpr const char* kLockExtension = ".lock";
constexpr const char* kSocketExtension = ".sock";

}  // namespace

CSingleInstance::CSingleInstance(const CHandOverPlaces& places, EndingLineTest endsProgram)
    : m_places(places), m_listener(places, std::move(endsProgram), [this] {
          std::lock_guard lock(m_keyLock);
          return m_key.KeepNamed();
      })
{
}

CSingleInstance::~CSingleInstance() { Release(); }

CFileLock::Result CSingleInstance::TakeKey()
{
    // The key's folder must be the user's own: another user who could reach
    // it could hold the key, or listen in the socket's place.
    if (m_places.keyFolder.empty()) {
        m_keyFault = "no private folder for the instance key: " + m_places.keyFolderFaults;
        return CFileLock::Result::kFailed;
    }
    if (!IsOwnPrivateFolder(m_places.keyFolder)) {
        m_keyFault = m_places.keyFolder + " is no longer a private folder of the user's";
        return CFileLock::Result::kFailed;
    }
    CFileLock::Result result = m_key.TryAcquire(m_places.LockPath());
    // A link or a folder where the lock file belongs (the folder is ours, so
    // whatever stands there is a leftover) is cleared once.
    if (result == CFileLock::Result::kFailed && ClearWayForOwnFile(m_places.LockPath()))
        result = m_key.TryAcquire(m_places.LockPath());
    if (result == CFileLock::Result::kFailed)
        m_keyFault = wxString::Format("the instance key %s cannot be locked (%s)", m_places.LockPath(),
                                      text::FromUtf8(std::strerror(m_key.LastError())));
    return result;
}

InstanceRole CSingleInstance::ClaimOrHandOver(const wxString& commandLine, LineIntake intake)
{
    auto giveUp = std::chrono::steady_clock::now() + kWaitForListener;
    bool ending = false;
    for (;;) {
        switch (TakeKey()) {
        case CFileLock::Result::kAcquired:
            ClearLeftoversOfEndedInstances();
            // Without a socket that is read, second starts use the files.
            if (!m_listener.Listen() || !m_listener.Start(intake))
                m_listener.Stop();
            return InstanceRole::kFirstInstance;
        case CFileLock::Result::kFailed:
            return InstanceRole::kNoKey;
        case CFileLock::Result::kHeldElsewhere:
            break;
        }
        int error = 0;
        const CLocalSocket socket = ConnectToRunningInstance(m_places, &error);
        const bool late = std::chrono::steady_clock::now() >= giveUp;
        if (!socket.IsOpen() && NobodyListens(error) && !late) {
            std::this_thread::sleep_for(ending ? kEndRetryPeriod : kRetryPeriod);
            continue;
        }
        // An instance that ends keeps the key a moment after its listener
        // has gone: its lines must not go to the files, which it never reads.
        m_handOver = ending && !socket.IsOpen() ? HandOverResult::kEnding
                                                : HandOverThrough(socket, m_places, commandLine);
        if (m_handOver != HandOverResult::kEnding || (ending && late))
            return InstanceRole::kSecondStart;
        // The running instance ends without the line: this start waits for
        // the key and runs as the instance, as a start a moment later would.
        if (!ending)
            giveUp = std::chrono::steady_clock::now() + kWaitForEnd;
        ending = true;
        std::this_thread::sleep_for(kEndRetryPeriod);
    }
}

void CSingleInstance::ClearLeftoversOfEndedInstances()
{
    // The key files of other displays in the same folder: each one's key is
    // taken first, so files of a living instance (whose key is held) stay,
    // and a start of that display that comes meanwhile waits for the key.
    namespace fs = std::filesystem;
    const std::string folder = text::ToUtf8(m_places.keyFolder);
    const std::string own = fs::path(text::ToUtf8(m_places.LockPath())).stem().string();
    std::set<std::string> ended;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path name = entry.path().filename();
        const std::string extension = name.extension().string();
        const std::string stem = name.stem().string();
        if ((extension == kLockExtension || extension == kSocketExtension) &&
            stem.rfind(kMainWindowClassName, 0) == 0 && stem != own)
            ended.insert(stem);
    }
    for (const std::string& stem : ended) {
        const wxString base = text::FromUtf8(folder + "/" + stem);
        CFileLock key;
        if (key.TryAcquire(base + kLockExtension) != CFileLock::Result::kAcquired)
            continue;
        CLocalSocket::RemoveSocketFile(base + kSocketExtension);
        key.ReleaseAndRemove();
    }
}

void CSingleInstance::RemoveFilesNow()
{
    m_listener.RemoveSocketFile();
    std::lock_guard lock(m_keyLock);
    m_key.RemoveFile();
}

void CSingleInstance::Release()
{
    m_listener.Stop();
    if (m_key.IsHeld())
        m_key.ReleaseAndRemove();
}
