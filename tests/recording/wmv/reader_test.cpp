#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include "platform/media/asf_reader.h"
#include "recording/wmv/wmv_properties_reader.h"
#include "recording/wmv/wmv_thumbnail.h"
#include "wmv_test_support.h"

using namespace wmvtest;

namespace {

wxString W(const std::string& s) { return wxString::FromUTF8(s); }

// Sets the frame size that the header's video stream properties declare:
// the encoded size and the size in the bitmap header after it.
bool PatchVideoSize(std::vector<char>& bytes, uint32_t width, uint32_t height)
{
    const unsigned char streamProperties[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                                0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    const unsigned char videoStream[16] = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                                           0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
    auto same = [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; };
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), streamProperties, streamProperties + 16, same)) != bytes.end(); ++it) {
        if (bytes.end() - it < 101 || !std::equal(videoStream, videoStream + 16, it + 24, [&](unsigned char b, char a) { return same(a, b); }))
            continue;
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i, v >>= 8)
                it[ptrdiff_t(at) + i] = char(v & 0xFF);
        };
        put(78, width);   // encoded image width and height
        put(82, height);
        put(93, width);   // the bitmap header's biWidth and biHeight
        put(97, height);
        return true;
    }
    return false;
}

// Where the object with this id starts in the file's bytes; npos when absent.
size_t FindObject(const std::vector<char>& bytes, const unsigned char (&id)[16])
{
    auto it = std::search(bytes.begin(), bytes.end(), id, id + 16,
                          [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
    return it == bytes.end() ? std::string::npos : size_t(it - bytes.begin());
}

uint64_t LittleEndian(const std::vector<char>& bytes, size_t at, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return v;
}

const unsigned char kFilePropertiesId[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                             0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

}  // namespace

// The reader lives on the caller's stack, or on the heap shared by
// reference (deleted by the last Release; a sanitizer build reports a leak
// or a second delete).
TEST(WmvReader, PropertiesOfOwnRecordings)
{
    enum class Owner { Stack, Shared };
    struct Row {
        int width, height, frames;
        WORD channels;
        Owner owner;
    } rows[] = {{1366, 768, 20, 2, Owner::Stack}, {320, 240, 41, 0, Owner::Shared}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << "x" << r.height);
        TempDir dir;
        std::string path = dir.File("r.wmv");
        RecordingSpec spec;
        spec.width = r.width;
        spec.height = r.height;
        spec.frames = r.frames;
        spec.channels = r.channels;
        ASSERT_EQ(WriteRecording(path, spec), "");
        CWMVPropertiesReader onStack;
        CWMVPropertiesReader* reader = &onStack;
        if (r.owner == Owner::Shared) {
            reader = new CWMVPropertiesReader;
            reader->AddRef();  // a second holder while it reads
        }
        ASSERT_TRUE(reader->ReadProperties(W(path)));
        EXPECT_EQ(reader->GetWidth(), DWORD(r.width));
        EXPECT_EQ(reader->GetHeight(), DWORD(r.height));
        EXPECT_NEAR(double(reader->GetDuration()) / 1e7, r.frames * 0.05, 0.05);
        if (r.owner == Owner::Shared) {
            EXPECT_EQ(reader->Release(), 1);
            EXPECT_EQ(reader->Release(), 0);
        }
    }
}

// Files written by another program keep the frame size as text attributes.
TEST(WmvReader, PropertiesFromTextAttributes)
{
    ASSERT_TRUE(ToolAvailable("ffmpeg"));
    TempDir dir;
    std::string path = dir.File("text.wmv");
    int status = -1;
    std::string out = RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=640x360:rate=20 -t 1 -c:v wmv2 "
                                 "-metadata WM/VideoWidth=640 -metadata WM/VideoHeight=360 -f asf '" + path + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(ReadDescriptors(path)[u"WM/VideoWidth"].type, 0);  // text
    CWMVPropertiesReader reader;
    ASSERT_TRUE(reader.ReadProperties(W(path)));
    EXPECT_EQ(reader.GetWidth(), 640u);
    EXPECT_EQ(reader.GetHeight(), 360u);
    EXPECT_NEAR(double(reader.GetDuration()) / 1e7, 1.0, 0.06);
}

// The thumbnail has the fitted size itself (aspect kept, never enlarged), so
// the white it is cleared to never shows: the picture reaches every edge,
// also for a 4:3 recording asked for in a wide box.
TEST(WmvReader, ThumbnailFitsAndKeepsTheAspect)
{
    TempDir dir;
    struct Row {
        SIZE frame, wanted, expected;
    } rows[] = {{{1366, 768}, {256, 256}, {256, 143}},
                {{1366, 768}, {2000, 2000}, {1366, 768}},
                {{1366, 768}, {100, 20}, {35, 20}},
                {{640, 480}, {400, 150}, {200, 150}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.frame.cx << "x" << r.frame.cy << " in " << r.wanted.cx << "x" << r.wanted.cy);
        std::string path = dir.File(std::to_string(r.frame.cx) + ".wmv");
        if (!std::filesystem::exists(path)) {
            RecordingSpec spec;
            spec.width = r.frame.cx;
            spec.height = r.frame.cy;
            spec.frames = 4;
            ASSERT_EQ(WriteRecording(path, spec), "");
        }
        CWmvThumbnailGenerator generator;
        SIZE size = r.wanted;
        auto bitmap = generator.CreateThumbnail(W(path), &size);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(size, r.expected);
        ASSERT_EQ(bitmap->GetWidth(), r.expected.cx);
        ASSERT_EQ(bitmap->GetHeight(), r.expected.cy);
        EXPECT_EQ(generator.GetDisplayRect(), (RECT{0, 0, r.frame.cx, r.frame.cy}));
        EXPECT_NEAR(double(generator.GetDuration()) / 1e7, 0.2, 0.05);
        // Top-left is dark (gradient start), top-right red, bottom-left green.
        auto px = [&](int x, int y) { return bitmap->GetPixel(x, y); };
        DWORD tl = px(1, 1), tr = px(size.cx - 2, 1), bl = px(1, size.cy - 2);
        EXPECT_EQ(tl >> 24, 0xFFu);
        EXPECT_LT((tl >> 16) & 0xFF, 40u);
        EXPECT_GT((tr >> 16) & 0xFF, 200u);
        EXPECT_LT((tr >> 8) & 0xFF, 40u);
        EXPECT_GT((bl >> 8) & 0xFF, 200u);
        EXPECT_LT((bl >> 16) & 0xFF, 40u);
        // The last column and row are picture (never white there), opaque.
        auto white = [](DWORD p) { return ((p >> 16) & 0xFF) > 230 && ((p >> 8) & 0xFF) > 230 && (p & 0xFF) > 230; };
        int whiteEdge = 0, translucent = 0;
        for (int y = 0; y < size.cy; ++y)
            whiteEdge += white(px(size.cx - 1, y)), translucent += (px(size.cx - 1, y) >> 24) != 0xFF;
        for (int x = 0; x < size.cx; ++x)
            whiteEdge += white(px(x, size.cy - 1)), translucent += (px(x, size.cy - 1) >> 24) != 0xFF;
        EXPECT_EQ(whiteEdge, 0);
        EXPECT_EQ(translucent, 0);
    }
    EXPECT_EQ(CWmvThumbnailGenerator::FitSize(SIZE{768, 1366}, SIZE{256, 256}), (SIZE{143, 256}));
}

// Damaged or foreign files give a clean failure, never a crash or a guess.
TEST(WmvReader, DamagedAndForeignFiles)
{
    ASSERT_TRUE(ToolAvailable("ffmpeg"));
    TempDir dir;
    std::string good = dir.File("good.wmv");
    RecordingSpec spec;
    spec.channels = 1;
    ASSERT_EQ(WriteRecording(good, spec), "");
    std::vector<char> bytes = ReadAll(good);

    std::string truncated = dir.File("truncated.wmv");
    WriteAll(truncated, std::vector<char>(bytes.begin(), bytes.begin() + 600));

    std::string soundOnly = dir.File("sound.wmv");
    RecordingSpec sound;
    sound.frames = 0;
    sound.channels = 2;
    ASSERT_EQ(WriteRecording(soundOnly, sound), "");

    std::string text = dir.File("text.wmv");
    std::ofstream(text) << "this is not a recording, only text that pretends to be one";

    std::string matroska = dir.File("other.wmv");
    int status = -1;
    RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=20 -t 0.5 -c:v wmv2 -f matroska '" + matroska + "'", &status);
    ASSERT_EQ(status, 0);

    // ASF, but a video codec outside the decoder list (and no frame-size attributes)
    std::string mpeg4 = dir.File("mpeg4.wmv");
    RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=20 -t 0.5 -c:v mpeg4 -f asf '" + mpeg4 + "'", &status);
    ASSERT_EQ(status, 0);

    // The play duration zeroed in the file properties: no "Duration".
    std::string noDuration = dir.File("noduration.wmv");
    {
        std::vector<char> copy = bytes;
        const unsigned char fileProps[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                             0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
        auto it = std::search(copy.begin(), copy.end(), fileProps, fileProps + 16,
                              [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
        ASSERT_NE(it, copy.end());
        std::fill(it + 64, it + 72, 0);
        WriteAll(noDuration, copy);
    }

    struct Row {
        std::string path;
        bool properties;
        bool thumbnail;
    } rows[] = {
        {good, true, true},           {truncated, false, false}, {soundOnly, false, false},
        {text, false, false},         {matroska, false, false},  {mpeg4, false, false},
        {noDuration, false, true},    {dir.File("missing.wmv"), false, false},
        {dir.path(), false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        CWMVPropertiesReader reader;
        EXPECT_EQ(bool(reader.ReadProperties(W(r.path))), r.properties);
        CWmvThumbnailGenerator generator;
        SIZE size{128, 128};
        auto bitmap = generator.CreateThumbnail(W(r.path), &size);
        EXPECT_EQ(bitmap != nullptr, r.thumbnail);
        if (!bitmap) {
            EXPECT_EQ(size, (SIZE{128, 128}));
        }
    }
}

// A path from the history may name anything; only a regular file is read.
// Opening a FIFO would wait for a writer for ever, on the UI thread: it
// fails at once instead.
TEST(WmvReader, AFifoIsRefusedWithoutWaiting)
{
    TempDir dir;
    const std::string fifo = dir.File("fifo.wmv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    auto result = std::async(std::launch::async, [&] {
        CWMVPropertiesReader reader;
        CWmvThumbnailGenerator generator;
        SIZE size{64, 64};
        return std::make_pair(bool(reader.ReadProperties(W(fifo))), generator.CreateThumbnail(W(fifo), &size) != nullptr);
    });
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // Blocked: open and close the writing end until the readers give up, then fail.
        while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        FAIL() << "reading a FIFO waited for a writer";
    }
    auto [properties, thumbnail] = result.get();
    EXPECT_FALSE(properties);
    EXPECT_FALSE(thumbnail);
}

// A header that claims a huge frame is refused before the decoder or the
// reader allocates for it; a plausible size still reads.
TEST(WmvReader, HugeFrameSizesAreRefused)
{
    TempDir dir;
    const std::string good = dir.File("good.wmv");
    RecordingSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.frames = 4;
    ASSERT_EQ(WriteRecording(good, spec), "");
    const std::vector<char> bytes = ReadAll(good);

    struct Row {
        uint32_t width, height;
        bool readable;
    } rows[] = {{160, 120, true}, {16000, 16000, false}, {20000, 120, false}, {160, 20000, false}, {60000, 60000, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << "x" << r.height);
        std::vector<char> copy = bytes;
        ASSERT_TRUE(PatchVideoSize(copy, r.width, r.height));
        const std::string path = dir.File("patched.wmv");
        WriteAll(path, copy);

        media::CAsfReader reader;
        ASSERT_EQ(reader.Open(W(path)), S_OK);
        media::CDecodedFrame frame;
        const HRESULT hr = reader.ReadFirstFrame(&frame);
        CWmvThumbnailGenerator generator;
        SIZE size{64, 64};
        auto bitmap = generator.CreateThumbnail(W(path), &size);
        if (r.readable) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(frame.width, LONG(r.width));
            EXPECT_NE(bitmap, nullptr);
        } else {
            EXPECT_EQ(hr, media::NS_E_INVALID_DATA);
            EXPECT_TRUE(frame.bgra.empty());
            EXPECT_EQ(bitmap, nullptr);
        }
        // The header's own attributes are numbers, not pictures: still read.
        CWMVPropertiesReader properties;
        EXPECT_TRUE(properties.ReadProperties(W(path)));
        EXPECT_EQ(properties.GetWidth(), 160u);
    }
}


// The duration and frame size come from the header alone: a recording
// stopped before its first sample, and a file cut short behind a whole
// header (a copy that broke off, a disk that filled up), still give them.
TEST(WmvReader, PropertiesComeFromTheHeaderAlone)
{
    TempDir dir;
    const std::string full = dir.File("full.wmv");
    RecordingSpec spec;
    spec.width = 640;
    spec.height = 360;
    spec.frames = 20;
    spec.channels = 1;
    ASSERT_EQ(WriteRecording(full, spec), "");
    const std::vector<char> bytes = ReadAll(full);
    const size_t headerSize = size_t(LittleEndian(bytes, 16, 8));
    const size_t properties = FindObject(bytes, kFilePropertiesId);
    ASSERT_NE(properties, std::string::npos);
    const size_t packetSize = size_t(LittleEndian(bytes, properties + 92, 4));
    const size_t firstPacket = headerSize + 50;
    ASSERT_GT(bytes.size(), firstPacket + 4 * packetSize);

    auto cut = [&](const std::string& name, size_t size) {
        const std::string path = dir.File(name);
        WriteAll(path, std::vector<char>(bytes.begin(), bytes.begin() + ptrdiff_t(size)));
        return path;
    };
    auto stoppedAtOnce = [&](const std::string& name, WORD channels) {
        const std::string path = dir.File(name);
        RecordingSpec empty = spec;
        empty.channels = channels;
        empty.noSamples = true;
        EXPECT_EQ(WriteRecording(path, empty), "");
        return path;
    };
    struct Row {
        std::string path;
        double seconds;
    } rows[] = {
        {stoppedAtOnce("empty.wmv", 0), 0.0},
        {stoppedAtOnce("empty-sound.wmv", 1), 0.0},
        {cut("no-packets.wmv", firstPacket), 1.0},
        {cut("mid-packet.wmv", firstPacket + 3 * packetSize + packetSize / 2), 1.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        CWMVPropertiesReader reader;
        EXPECT_TRUE(reader.ReadProperties(W(r.path))) << std::hex << reader.GetStatus();
        EXPECT_EQ(reader.GetWidth(), 640u);
        EXPECT_EQ(reader.GetHeight(), 360u);
        EXPECT_NEAR(double(reader.GetDuration()) / 1e7, r.seconds, 0.05);
    }
}

// A very wide, very low recording still gets a picture: its short side
// keeps at least one pixel instead of rounding away to nothing.
TEST(WmvReader, ThinRecordingsGetAThumbnail)
{
    struct Row {
        SIZE frame, wanted, expected;
    } rows[] = {{{1920, 8}, {160, 120}, {160, 1}},
                {{8, 1920}, {160, 120}, {1, 120}},
                {{1920, 2}, {16, 16}, {16, 1}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.frame.cx << "x" << r.frame.cy);
        EXPECT_EQ(CWmvThumbnailGenerator::FitSize(r.frame, r.wanted), r.expected);
    }

    TempDir dir;
    const std::string path = dir.File("thin.wmv");
    RecordingSpec spec;
    spec.width = 1920;
    spec.height = 8;
    spec.frames = 4;
    ASSERT_EQ(WriteRecording(path, spec), "");
    CWmvThumbnailGenerator generator;
    SIZE size{160, 120};
    auto bitmap = generator.CreateThumbnail(W(path), &size);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(size, (SIZE{160, 1}));
    ASSERT_EQ(bitmap->GetWidth(), 160);
    ASSERT_EQ(bitmap->GetHeight(), 1);
    // The gradient runs from dark on the left to red on the right, opaque.
    const DWORD left = bitmap->GetPixel(1, 0), right = bitmap->GetPixel(158, 0);
    EXPECT_EQ(left >> 24, 0xFFu);
    EXPECT_EQ(right >> 24, 0xFFu);
    EXPECT_LT((left >> 16) & 0xFF, 40u);
    EXPECT_GT((right >> 16) & 0xFF, 200u);
}
