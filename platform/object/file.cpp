/*
 * Implements the byte streams on POSIX calls. CFile wraps one descriptor and turns each failed
 * call's errno into a CFileException through ThrowErrno. CMemFile keeps the same interface over
 * either an owned vector or a buffer attached by the caller. In CMemFile, m_length is the logical
 * size and m_position the cursor. Owned storage may be larger than m_length because Reserve rounds
 * it up, and Write and SetLength zero any gap between the old length and the new data.
 */
#include "platform/object/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/text.h"

namespace {

// Unlisted errno values fall to genericException; ThrowErrno keeps the raw number beside the
// cause.
CFileException::Cause CauseFromErrno(int err)
{
    switch (err) {
    case ENOENT: return CFileException::fileNotFound;
    case EACCES:
    case EPERM: return CFileException::accessDenied;
    case ENOSPC:
    case EDQUOT: return CFileException::diskFull;
    case EINVAL: return CFileException::badSeek;
    case EIO: return CFileException::hardIO;
    default: return CFileException::genericException;
    }
}

[[noreturn]] void ThrowErrno(int err)
{
    throw CFileException(CauseFromErrno(err), err, std::strerror(err));
}

}  // namespace

CFile::~CFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

BOOL CFile::Open(const wxString& path, UINT flags, int* osError, unsigned createMode)
{
    // Closing first releases any earlier descriptor when an open CFile is opened again; that Close
    // can itself throw.
    Close();
    int oflags = O_CLOEXEC;
    // The low two bits select access. Anything other than modeWrite or modeReadWrite, including 3,
    // opens read-only.
    switch (flags & 3) {
    case modeWrite: oflags |= O_WRONLY; break;
    case modeReadWrite: oflags |= O_RDWR; break;
    default: oflags |= O_RDONLY; break;
    }
    // modeCreate alone truncates an existing file; adding modeNoTruncate keeps its contents.
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate))
            oflags |= O_TRUNC;
    }
    int fd = ::open(text::ToUtf8(path).c_str(), oflags, createMode);
    if (fd < 0) {
        // errno is read right after open fails, before another call can overwrite it.
        if (osError)
            *osError = errno;
        return FALSE;
    }
    m_fd = fd;
    m_path = path;
    return TRUE;
}

void CFile::Close()
{
    if (m_fd >= 0) {
        // The descriptor is marked closed before close runs, so a throw still leaves the object
        // closed and the destructor never closes that number again.
        int fd = m_fd;
        m_fd = -1;
        // When this throws, m_path keeps its old value because the clear below is skipped.
        if (::close(fd) != 0 && errno != EINTR)
            ThrowErrno(errno);
    }
    m_path.clear();
}

