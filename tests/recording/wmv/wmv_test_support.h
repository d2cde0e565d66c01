#pragma once
// Helpers of the recording-file tests: synthetic frames and sound, a
// recording written through CWmvContainer, and read-backs of the written
// file with libavformat/libavcodec and with a direct look at the header.

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/types.h"

class CWmvContainer;
struct AVFormatContext;

namespace wmvtest {

// A private folder under the system's temporary folder, removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The picture of frame i: a colour gradient with a white square moving across.
// Bottom-up 24-bit BGR rows with the given stride.
void PaintFrame(BYTE* bits, int width, int height, DWORD stride, int index);
// The same picture as top-down RGB24 rows of width*3 bytes.
std::vector<BYTE> ExpectedRgb(int width, int height, int index);

struct RecordingSpec {
    int width = 320;
    int height = 240;
    int frames = 20;           // 0: sound only
    DWORD intervalMs = 50;
    WORD channels = 0;         // 0: no sound
    DWORD rate = 44100;
    WORD bits = 16;            // 8: unsigned 8-bit samples
    BOOL compressAudio = FALSE;
    std::vector<int> cleanPoints{0};  // frame indices written with the clean-point flag
    // Times of the frames in 100 ns; empty: frame i at i x intervalMs.
    std::vector<ULONGLONG> frameTimes;
    // The sound: silence up to this time, then a 440 Hz tone that starts at
    // its peak, so that its onset can be found in the decoded file.
    double toneStartSeconds = 0;
    // Declares the inputs and ends the file without a single sample, as a
    // recording stopped at once does.
    bool noSamples = false;
    // The file takes its name once the writer has begun (replacing a file
    // of that name), as the engine's does once its recording runs.
    bool publish = true;
    // The window told of exceptions caught on the writer's threads.
    HWND errorOwner = nullptr;
    // Runs once the writer has begun, before the first sample.
    std::function<void(CWmvContainer&)> afterStart;
    // Runs after each frame and the sound up to the next one.
    std::function<void()> afterFrame;
    // Runs after the last sample, before the file is ended.
    std::function<void()> beforeClose;
};

// A recording opened for reading with libavformat (as ASF) with its streams
// found; fmt stays null when the file cannot be read.
struct OpenedFile {
    AVFormatContext* fmt = nullptr;
    explicit OpenedFile(const std::string& path);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
};

// Writes a recording; returns the container's error text (empty on success)
// and its HRESULT through hr.
std::string WriteRecording(const std::string& path, const RecordingSpec& spec, HRESULT* hr = nullptr);

struct StreamInfo {
    std::string type;   // "video" / "audio"
    std::string codec;  // libavcodec name
    int width = 0, height = 0;
    int sampleRate = 0, channels = 0;
    double startSeconds = 0;
};

struct FileInfo {
    bool opened = false;
    double durationSeconds = 0;
    std::vector<StreamInfo> streams;
    std::map<std::string, std::string> metadata;
    std::vector<double> keyFrameTimes;  // video packets flagged as key frames, in seconds
    int videoPackets = 0;
    // Time of each stream's first packet; NaN when it has none (a time may be negative).
    double firstAudioSeconds = std::nan(""), firstVideoSeconds = std::nan("");
};

FileInfo Probe(const std::string& path);

// Decodes the video frame nearest to `seconds` into top-down RGB24.
bool DecodeFrameAt(const std::string& path, double seconds, std::vector<BYTE>* rgb, int* width, int* height);
// Decodes all audio as interleaved 16-bit samples; `startSeconds`, when
// given, takes the time of the first decoded sample (the decoder's time
// line: a compressed track's priming packet yields none).
bool DecodeAudio(const std::string& path, std::vector<int16_t>* samples, int* rate, int* channels,
                 double* startSeconds = nullptr);

// Presentation time of the first decoded sample whose magnitude reaches
// threshold (full scale 32768); a negative number when none does.
double FirstLoudSampleSeconds(const std::string& path, int threshold);

double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b);

// Header descriptors read straight from the file: name -> (type, value bytes).
struct Descriptor {
    int type = -1;
    std::vector<BYTE> value;
};
std::map<std::u16string, Descriptor> ReadDescriptors(const std::string& path);
// Stream names from the header (stream number -> name).
// and, when asked, their declared bit rates.
std::map<int, std::u16string> ReadStreamNames(const std::string& path, std::map<int, DWORD>* bitrates = nullptr);

// The fixed-size counts of a file's header, read straight from the file
// properties and the data object; ok false when the file has neither.
struct HeaderCounts {
    bool ok = false;
    uint64_t fileSize = 0;
    uint64_t packets = 0;
    uint64_t playDuration = 0;  // 100 ns, the preroll included
    uint64_t sendDuration = 0;  // 100 ns
    uint64_t prerollMs = 0;
    uint64_t packetSize = 0;
    uint64_t headerSize = 0;
    uint64_t dataObjectSize = 0;
    uint64_t dataObjectPackets = 0;
    // The length the header tells: the play duration without the preroll.
    double Seconds() const { return double(playDuration) / 1e7 - double(prerollMs) / 1e3; }
};
HeaderCounts ReadHeaderCounts(const std::string& path);
// The send time (ms) of each data packet that the header's data object
// counts and that is whole on disk, in file order.
std::vector<uint32_t> PacketSendTimes(const std::string& path);
// Presentation times of the video packets that libavformat reads, in order.
std::vector<double> VideoPacketTimes(const std::string& path);

std::vector<char> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<char>& bytes);

// Success when the program is on PATH; otherwise a failure that says the
// test's setup lacks it (for ASSERT_TRUE at the top of a test).
testing::AssertionResult ToolAvailable(const std::string& program);

// Output of a command (stdout), and its exit status.
std::string RunCommand(const std::string& command, int* status = nullptr);

}  // namespace wmvtest
