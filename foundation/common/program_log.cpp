/*
 * Keeps one process-wide log file behind a mutex: OpenProgramLog sets its descriptor, path and
 * starting size, and WriteProgramLog prefixes the local time to the millisecond and appends the
 * line. Reaching the size limit renames the file to "<path>.1" and opens a fresh one; with no open
 * file, or after a failed write, the line goes to standard error.
 */
#include "foundation/common/program_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/core/text.h"
#include "platform/ipc/private_files.h"

namespace {

struct ProgramLog {
    std::mutex lock;
    std::string path;
    int fd = -1;
    std::size_t size = 0;
    std::size_t sizeLimit = kProgramLogSizeLimit;
};

ProgramLog& GetLog()
{
    // Created on first use, with thread-safe static initialization.
    static ProgramLog log;
    return log;
}

int OpenForAppend(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

std::string TimeStamp()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    ::localtime_r(&now.tv_sec, &local);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // Appends the milliseconds and a space after the 19-character date and time: tv_nsec 123456789
    // gives ".123 ", 24 characters in all, well inside the 40-byte buffer.
    std::snprintf(text + length, sizeof text - length, ".%03ld ", now.tv_nsec / 1000000);
    return text;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    // write may take only part of the bytes, so the loop resumes at the offset, retries on EINTR
    // and gives up on an error or a zero-byte write.
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// Called under the lock once the file has passed its limit: the full file
// becomes "<path>.1" and writing goes on in a new one.
void Rotate(ProgramLog& log)
{
    const std::string older = log.path + ".1";
    ::rename(log.path.c_str(), older.c_str());
    const int fd = OpenForAppend(log.path);
    if (fd < 0)
        return;  // keep writing to the renamed file rather than losing lines
    ::close(log.fd);
    log.fd = fd;
    log.size = 0;
}

}  // namespace

bool OpenProgramLog(const wxString& path, std::size_t sizeLimit)
{
    const std::string file = text::ToUtf8(path);
    const size_t slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0)
        CreatePrivateFolderChain(text::FromUtf8(file.substr(0, slash)));
    const int fd = OpenForAppend(file);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ProgramLog& log = GetLog();
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.fd >= 0)
        ::close(log.fd);
    log.fd = fd;
    log.path = file;
    // Starting from the existing file's size means lines appended on an earlier run count toward
    // the rotation limit.
    log.size = static_cast<size_t>(st.st_size);
    log.sizeLimit = sizeLimit;
    return true;
}

void CloseProgramLog()
{
    ProgramLog& log = GetLog();
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.fd >= 0)
        ::close(log.fd);
    log.fd = -1;
    log.path.clear();
    log.size = 0;
}

wxString GetProgramLogPath()
{
    ProgramLog& log = GetLog();
    std::lock_guard<std::mutex> guard(log.lock);
    return text::FromUtf8(log.path);
}

void WriteProgramLog(const wxString& message)
{
    std::string line = TimeStamp() + text::ToUtf8(message);
    if (line.empty() || line.back() != '\n')
        line += '\n';
    ProgramLog& log = GetLog();
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.fd < 0 || !WriteAll(log.fd, line)) {
        WriteAll(STDERR_FILENO, line);
        return;
    }
    log.size += line.size();
    // Rotation follows the write, so the line that crosses the limit ends the old file: at 1048570
    // bytes plus a 10-byte line, with limit 1048576, the file rotates.
    if (log.size >= log.sizeLimit)
        Rotate(log);
}
