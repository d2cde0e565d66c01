#include "settings/model/xml_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/core/text.h"
#include "platform/ipc/private_files.h"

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

CFileIdentity IdentityOf(const struct stat& st)
{
    CFileIdentity identity;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    identity.modifiedNanoseconds = st.st_mtim.tv_nsec;
    return identity;
}

// Whether any element lies deeper than the limit; walked without recursion,
// since the document may be as deep as its parser allowed.
bool DeeperThan(const pugi::xml_document& document, int limit)
{
    int depth = 1;  // the top-level nodes
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.first_child()) {
            node = node.first_child();
            if (++depth > limit)
                return true;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node)
            node = node.next_sibling();
    }
    return false;
}

}  // namespace

CFileIdentity IdentifyFile(const wxString& path)
{
    struct stat st {};
    if (::stat(Bytes(path).c_str(), &st) != 0)
        return {};
    return IdentityOf(st);
}

BOOL ParseDocument(pugi::xml_document& document, const std::string& bytes)
{
    const pugi::xml_parse_result result =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result || DeeperThan(document, kMaxSettingsDepth)) {
        document.reset();
        return FALSE;
    }
    return TRUE;
}

BOOL LoadDocument(pugi::xml_document& document, const wxString& path, CFileIdentity* identity)
{
    std::string bytes;
    struct stat st {};
    if (ReadRegularFile(path, kMaxSettingsFileBytes, &bytes, &st) != ReadResult::kRead ||
        !ParseDocument(document, bytes))
        return FALSE;
    if (identity)
        *identity = IdentityOf(st);
    return TRUE;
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
    if (slash != std::string::npos && slash > 0 && !CreatePrivateFolder(text::FromUtf8(bytes.substr(0, slash))))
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

BOOL WriteFileAtomically(const wxString& path, const std::string& bytes, CFileIdentity* written, int* error)
{
    const auto fail = [error](int value) {
        if (error)
            *error = value;
        return FALSE;
    };
    const std::string target = Bytes(path);
    const size_t slash = target.find_last_of('/');
    errno = 0;
    if (slash != std::string::npos && slash > 0 && !CreatePrivateFolder(text::FromUtf8(target.substr(0, slash))))
        return fail(errno ? errno : ENOTDIR);
    std::string temp = target + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0)
        return fail(errno);
    int failure = WriteAll(fd, bytes) && ::fsync(fd) == 0 ? 0 : errno;
    // The identity once the last byte is written: the rename keeps it.
    struct stat st {};
    if (failure == 0 && ::fstat(fd, &st) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(name.data(), target.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(name.data());
        return fail(failure);
    }
    if (written)
        *written = IdentityOf(st);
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

wxString KeepFileAside(const wxString& path)
{
    const std::string from = Bytes(path);
    for (int number = 0; number < 1000; ++number) {
        const std::string to = from + ".bad" + (number == 0 ? std::string() : "." + std::to_string(number));
        // Never onto an existing copy: renameat2 refuses it, and where the
        // file system cannot say so, a hard link does the same.
        int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {
            rc = ::link(from.c_str(), to.c_str());
            if (rc == 0)
                ::unlink(from.c_str());
        }
        if (rc == 0)
            return text::FromUtf8(to);
        if (errno != EEXIST)
            return wxString();
    }
    return wxString();
}

}  // namespace settings_xml
