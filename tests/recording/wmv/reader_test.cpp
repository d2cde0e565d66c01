#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "recording/wmv/wmv_properties_reader.h"
#include "recording/wmv/wmv_thumbnail.h"
#include "wmv_test_support.h"

using namespace wmvtest;

namespace {

wxString W(const std::string& s) { return wxString::FromUTF8(s); }

std::vector<char> ReadAll(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& p, const std::vector<char>& bytes)
{
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

TEST(WmvReader, PropertiesOfOwnRecordings)
{
    struct Row {
        int width, height, frames;
        WORD channels;
    } rows[] = {{1366, 768, 20, 2}, {320, 240, 41, 0}};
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
        CWMVPropertiesReader reader;
        ASSERT_TRUE(reader.ReadProperties(W(path)));
        EXPECT_EQ(reader.GetWidth(), DWORD(r.width));
        EXPECT_EQ(reader.GetHeight(), DWORD(r.height));
        EXPECT_NEAR(double(reader.GetDuration()) / 1e7, r.frames * 0.05, 0.05);
    }
}

// Files written by another program keep the frame size as text attributes.
TEST(WmvReader, PropertiesFromTextAttributes)
{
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

TEST(WmvReader, ThumbnailFitsOnWhiteAndKeepsTheAspect)
{
    TempDir dir;
    std::string path = dir.File("t.wmv");
    RecordingSpec spec;
    spec.width = 1366;
    spec.height = 768;
    spec.frames = 4;
    ASSERT_EQ(WriteRecording(path, spec), "");

    struct Row {
        SIZE wanted, expected;
    } rows[] = {{{256, 256}, {256, 143}}, {{2000, 2000}, {1366, 768}}, {{100, 20}, {35, 20}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.wanted.cx << "x" << r.wanted.cy);
        CWmvThumbnailGenerator generator;
        SIZE size = r.wanted;
        auto bitmap = generator.CreateThumbnail(W(path), &size);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(size, r.expected);
        ASSERT_EQ(bitmap->GetWidth(), r.expected.cx);
        ASSERT_EQ(bitmap->GetHeight(), r.expected.cy);
        EXPECT_EQ(generator.GetDisplayRect(), (RECT{0, 0, 1366, 768}));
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
    }
    EXPECT_EQ(CWmvThumbnailGenerator::FitSize(SIZE{768, 1366}, SIZE{256, 256}), (SIZE{143, 256}));
}

// Damaged or foreign files give a clean failure, never a crash or a guess.
TEST(WmvReader, DamagedAndForeignFiles)
{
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

TEST(WmvReader, ReferenceCountedReader)
{
    auto* reader = new CWMVPropertiesReader;
    EXPECT_EQ(reader->AddRef(), 2);
    EXPECT_EQ(reader->Release(), 1);
    EXPECT_EQ(reader->Release(), 0);  // deleted here
}
