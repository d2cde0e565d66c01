#include <gtest/gtest.h>

#include "wmv_test_support.h"

using namespace wmvtest;

TEST(WmvWriter, Smoke)
{
    TempDir dir;
    std::string path = dir.File("a.wmv");
    RecordingSpec spec;
    spec.channels = 2;
    HRESULT hr = 0;
    EXPECT_EQ(WriteRecording(path, spec, &hr), "");
    FileInfo info = Probe(path);
    EXPECT_TRUE(info.opened);
    std::printf("%s\n", RunCommand("ffprobe -hide_banner -show_streams -show_format " + path + " 2>&1 | grep -E 'codec_name|width|height|start_time|duration=|TAG|sample_rate|Stream'").c_str());
    std::printf("%s\n", RunCommand("cp " + path + " /tmp/wmv-smoke.wmv").c_str());
}
