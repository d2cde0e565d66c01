#pragma once
// The program's raw audio file: a 32-byte header (magic "ZKDF", version 1,
// sample format, interleaved 1, channels, reserved 0, rate as a double; all
// little-endian) followed by interleaved samples.
//
// One user at a time: the recorder's mixer thread writes it, the player's
// callback thread reads it; the owner creates and deletes it.

#include <string>

#include <wx/string.h>

#include "platform/core/types.h"

#pragma pack(push, 1)
struct AudioDataFileHeader {
    char magic[4];
    DWORD version;
    DWORD sampleFormat;
    DWORD interleaved;
    DWORD channels;
    DWORD reserved;
    double sampleRate;
};
#pragma pack(pop)
static_assert(sizeof(AudioDataFileHeader) == 32);

class CAudioDataFile {
public:
    CAudioDataFile() = default;
    virtual ~CAudioDataFile();
    CAudioDataFile(const CAudioDataFile&) = delete;
    CAudioDataFile& operator=(const CAudioDataFile&) = delete;

    // Creates the file anew (replacing an existing one) and writes the header.
    BOOL Create(const wxString& path, int sampleFormat, double sampleRate, int channels);
    // Opens for reading; refuses a file whose header is not a valid one.
    BOOL Open(const wxString& path);
    // TRUE when every byte of the frames was written.
    BOOL Write(const void* samples, DWORD frames);
    // Whole frames read.
    DWORD Read(void* destination, DWORD frames);
    BOOL Close();

    const AudioDataFileHeader& GetHeader() const { return m_header; }
    int GetLastError() const { return m_lastError; }
    DWORD GetBytesPerFrame() const;

private:
    int m_fd = -1;
    const BYTE* m_view = nullptr;  // the whole file, mapped read-only
    size_t m_fileSize = 0;
    int m_lastError = 0;
    size_t m_readPosition = 0;
    AudioDataFileHeader m_header{};
};

// TRUE when the header describes data this program can play: the magic,
// version 1, interleaved, reserved 0, a sample format the converters handle
// (32-bit float, 24-, 16- or 8-bit integers), 1 to 32 channels and a rate
// of 1000 to 768000 Hz.
BOOL IsValidAudioDataFileHeader(const AudioDataFileHeader& header);
