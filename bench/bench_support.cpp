/*
 * Helpers for the recording benchmarks. Child programs are forked and held to chosen cores, and
 * are later interrupted and reaped. A recording is read back through one libav decoder: video
 * frames become RGB24 pictures and sound becomes interleaved floats. PairFlashesWithBursts matches
 * the white flashes found in those pictures with the tone onsets found in the samples. A Markers
 * thread feeds flash moments to the flasher's pipe, and EngineOwner turns the engine's messages
 * into the timestamps and flags the benchmarks wait on.
 */
#include "bench/bench_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <thread>

#include "platform/core/atoms.h"
#include "recording/highlight/highlight_images.h"
#include "platform/messages/thread_error.h"
#include "recording/engine/engine_messages.h"

namespace bench {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

long long SteadyMs(Clock::time_point t)
{
    // Counts from the steady clock's own epoch, so it is only comparable with other steady-clock
    // values on this machine, such as the number ShowClock draws.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

cpu_set_t ParseCores(const std::string& list)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::stringstream s(list);
    std::string item;
    // An empty list gives an empty set, and an item atoi cannot read counts as core 0.
    while (std::getline(s, item, ','))
        CPU_SET(std::atoi(item.c_str()), &set);
    return set;
}

cpu_set_t OtherCores(const cpu_set_t& set)
{
    cpu_set_t other;
    CPU_ZERO(&other);
    // If hardware_concurrency reports 0 the result is empty; the benchmarks' main functions check
    // CPU_COUNT and then leave the child's affinity alone.
    for (int c = 0; c < CPU_SETSIZE && c < int(std::thread::hardware_concurrency()); ++c)
        if (!CPU_ISSET(c, &set))
            CPU_SET(c, &other);
    return other;
}

pid_t Spawn(const std::vector<std::string>& args, const cpu_set_t* cores)
{
    std::vector<char*> argv;
    // The pointers point into args, which stays alive through the fork, so the child can pass them
    // to execvp.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (cores)
            sched_setaffinity(0, sizeof *cores, cores);
        execvp(argv[0], argv.data());
        // _exit keeps the child from running the parent's exit handlers or flushing stdio buffers
        // copied from it; 127 marks an exec that failed.
        _exit(127);
    }
    return pid;
}

