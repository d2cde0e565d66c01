// Writes 20 s of 1920x1080 frames at 20 frames per second with stereo PCM
// through the recording writer, one frame every 50 ms as the engine does,
// and prints the frames per second achieved and the CPU seconds spent per
// recorded second. Usage: wmv_writer_bench [output.wmv]

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "recording/wmv/capture_buffer.h"
#include "recording/wmv/wmv_container.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFps = 20, kSeconds = 20;
constexpr DWORD kIntervalMs = 1000 / kFps;

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A moving picture: a gradient background with a band and a square that move.
void Paint(BYTE* bits, DWORD stride, int index)
{
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = bits + size_t(kHeight - 1 - y) * stride;
        for (int x = 0; x < kWidth; ++x) {
            bool band = ((x + index * 8) / 64) % 8 == 0;
            bool square = x >= (index * 16) % (kWidth - 200) && x < (index * 16) % (kWidth - 200) + 200 && y >= 400 && y < 600;
            row[x * 3 + 0] = square ? 255 : BYTE(band ? 40 : x / 8);
            row[x * 3 + 1] = square ? 255 : BYTE(y / 5);
            row[x * 3 + 2] = square ? 255 : BYTE(band ? 200 : (x + y) / 12);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "vantyra-bench.wmv").string();
    CaptureBufferPool pool;
    CCaptureBuffer* first = pool.Acquire(kWidth, kHeight);
    BYTE* bits = nullptr;
    first->GetBuffer(&bits);
    Paint(bits, first->GetStride(), 0);
    media::WAVEFORMATEX pcm = BuildPcmFormat(16, 44100, 2);
    CWmvContainer writer;
    if (!writer.InitWriter(first->GetHeader(), wxString::FromUTF8(path), kIntervalMs, 25, 50, 3, &pcm, FALSE)) {
        std::fprintf(stderr, "start failed: %s\n", static_cast<const char*>(writer.GetErrorText().utf8_str()));
        return 1;
    }
    if (FAILED(writer.PublishOutputFile(wxString::FromUTF8(path), media::OutputNameClash::Replace))) {
        std::fprintf(stderr, "the file cannot take the name %s\n", path.c_str());
        return 1;
    }
    // Pictures painted ahead, so that the figures are the writer's own.
    std::vector<std::vector<BYTE>> pictures(40);
    for (size_t i = 0; i < pictures.size(); ++i) {
        pictures[i].resize(size_t(first->GetStride()) * kHeight);
        Paint(pictures[i].data(), first->GetStride(), int(i));
    }

    std::vector<int16_t> audio(1024 * 2);
    ULONGLONG audioBytes = 0;
    double phase = 0;
    int written = 0;
    double busyMs = 0, worstMs = 0;
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFps * kSeconds; ++i) {
        auto due = start + std::chrono::milliseconds(i * kIntervalMs);
        std::this_thread::sleep_until(due);
        auto t0 = std::chrono::steady_clock::now();
        ULONGLONG time = ULONGLONG(std::chrono::duration_cast<std::chrono::microseconds>(t0 - start).count()) * 10;
        CCaptureBuffer* frame = pool.Acquire(kWidth, kHeight);
        if (frame) {
            frame->GetBuffer(&bits);
            const auto& picture = pictures[size_t(i) % pictures.size()];
            std::copy(picture.begin(), picture.end(), bits);
            if (writer.WriteVideoSample(time, i == 0 ? media::WM_SF_CLEANPOINT : 0, frame))
                ++written;
        }
        // Sound keeps pace with the clock, in the mixer's 1024-frame blocks.
        while (audioBytes * 10000000 / pcm.nAvgBytesPerSec < time + kIntervalMs * 10000ull) {
            for (size_t k = 0; k < 1024; ++k) {
                int16_t v = int16_t(6000 * std::sin(phase));
                phase += 2 * M_PI * 440 / 44100;
                audio[2 * k] = audio[2 * k + 1] = v;
            }
            ULONGLONG at = audioBytes * 1000 / pcm.nAvgBytesPerSec * 10000;
            writer.WriteAudioSamples(at, reinterpret_cast<const BYTE*>(audio.data()), DWORD(audio.size() * 2));
            audioBytes += audio.size() * 2;
        }
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        busyMs += ms;
        worstMs = std::max(worstMs, ms);
    }
    writer.Close();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    if (writer.GetHResult() != S_OK) {
        std::fprintf(stderr, "recording failed: %s\n", static_cast<const char*>(writer.GetErrorText().utf8_str()));
        return 1;
    }
    std::printf("frames written: %d of %d in %.2f s wall\n", written, kFps * kSeconds, wall);
    std::printf("frames per second achieved: %.2f\n", written / wall);
    std::printf("CPU seconds per recorded second: %.3f\n", cpu / kSeconds);
    std::printf("writer time per frame: mean %.1f ms, worst %.1f ms (budget %u ms)\n", busyMs / (kFps * kSeconds), worstMs, kIntervalMs);
    std::printf("file: %s (%.1f MB)\n", path.c_str(), std::filesystem::file_size(path) / 1e6);
    return 0;
}
