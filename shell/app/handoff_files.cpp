#include "shell/app/handoff_files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/core/text.h"
#include "platform/ipc/private_files.h"
#include "shell/app/handoff_format.h"

namespace {

// How long a writer waits for the running instance to take a parameters
// file that is still there before it replaces it.
constexpr auto kWaitForReader = std::chrono::milliseconds(2000);
constexpr auto kRetryPeriod = std::chrono::milliseconds(10);

// Creating and deleting the flag file is the signal; the deletion is what
// the running instance watches for.
bool Signal(const CHandOverPlaces& places)
{
    const std::string flag = text::ToUtf8(places.FlagPath());
    const int fd = ::open(flag.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return ::unlink(flag.c_str()) == 0;
}

}  // namespace

BOOL WriteCommandLineHandOff(const CHandOverPlaces& places, const wxString& line)
{
    const std::string bytes = EncodeHandOverFile(line);
    if (bytes.size() > kMaxHandOverFileBytes)
        return FALSE;
    const auto giveUp = std::chrono::steady_clock::now() + kWaitForReader;
    int error = WriteFileAtomically(places.ParamsPath(), bytes, ExistingFile::kKeep);
    // Another second start's line waits to be read: wait for the running
    // instance to take it, and replace it only when nobody does.
    while (error == EEXIST && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(kRetryPeriod);
        error = WriteFileAtomically(places.ParamsPath(), bytes, ExistingFile::kKeep);
    }
    if (error == EEXIST)
        error = WriteFileAtomically(places.ParamsPath(), bytes, ExistingFile::kReplace);
    if (error != 0)
        return FALSE;
    return Signal(places) ? TRUE : FALSE;
}

BOOL ReadCommandLineHandOff(const CHandOverPlaces& places, wxString& text)
{
    std::string bytes;
    const ReadResult read = ReadOwnRegularFile(places.ParamsPath(), kMaxHandOverFileBytes, &bytes);
    if (read != ReadResult::kMissing)
        ::unlink(text::ToUtf8(places.ParamsPath()).c_str());
    wxString line;
    if (read != ReadResult::kRead || !DecodeHandOverFile(bytes, &line))
        return FALSE;
    text = line;
    return TRUE;
}

void DiscardStaleCommandLineHandOff(const CHandOverPlaces& places)
{
    ::unlink(text::ToUtf8(places.ParamsPath()).c_str());
}