int InterruptAndWait(pid_t pid)
{
    int status = 0;
    for (int request = 0;; ++request) {
        // Requests 0 to 2 send SIGINT and later ones SIGKILL, each followed by 5 s of polling
        // every 2 ms, so a program that ignores SIGINT is killed after about 15 s.
        kill(pid, request < 3 ? SIGINT : SIGKILL);
        const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < until) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

std::string Run(const std::string& command)
{
    std::string out;
    // stderr is discarded, so only stdout is collected; a command that prints nothing or fails
    // yields an empty string.
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

namespace {

// An opened file with a decoder for its stream of the given kind.
struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    // Both free calls accept null pointers, so the destructor also covers an Open that failed part
    // way.
    ~Decoder()
    {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    bool Open(const std::string& path, AVMediaType kind)
    {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
            return false;
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        stream = av_find_best_stream(format, kind, -1, -1, nullptr, 0);
        if (stream < 0)
            return false;
        const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        codec = avcodec_alloc_context3(decoder);
        return codec && avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
               avcodec_open2(codec, decoder, nullptr) >= 0;
    }
    // Hands every decoded frame to the callback.
    void Run(const std::function<void(AVFrame*)>& each)
    {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&] {
            while (avcodec_receive_frame(codec, frame) == 0)
                each(frame);
        };
        // Packets of other streams are dropped, and a packet the decoder refuses is skipped rather
        // than ending the read.
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        // A null packet puts the decoder into draining mode, so frames it still holds back come
        // out before the loop ends.
        avcodec_send_packet(codec, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    double TimeOf(const AVFrame* f) const
    {
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        // For example, a timestamp of 1500 in a 1/1000 time base gives 1.5 s.
        return double(pts) * av_q2d(format->streams[stream]->time_base);
    }
};

}  // namespace

bool DecodeVideo(const std::string& path,
                 const std::function<void(double, const uint8_t*, int, int, int)>& each)
{
    Decoder d;
    if (!d.Open(path, AVMEDIA_TYPE_VIDEO))
        return false;
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> rgb;
    d.Run([&](AVFrame* f) {
        // The cached context is rebuilt only when size or format changes; the output size equals
        // the input size, so only the pixel format is converted.
        scaler = sws_getCachedContext(scaler, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                      AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
        rgb.resize(size_t(f->width) * f->height * 3);
        uint8_t* planes[1] = {rgb.data()};
        int strides[1] = {f->width * 3};
        sws_scale(scaler, f->data, f->linesize, 0, f->height, planes, strides);
        each(d.TimeOf(f), rgb.data(), f->width, f->height, f->width * 3);
    });
    sws_freeContext(scaler);
    return true;
}

long long ClockShown(const uint8_t* rgb, int width, int stride, long long near)
{
    // The row of blocks is kClockBlock times kClockBits, or 384 pixels, wide.
    if (width < kClockBlock * kClockBits)
        return -1;
    long long bits = 0;
    for (int bit = 0; bit < kClockBits; ++bit) {
        // Reads the red byte at the centre of each block.
        const uint8_t* p = rgb + size_t(kClockBlock / 2) * stride + size_t(bit * kClockBlock + kClockBlock / 2) * 3;
        if (p[0] > 128)
            bits |= 1LL << bit;
    }
    const long long period = 1LL << kClockBits;
    // Picks the value congruent to bits modulo 65536 that is nearest to near. For near 100000 and
    // bits 34470, the first step gives 34470; near minus that is 65530, above 32768, so 65536 is
    // added and the result is 100006.
    long long shown = near - ((near - bits) % period + period) % period;
    if (near - shown > period / 2)
        shown += period;
    return shown;
}

double FileEndSeconds(const std::string& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    double end = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration > 0)
        end = double(format->duration + (format->start_time != AV_NOPTS_VALUE ? format->start_time : 0)) / AV_TIME_BASE;
    avformat_close_input(&format);
    return end;
}

bool DecodeSound(const std::string& path, std::vector<float>* samples, int* rate, int* channels, double* start)
{
    Decoder d;
    if (!d.Open(path, AVMEDIA_TYPE_AUDIO))
        return false;
    samples->clear();
    bool first = true;
    d.Run([&](AVFrame* f) {
        const int n = f->ch_layout.nb_channels;
        // The first decoded frame fixes the start time, rate and channel count that are reported.
        if (first) {
            *start = d.TimeOf(f);
            *rate = f->sample_rate;
            *channels = n;
            first = false;
        }
        const auto format = AVSampleFormat(f->format);
        const bool planar = av_sample_fmt_is_planar(format);
        for (int i = 0; i < f->nb_samples; ++i)
            for (int c = 0; c < n; ++c) {
                // Planar formats keep one plane per channel indexed by sample; packed formats
                // interleave at i*n+c. Either way the output is interleaved.
                const uint8_t* base = planar ? f->extended_data[c] : f->extended_data[0];
                const size_t index = planar ? size_t(i) : size_t(i) * n + c;
                float v = 0;
                // Mapping to the packed format lets S16P share the S16 case; formats not listed
                // contribute zeros.
                switch (av_get_packed_sample_fmt(format)) {
                case AV_SAMPLE_FMT_S16: v = reinterpret_cast<const int16_t*>(base)[index] / 32768.0f; break;
                case AV_SAMPLE_FMT_S32: v = float(reinterpret_cast<const int32_t*>(base)[index] / 2147483648.0); break;
                case AV_SAMPLE_FMT_FLT: v = reinterpret_cast<const float*>(base)[index]; break;
                default: break;
                }
                samples->push_back(v);
            }
    });
    // True only if at least one frame was decoded.
    return !first;
}

std::vector<double> BurstOnsets(const std::vector<float>& samples, int rate, int channels, double start,
                                float threshold)
{
    std::vector<double> onsets;
    // Starting at a full second of quiet lets a burst at the very first sample count. Only channel
    // 0 is examined. At 44100 Hz, 2205 quiet samples must pass, and a loud sample at frame 88200
    // with start 0.5 gives 2.5 s.
    size_t quiet = size_t(rate);
    for (size_t f = 0; channels > 0 && f < samples.size() / channels; ++f) {
        if (std::fabs(samples[f * channels]) >= threshold) {
            if (quiet >= size_t(rate / 20))
                onsets.push_back(start + double(f) / rate);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

std::vector<AvOffset> PairFlashesWithBursts(const std::string& path, const std::vector<double>& onsets)
{
    std::vector<AvOffset> offsets;
    std::vector<std::pair<double, double>> flashes;  // (last frame without, first frame with)
    double previousTime = -1;
    bool previousWhite = false;
    DecodeVideo(path, [&](double t, const uint8_t* rgb, int width, int height, int stride) {
        long sum = 0, count = 0;
        // Averages the green byte of every fourth pixel in the middle third; at 640x480 that is 40
        // rows of 54 pixels.
        for (int y = height / 3; y < 2 * height / 3; y += 4)
            for (int x = width / 3; x < 2 * width / 3; x += 4, ++count)
                sum += rgb[size_t(y) * stride + size_t(x) * 3 + 1];
        const bool white = count && sum / count > 128;
        // A picture already white at the first frame starts no flash.
        if (white && !previousWhite && previousTime >= 0)
            flashes.emplace_back(previousTime, t);
        previousWhite = white;
        previousTime = t;
    });
    for (const auto& [before, after] : flashes) {
        // Frames at 10.00 and 10.05 s give a flash at 10.025 s with halfMs 25.
        const double flash = (before + after) / 2;
        double best = 1e9;
        for (double onset : onsets)
            if (std::fabs(onset - flash) < std::fabs(best - flash))
                best = onset;
        // Flashes with no onset within 0.4 s are dropped, as are all flashes when there are no
        // onsets; one onset can pair with two flashes.
        if (std::fabs(best - flash) < 0.4)
            offsets.push_back(AvOffset{flash, (best - flash) * 1000, (after - before) * 500});
    }
    return offsets;
}

void Markers::Start()
{
    m_stop = false;
    // Start must not run again before Stop has joined, since assigning to a joinable std::thread
    // terminates.
    m_thread = std::thread([this] {
        // A new generator with a fixed seed on each Start gives every recording the same sequence
        // of pauses.
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pause(1000, 3000);
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            // Checked again after the sleep so no burst follows a Stop; Stop may still wait up to
            // 3 s for the sleep to end.
            if (m_stop)
                break;
            // Microseconds since the steady clock's epoch, the unit Flasher sleeps until.
            const long long at =
                std::chrono::duration_cast<std::chrono::microseconds>(m_burst().time_since_epoch()).count();
            // A failed or short write ends the thread.
            if (write(m_flasher, &at, sizeof at) != sizeof at)
                break;
        }
    });
}

void Markers::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void SetUpEngine(CRecEngine& engine, const RECT& rect, int areaKind, const std::string& path, const std::string& sink)
{
    engine.SetCaptureRect(rect, areaKind);
    engine.SetMonitor(CMonitor());
    engine.SetOutputFile(wxString::FromUTF8(path));
    engine.m_bVideo = TRUE;
    engine.m_nChannels = 2;
    // Sound comes from the sink's monitor source, which carries what is played into the sink.
    engine.SetRecordingDevices({wxString::FromUTF8(sink) + ".monitor"});
}

// The startup members are built before this body runs and destroyed after the destructor's body,
// so the highlight pictures live only within them.
EngineProcess::EngineProcess() { g_HighlightImages.Init(); }

EngineProcess::~EngineProcess() { g_HighlightImages.Free(); }

NullSink::NullSink(const std::string& name)
    : m_module(Run("pactl load-module module-null-sink sink_name=" + name))
{
}

NullSink::~NullSink()
{
    if (!m_module.empty())
        Run("pactl unload-module " + m_module);
}

NoisePlayer::NoisePlayer(const std::string& sink, const cpu_set_t* cores)
    : m_pid(Spawn({"sh", "-c",
                   "exec pacat --playback --device=" + sink +
                       " --rate=48000 --channels=2 --format=s16le --latency-msec=30 < /dev/urandom"},
                  cores))
{
    std::this_thread::sleep_for(std::chrono::seconds(3));
}

NoisePlayer::~NoisePlayer()
{
    // A failed fork leaves m_pid negative, and nothing is signalled.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

EngineOwner::EngineOwner() : m_hwnd(CreateWindowHandle(this)) {}

EngineOwner::~EngineOwner() { DestroyWindowHandle(m_hwnd); }

void EngineOwner::Clear()
{
    // Resets the notes so the owner can serve another recording.
    started = finished = Clock::time_point{};
    ended = failed = false;
}

LRESULT EngineOwner::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    if (message == UWM_REC_STARTED)
        started = Clock::now();
    if (message == UWM_REC_FINISHED) {
        finished = Clock::now();
        // The atom in wParam is deleted here once the finish is noted.
        GlobalDeleteAtom(ATOM(wParam));
        ended = true;
    }
    if ((message == UWM_REC_SOUND_DEVICES_FAILED || message == UWM_REC_SOUND_DEVICES_BACK) && wParam)
        GlobalDeleteAtom(ATOM(wParam));
    if (message == UWM_REC_ERROR || message == UWM_REC_CANCELED || message == UWM_THREAD_ERROR)
        failed = ended = true;
    return 0;
}

}  // namespace bench
