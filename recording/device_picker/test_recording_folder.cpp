/*
 * Makes the test recordings' folder with mkdtemp under the private temporary folder on first use.
 * It hands out new files whose names come from a rising counter, and keeps a list of each one.
 * DeleteRecordingFile and Remove touch only the files on that list.
 */
#include "recording/device_picker/test_recording_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "foundation/common/temp_folder.h"

namespace {
// The recordings' names start as the program has always named them.
const char kPrefix[] = "tstrec";
}

wxString CTestRecordingFolder::CreateRecordingFile()
{
    if (m_folder.empty()) {
        const wxString base = GetPrivateTempFolder();
        if (base.empty())
            return wxString();
        std::string pattern = (base + wxS("/") + kPrefix + wxS("XXXXXX")).utf8_string();
        if (!::mkdtemp(pattern.data()))
            return wxString();
        m_folder = wxString::FromUTF8(pattern);
    }
    // A name that is already taken fails O_EXCL with EEXIST, and the counter moves on, for up to
    // 100 tries. Any other error stops at once and gives an empty result.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString path = wxString::Format("%s/%s%u.snd", m_folder, kPrefix, ++m_next);
        const int fd = ::open(path.utf8_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            m_files.push_back(path);
            return path;
        }
        if (errno != EEXIST)
            break;
    }
    return wxString();
}

void CTestRecordingFolder::DeleteRecordingFile(const wxString& path)
{
    auto it = std::find(m_files.begin(), m_files.end(), path);
    if (it == m_files.end())
        return;
    ::unlink(path.utf8_str());
    m_files.erase(it);
}

void CTestRecordingFolder::Remove()
{
    for (const wxString& path : m_files)
        ::unlink(path.utf8_str());
    m_files.clear();
    // rmdir succeeds only on an empty folder, so a file not made here leaves the folder in place.
    if (!m_folder.empty())
        ::rmdir(m_folder.utf8_str());
    m_folder.clear();
}
