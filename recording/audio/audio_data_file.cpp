/*
 * Writes and reads a raw audio file: a fixed header struct followed by interleaved samples. Create
 * writes the header, and Write appends whole frames through the descriptor. Open maps the whole
 * file read-only and checks the header copied from the mapping. Read then copies whole frames
 * forward from a position that starts just after the header. Close undoes either mode, and Create
 * and Open call it first, so one object holds one file at a time.
 */
#include "recording/audio/audio_data_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "recording/audio/audio_convert.h"

namespace {
constexpr char kMagic[4] = {'Z', 'K', 'D', 'F'};
constexpr DWORD kMaxChannels = 32;
// The rates sound devices run at, with room on both sides. Playback sizes
// its buffers by the rate, so a rate far outside would ask for absurd ones.
constexpr double kMinSampleRate = 1000.0;
constexpr double kMaxSampleRate = 768000.0;

// Loops over partial writes and retries on EINTR; on failure the errno is stored, and on success
// 0.
bool WriteAll(int fd, const void* data, size_t bytes, int* error)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    while (bytes > 0) {
        ssize_t n = ::write(fd, p, bytes);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    *error = 0;
    return true;
}
}  // namespace

BOOL IsValidAudioDataFileHeader(const AudioDataFileHeader& h)
{
    // Only version 1 files with interleaved samples and a zero reserved field are accepted.
    if (std::memcmp(h.magic, kMagic, 4) != 0 || h.version != 1 || h.interleaved != 1 || h.reserved != 0)
        return FALSE;
    // 32-bit integers are a PortAudio format, but nothing here converts them.
    switch (h.sampleFormat) {
    case kSampleFloat32:
    case kSampleInt24:
    case kSampleInt16:
    case kSampleInt8:
        break;
    default:
        return FALSE;
    }
    if (h.channels < 1 || h.channels > kMaxChannels)
        return FALSE;
    // Also false for NaN.
    return h.sampleRate >= kMinSampleRate && h.sampleRate <= kMaxSampleRate ? TRUE : FALSE;
}

CAudioDataFile::~CAudioDataFile() { Close(); }

DWORD CAudioDataFile::GetBytesPerFrame() const
{
    return static_cast<DWORD>(AudioBytesPerSample(static_cast<int>(m_header.sampleFormat))) * m_header.channels;
}

BOOL CAudioDataFile::Create(const wxString& path, int sampleFormat, double sampleRate, int channels)
{
    Close();
    // An existing file is truncated, and a new one is readable and writable by its owner only.
    int fd = ::open(path.utf8_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_lastError = errno;
        return FALSE;
    }
    m_fd = fd;
    std::memcpy(m_header.magic, kMagic, 4);
    m_header.version = 1;
    // The top bit, PortAudio's non-interleaved flag, is cleared; interleaving is recorded in its
    // own field.
    m_header.sampleFormat = static_cast<DWORD>(sampleFormat) & 0x7FFFFFFFu;
    m_header.interleaved = 1;
    m_header.channels = static_cast<DWORD>(channels);
    m_header.reserved = 0;
    m_header.sampleRate = sampleRate;
    // The header is written as its raw bytes in this machine's byte order. Create checks none of
    // its values; Open does.
    if (!WriteAll(m_fd, &m_header, sizeof m_header, &m_lastError)) {
        Close();
        return FALSE;
    }
    return TRUE;
}

BOOL CAudioDataFile::Write(const void* samples, DWORD frames)
{
    // A file opened for reading has a mapping, so writes to it are refused.
    if (m_fd < 0 || m_view)
        return FALSE;
    size_t bytes = static_cast<size_t>(frames) * GetBytesPerFrame();
    return WriteAll(m_fd, samples, bytes, &m_lastError) ? TRUE : FALSE;
}

BOOL CAudioDataFile::Open(const wxString& path)
{
    Close();
    int fd = ::open(path.utf8_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_lastError = errno;
        return FALSE;
    }
    m_fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        m_lastError = errno;
        Close();
        return FALSE;
    }
    // Too short for a header (an empty file included): not an audio data file.
    if (st.st_size < static_cast<off_t>(sizeof(AudioDataFileHeader)) || !S_ISREG(st.st_mode)) {
        // Non-regular files are refused too, because the whole file is mapped at the size fstat
        // reports.
        m_lastError = EINVAL;
        Close();
        return FALSE;
    }
    void* view = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        m_lastError = errno;
        Close();
        return FALSE;
    }
    m_view = static_cast<const BYTE*>(view);
    m_fileSize = static_cast<size_t>(st.st_size);
    // The header is copied out rather than read in place, so its fields need no alignment within
    // the mapping.
    std::memcpy(&m_header, m_view, sizeof m_header);
    if (!IsValidAudioDataFileHeader(m_header)) {
        m_lastError = EINVAL;
        Close();
        return FALSE;
    }
    m_readPosition = sizeof(AudioDataFileHeader);
    return TRUE;
}

DWORD CAudioDataFile::Read(void* destination, DWORD frames)
{
    if (!m_view || !destination || m_fileSize == 0)
        return 0;
    DWORD frameBytes = GetBytesPerFrame();
    if (frameBytes == 0)
        return 0;
    size_t bytes = static_cast<size_t>(frames) * frameBytes;
    size_t left = m_fileSize > m_readPosition ? m_fileSize - m_readPosition : 0;
    if (bytes > left)
        bytes = left;
    // For example, with 6-byte frames (24-bit stereo), 20 bytes left and 5 frames asked for, the
    // 30 bytes are cut to 20 and then to 18, and 3 frames are read.
    bytes -= bytes % frameBytes;  // only whole frames
    std::memcpy(destination, m_view + m_readPosition, bytes);
    m_readPosition += bytes;
    return static_cast<DWORD>(bytes / frameBytes);
}

BOOL CAudioDataFile::Close()
{
    if (m_view) {
        ::munmap(const_cast<BYTE*>(m_view), m_fileSize);
        m_view = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_fileSize = 0;
    m_readPosition = 0;
    return TRUE;
}
