// CFile over a real file, CMemFile's growing and attached buffers, and CTime's
// local-time formatting.

#include <limits>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/platform/object/archive_test_util.h"

namespace {

class TempPath {
public:
    TempPath()
    {
        char path[] = "/tmp/vantyra-file-XXXXXX";
        int fd = ::mkstemp(path);
        if (fd >= 0)
            ::close(fd);
        m_path = path;
    }
    ~TempPath() { ::unlink(m_path.c_str()); }
    wxString Get() const { return wxString::FromUTF8(m_path); }

private:
    std::string m_path;
};

TEST(FileArchive, RoundTripThroughARealFileLargerThanTheBuffer)
{
    TempPath temp;
    wxString big(70000, 'q');
    {
        CFile file;
        ASSERT_TRUE(file.Open(temp.Get(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store, 512);
        ar << DWORD(7) << big << wxString("tail");
        ar.Close();
        EXPECT_EQ(file.GetLength(), 4u + 10u + 140000u + 4u + 8u);
    }
    CFile file;
    ASSERT_TRUE(file.Open(temp.Get(), CFile::modeRead));
    CArchive ar(&file, CArchive::load, 512);
    DWORD d;
    wxString a, b;
    ar >> d >> a >> b;
    EXPECT_EQ(d, 7u);
    EXPECT_EQ(a, big);
    EXPECT_EQ(b, "tail");
    EXPECT_EQ(ar.GetRemainingLength(), 0u);
}

TEST(FileArchive, OpenReportsTheSystemError)
{
    CFile file;
    int err = 0;
    EXPECT_FALSE(file.Open("/nonexistent-dir/x", CFile::modeRead, &err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_FALSE(file.IsOpen());
}

TEST(MemFile, GrowsAndHandsOutItsBytes)
{
    CMemFile file(16);
    std::vector<BYTE> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i);
    file.Write(data.data(), 60);
    file.Write(data.data() + 60, 40);
    EXPECT_EQ(file.GetLength(), 100u);
    file.SeekToBegin();
    std::vector<BYTE> back(200);
    EXPECT_EQ(file.Read(back.data(), 200), 100u);
    back.resize(100);
    EXPECT_EQ(back, data);
    EXPECT_EQ(file.Detach(), data);
    EXPECT_EQ(file.GetLength(), 0u);
}

// Positions and sizes no memory can hold fail with the library's exceptions,
// never with arithmetic that wraps or a foreign exception.
TEST(MemFile, HugeSeeksAndWritesFailCleanly)
{
    CMemFile file;
    BYTE byte = 7;
    file.Write(&byte, 1);
    EXPECT_THROW(file.Seek(std::numeric_limits<LONGLONG>::max(), CFile::current), CFileException);
    EXPECT_THROW(file.Seek(-2, CFile::current), CFileException);
    file.Seek(std::numeric_limits<LONGLONG>::max(), CFile::begin);
    EXPECT_THROW(file.Write(&byte, 1), CMemoryException);
    file.Seek(0, CFile::begin);
    EXPECT_THROW(file.SetLength(std::numeric_limits<ULONGLONG>::max() / 2), CMemoryException);
    EXPECT_EQ(file.GetLength(), 1u);
}

TEST(MemFile, AttachedBufferIsReadAndWrittenInPlaceButNeverGrows)
{
    BYTE buffer[4] = {1, 2, 3, 4};
    CMemFile file(buffer, sizeof buffer);
    BYTE b[2];
    EXPECT_EQ(file.Read(b, 2), 2u);
    EXPECT_EQ(b[1], 2);
    BYTE w[2] = {9, 9};
    file.Write(w, 2);
    EXPECT_EQ(buffer[3], 9);
    EXPECT_THROW(file.Write(w, 1), CFileException);
    EXPECT_EQ(file.Detach(), Bytes({1, 2, 9, 9}));
}

TEST(MemFile, ClosingALoadingArchiveLeavesThePositionAfterWhatWasRead)
{
    CMemFile file;
    file.Attach(Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3}));
    {
        CArchive ar(&file, CArchive::load);
        DWORD d;
        ar >> d;
        ar.Close();
    }
    EXPECT_EQ(file.GetPosition(), 4u);
}

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(Time, FormatsInLocalTime)
{
    ScopedTimeZone zone("XST-2");  // two hours east of UTC, no daylight saving
    CTime t(86400LL * 365 + 3661);  // 1971-01-01 01:01:01 UTC
    EXPECT_EQ(t.FormatGmt("%Y-%m-%d %H:%M:%S"), "1971-01-01 01:01:01");
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "1971-01-01 03:01:01");
    EXPECT_EQ(t.GetHour(), 3);
    EXPECT_EQ(t.GetDayOfWeek(), 6);  // a Friday
    EXPECT_EQ(CTime(1971, 1, 1, 3, 1, 1).GetTime(), t.GetTime());
    EXPECT_EQ(t.Format(""), "");
    EXPECT_EQ((t - CTime(0)).GetDays(), 365);

    LONGLONG before = std::time(nullptr);
    LONGLONG now = CTime::GetCurrentTime().GetTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
}

// A file written a moment ago is never stamped after the current time: the
// history groups a new recording by its file's time against the clock, and
// a file from the future went under "Back to the Future". The stamp comes
// from the fine clock; a whole-second reading just before a second ends
// fell behind it a few times in a thousand.
TEST(Time, AFileJustWrittenIsNeverStampedAfterTheCurrentTime)
{
    TempPath temp;
    const std::string path = temp.Get().utf8_string();
    int later = 0;
    for (int i = 0; i < 10000 && later == 0; ++i) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        struct stat written {};
        ASSERT_EQ(::stat(path.c_str(), &written), 0);
        if (static_cast<LONGLONG>(written.st_mtim.tv_sec) > CTime::GetCurrentTime().GetTime())
            ++later;
    }
    EXPECT_EQ(later, 0) << "a file stamped in the current time's future";
}

}  // namespace
