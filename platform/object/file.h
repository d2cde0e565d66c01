#pragma once
// Byte streams under an archive: CFile over a file descriptor and CMemFile,
// a memory file that grows as it is written. One object is used by one thread
// at a time.

#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/core/exceptions.h"
#include "platform/core/types.h"

// Raised by CFile and CMemFile when a read, write or seek fails.
class CFileException : public CException {
public:
    enum Cause { none, genericException, fileNotFound, badPath, accessDenied, badSeek, hardIO, diskFull, endOfFile };
    CFileException(Cause cause, int osError, const char* what = "file error")
        : CException(what), m_cause(cause), m_lOsError(osError) {}
    Cause m_cause;
    int m_lOsError;  // errno, 0 when not from the system
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0040,   // accepted and ignored: Linux has no share modes
        typeBinary = 0x8000,      // accepted and ignored: every file is binary
        modeCreate = 0x1000,      // create, truncating an existing file ...
        modeNoTruncate = 0x2000,  // ... unless this is given too
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Takes ownership of an open descriptor.
    explicit CFile(int fd) : m_fd(fd) {}
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Opens with the flags above; FALSE with errno kept in *osError on failure.
    // Created files get mode 0666 less the umask, or createMode when given.
    virtual BOOL Open(const wxString& path, UINT flags, int* osError = nullptr, unsigned createMode = 0666);
    virtual void Close();
    BOOL IsOpen() const { return m_fd >= 0; }
    int GetHandle() const { return m_fd; }
    const wxString& GetFilePath() const { return m_path; }

    // Reads up to count bytes; fewer only at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    // Writes all bytes or raises CFileException.
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    ULONGLONG SeekToBegin() { return Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG length);
    virtual void Flush();

protected:
    int m_fd = -1;
    wxString m_path;
};

// A file in memory. It either owns a growing buffer, or works over a buffer
// attached by the caller, which it reads and overwrites in place but never
// grows and never frees.
class CMemFile : public CFile {
public:
    explicit CMemFile(UINT growBytes = 1024);
    CMemFile(BYTE* buffer, size_t size);
    ~CMemFile() override = default;

    // Works over the caller's buffer of size bytes (all of them readable).
    void Attach(BYTE* buffer, size_t size);
    // Takes the bytes as the file's contents; the file can grow.
    void Attach(std::vector<BYTE> data);
    // Hands out the contents and leaves the file empty and owning its storage.
    std::vector<BYTE> Detach();
    // The contents, valid until the next write or attach.
    const BYTE* GetData() const { return m_external ? m_external : m_data.data(); }

    BOOL Open(const wxString&, UINT, int* osError = nullptr, unsigned = 0666) override;
    void Close() override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_length; }
    void SetLength(ULONGLONG length) override;
    void Flush() override {}

private:
    void Reserve(size_t size);

    UINT m_growBytes;
    std::vector<BYTE> m_data;  // owned storage; its size is the capacity in use
    BYTE* m_external = nullptr;
    size_t m_externalSize = 0;
    size_t m_length = 0;
    size_t m_position = 0;
};
