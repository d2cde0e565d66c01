#include "settings/model/xml_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/core/text.h"

namespace settings_xml {

namespace {

std::string Bytes(const wxString& path) { return text::ToUtf8(path); }

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

BOOL LoadDocument(pugi::xml_document& document, const wxString& path)
{
    const pugi::xml_parse_result result =
        document.load_file(Bytes(path).c_str(), pugi::parse_default, pugi::encoding_utf8);
    return result ? TRUE : FALSE;
}

std::string SerializeDocument(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

BOOL CreatePrivateFolder(const wxString& path)
{
    const std::string bytes = Bytes(path);
    if (bytes.empty())
        return FALSE;
    struct stat st {};
    if (::stat(bytes.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? TRUE : FALSE;
    const size_t slash = bytes.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !CreatePrivateFolder(wxString::FromUTF8(bytes.substr(0, slash))))
        return FALSE;
    if (::mkdir(bytes.c_str(), 0700) != 0 && errno != EEXIST)
        return FALSE;
    return ::stat(bytes.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

BOOL FileExists(const wxString& path)
{
    struct stat st {};
    return ::stat(Bytes(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? TRUE : FALSE;
}

BOOL WriteFileAtomically(const wxString& path, const std::string& bytes)
{
    const std::string target = Bytes(path);
    const size_t slash = target.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !CreatePrivateFolder(wxString::FromUTF8(target.substr(0, slash))))
        return FALSE;
    std::string temp = target + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0)
        return FALSE;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(name.data(), target.c_str()) != 0) {
        ::unlink(name.data());
        return FALSE;
    }
    // The rename itself reaches the disk with the folder's entry.
    if (slash != std::string::npos) {
        const int dir = ::open(slash == 0 ? "/" : target.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return TRUE;
}

}  // namespace settings_xml
