#include "settings/model/xml_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/core/text.h"
#include "platform/ipc/private_files.h"

namespace settings_xml {

namespace {

std::string Bytes(const wxString& path) { return text::ToUtf8(path); }

// What sets a temporary file of a save apart: ".<name>" + this + six letters or digits.
constexpr char kSaveFileTag[] = ".vantyra-save-";  // mkostemp fills the six
constexpr size_t kSaveFileRandomLength = 6;
// As the kernel follows links when it opens a path.
constexpr int kMaxLinkHops = 40;

// The folder part of a path: "" for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ResolveLinkBytes(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size() - 1);
        if (length <= 0)
            return current;
        const std::string named(target.data(), static_cast<size_t>(length));
        current = named[0] == '/' ? named : InFolder(FolderOf(current), named);
    }
    return path;
}

// Whether a folder entry is a temporary file of a save: the prefix
// ".<name>.vantyra-save-" and six letters or digits, nothing else.
bool IsSaveFile(const std::string& entry, const std::string& prefix)
{
    return entry.size() == prefix.size() + kSaveFileRandomLength && entry.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the temporary file when its writer is gone: a living writer holds
// its lock until the file has its final name.
bool RemoveIfStale(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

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

BOOL LoadDocument(pugi::xml_document& document, const wxString& path, CFileIdentity* identity, std::string* bytes)
{
    std::string read;
    struct stat st {};
    if (ReadRegularFile(path, kMaxSettingsFileBytes, &read, &st) != ReadResult::kRead ||
        !ParseDocument(document, read))
        return FALSE;
    if (identity)
        *identity = IdentityOf(st);
    if (bytes)
        *bytes = std::move(read);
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

wxString ResolveLinks(const wxString& path) { return text::FromUtf8(ResolveLinkBytes(Bytes(path))); }

BOOL WriteFileAtomically(const wxString& path, const std::string& bytes, CFileIdentity* written, int* error)
{
    const auto fail = [error](int value) {
        if (error)
            *error = value;
        return FALSE;
    };
    const std::string target = ResolveLinkBytes(Bytes(path));
    const std::string folder = FolderOf(target);
    errno = 0;
    if (!folder.empty() && folder != "/" && !CreatePrivateFolder(text::FromUtf8(folder)))
        return fail(errno ? errno : ENOTDIR);
    const std::string temp = InFolder(folder, "." + NameOf(target) + kSaveFileTag + "XXXXXX");
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0)
        return fail(errno);
    // Held until the file has its final name: while it is held, the file is
    // no stale leftover.
    ::flock(fd, LOCK_EX);
    int failure = WriteAll(fd, bytes) && ::fsync(fd) == 0 ? 0 : errno;
    // The identity once the last byte is written: the rename keeps it.
    struct stat st {};
    if (failure == 0 && ::fstat(fd, &st) != 0)
        failure = errno;
    if (failure == 0 && ::rename(name.data(), target.c_str()) != 0)
        failure = errno;
    if (failure != 0)
        ::unlink(name.data());
    // The bytes reached the disk with fsync: closing can no longer lose them.
    ::close(fd);
    if (failure != 0)
        return fail(failure);
    if (written)
        *written = IdentityOf(st);
    // The rename itself reaches the disk with the folder's entry.
    if (!folder.empty()) {
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return TRUE;
}

int RemoveStaleSaveFiles(const wxString& path)
{
    const std::string target = ResolveLinkBytes(Bytes(path));
    const std::string folder = FolderOf(target);
    const std::string prefix = "." + NameOf(target) + kSaveFileTag;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (IsSaveFile(name, prefix))
            stale.push_back(InFolder(folder, name));
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& file : stale)
        removed += RemoveIfStale(file) ? 1 : 0;
    return removed;
}

wxString KeepFileAside(const wxString& path)
{
    const std::string from = ResolveLinkBytes(Bytes(path));
    const auto copyName = [&from](int number) {
        return from + ".bad" + (number == 0 ? std::string() : "." + std::to_string(number));
    };
    for (int number = 0; number < kMaxKeptAsideCopies; ++number) {
        const std::string to = copyName(number);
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
    // Every name is taken: the oldest copy gives way.
    std::string oldest;
    struct timespec oldestTime {};
    for (int number = 0; number < kMaxKeptAsideCopies; ++number) {
        struct stat st {};
        const std::string copy = copyName(number);
        if (::lstat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (oldest.empty() || st.st_mtim.tv_sec < oldestTime.tv_sec ||
            (st.st_mtim.tv_sec == oldestTime.tv_sec && st.st_mtim.tv_nsec < oldestTime.tv_nsec)) {
            oldest = copy;
            oldestTime = st.st_mtim;
        }
    }
    if (oldest.empty() || ::rename(from.c_str(), oldest.c_str()) != 0)
        return wxString();
    return text::FromUtf8(oldest);
}

}  // namespace settings_xml