UINT CFile::Read(void* buffer, UINT count)
{
    auto* p = static_cast<BYTE*>(buffer);
    UINT done = 0;
    // Short reads are joined until count bytes arrive. A zero read means end of file and ends the
    // loop early, so asking for 100 bytes with 40 left returns 40.
    while (done < count) {
        ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0) {
            // An interrupted read retries with the same remaining count.
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    auto* p = static_cast<const BYTE*>(buffer);
    UINT done = 0;
    // A partial write advances done and the loop sends the rest; only a negative result raises.
    while (done < count) {
        ssize_t n = ::write(m_fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    // begin and any other value of from seek from the start of the file.
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(m_fd, offset, whence);
    if (pos < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const
{
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st {};
    // The size comes from the descriptor and does not depend on the current position.
    if (::fstat(m_fd, &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG length)
{
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        ThrowErrno(errno);
}

void CFile::Flush()
{
    // EINVAL and EROFS mean the descriptor cannot be synced and are not raised. A closed CFile
    // flushes nothing.
    if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

// ---------------------------------------------------------------------------

CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes ? growBytes : 1024)
{
}

CMemFile::CMemFile(BYTE* buffer, size_t size) : m_growBytes(1024)
{
    Attach(buffer, size);
}

void CMemFile::Attach(BYTE* buffer, size_t size)
{
    // clear drops the owned contents, though the vector may keep its capacity.
    m_data.clear();
    m_external = buffer;
    // A null buffer gives an empty file, whatever size says.
    m_externalSize = buffer ? size : 0;
    // Every attached byte counts as content, so the buffer reads in full from the start.
    m_length = m_externalSize;
    m_position = 0;
}

void CMemFile::Attach(std::vector<BYTE> data)
{
    m_external = nullptr;
    m_externalSize = 0;
    m_data = std::move(data);
    m_length = m_data.size();
    m_position = 0;
}

std::vector<BYTE> CMemFile::Detach()
{
    std::vector<BYTE> out;
    // External contents are copied because the buffer stays the caller's. Owned storage is trimmed
    // from its rounded capacity to m_length and moved out.
    if (m_external) {
        out.assign(m_external, m_external + m_length);
    } else {
        m_data.resize(m_length);
        out = std::move(m_data);
    }
    // Resets the moved-from vector to a defined empty state.
    m_data = {};
    m_external = nullptr;
    m_externalSize = 0;
    m_length = 0;
    m_position = 0;
    return out;
}

BOOL CMemFile::Open(const wxString&, UINT, int* osError, unsigned)
{
    if (osError)
        *osError = EINVAL;
    return FALSE;  // a memory file has no path
}

void CMemFile::Close()
{
    // Detaching and dropping the returned vector discards the contents.
    Detach();
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    // A position past the end, left by a seek, reads nothing instead of underflowing m_length -
    // m_position.
    if (m_position >= m_length)
        return 0;
    size_t n = std::min<size_t>(count, m_length - m_position);
    std::memcpy(buffer, GetData() + m_position, n);
    m_position += n;
    return static_cast<UINT>(n);
}

void CMemFile::Reserve(size_t size)
{
    // An attached buffer never grows. A size beyond it raises diskFull with no OS error.
    if (m_external) {
        if (size > m_externalSize)
            throw CFileException(CFileException::diskFull, 0, "attached memory buffer is full");
        return;
    }
    if (size > m_data.size()) {
        size_t step = m_growBytes;
        size_t capacity = size;
        // Rounds up to a multiple of m_growBytes, so 1500 with a step of 1024 becomes 2048. Near
        // SIZE_MAX the rounding would overflow, so the exact size is tried instead.
        if (size <= SIZE_MAX - (step - 1))
            capacity = (size + step - 1) / step * step;
        try {
            m_data.resize(capacity);
        } catch (const std::bad_alloc&) {
            throw CMemoryException();
        } catch (const std::length_error&) {  // more than memory can ever hold
            throw CMemoryException();
        }
    }
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    // Stops m_position + count from wrapping before Reserve sees it.
    if (m_position > SIZE_MAX - count)
        throw CMemoryException();
    size_t end = m_position + count;
    Reserve(end);
    // The pointer is taken after Reserve because resizing can move owned storage.
    BYTE* data = m_external ? m_external : m_data.data();
    if (m_position > m_length)
        std::memset(data + m_length, 0, m_position - m_length);  // a seek past the end leaves a zero gap
    std::memcpy(data + m_position, buffer, count);
    m_position = end;
    // A write inside the file keeps its length; a write past the end extends it.
    m_length = std::max(m_length, end);
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = from == current ? static_cast<LONGLONG>(m_position)
                    : from == end   ? static_cast<LONGLONG>(m_length)
                                    : 0;
    LONGLONG pos = 0;
    // A position past the end is allowed. For example, with length 10, Seek(5, end) gives 15, and
    // a later write fills bytes 10 to 14 with zeros.
    if (__builtin_add_overflow(base, offset, &pos) || pos < 0)
        throw CFileException(CFileException::badSeek, EINVAL, "seek outside a memory file");
    m_position = static_cast<size_t>(pos);
    return m_position;
}

void CMemFile::SetLength(ULONGLONG length)
{
    // Growing zero-fills the new tail. Shrinking hides the bytes and pulls the position back to
    // the new end.
    if (length > m_length) {
        Reserve(length);
        BYTE* data = m_external ? m_external : m_data.data();
        // The explicit zeroing is needed because owned bytes left past an earlier shrink, or an
        // attached buffer, may hold old data.
        std::memset(data + m_length, 0, length - m_length);
    }
    m_length = length;
    if (m_position > m_length)
        m_position = m_length;
}
