#pragma once
// CAsfOutputFile: the file a recording is written into, over its whole life.
// It is created under a temporary name in the output folder (exclusively,
// never through a link) and takes its name only when its owner says so
// (Publish), once the recording really runs: a failed start leaves no file
// behind and never replaces an existing one; a temporary file that never got
// its name is removed. A name is taken either exclusively (a clash is
// reported and nothing is replaced) or, where the user agreed to it, over
// the file of that name. The descriptor stays open, for reading too, until
// the header has been completed through it: the file is finished wherever
// it has been moved meanwhile, and nothing that has its name by then is
// touched.
//
// Owned by the writer; used on the writer's caller's thread only.

#include <cstdint>
#include <string>

#include "platform/core/types.h"

namespace media {

class CAsfOutputFile {
public:
    CAsfOutputFile() = default;
    ~CAsfOutputFile() { Close(); }
    CAsfOutputFile(const CAsfOutputFile&) = delete;
    CAsfOutputFile& operator=(const CAsfOutputFile&) = delete;

    // Whether path (UTF-8) names a file that can be created: the folder
    // exists and can be written, the name fits, and it is no folder.
    // NS_E_FILE_OPEN_FAILED otherwise. Creates nothing.
    static HRESULT CheckTarget(const std::string& path);

    // Creates the temporary file next to path; NS_E_FILE_OPEN_FAILED when it cannot.
    HRESULT CreateTemporary(const std::string& path);

    enum class NameClash { Refuse, Replace };
    // Gives the temporary file the name path (UTF-8, in the same folder).
    // Refuse: E_FILE_EXISTS when anything has that name already, a link
    // included; Replace: a file of that name is replaced. Other failures:
    // NS_E_FILE_OPEN_FAILED. Once published, a file is not moved again.
    HRESULT Publish(const std::string& path, NameClash clash);
    bool IsPublished() const { return m_fd >= 0 && m_tempPath.empty(); }
    const std::string& Path() const { return m_path; }

    // Writes all bytes at the current position. A failed or short write
    // marks the file failed, and nothing more is written from then on.
    bool Write(const uint8_t* data, size_t size);
    // The bytes Write has put into the file so far.
    uint64_t BytesWritten() const { return m_bytesWritten; }
    // lseek, or the file's size for whence == AVSEEK_SIZE; a negative
    // library error code on failure.
    int64_t Seek(int64_t offset, int whence);
    // Flushes the file to the disk; a failure marks the file failed.
    bool Sync();

    void MarkFailed() { m_failed = true; }
    bool HasFailed() const { return m_failed; }
    // The system's error number of the write or flush that failed the
    // file; 0 when it has not failed or failed for another reason.
    int FailureError() const { return m_failureError; }
    int Descriptor() const { return m_fd; }

    // Closes the descriptor; a temporary file that was never published is removed.
    void Close();

private:
    std::string m_path;      // the final name, once published
    std::string m_tempPath;  // while unpublished
    int m_fd = -1;
    bool m_failed = false;
    int m_failureError = 0;
    uint64_t m_bytesWritten = 0;
};

}  // namespace media
