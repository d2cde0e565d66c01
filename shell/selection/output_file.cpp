#include "shell/selection/output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "foundation/common/path_spec.h"
#include "foundation/common/text_routines.h"
#include "platform/core/text.h"

namespace {

constexpr int kProbeAttempts = 100;

bool NameIsTaken(const wxString& path)
{
    struct stat st {};
    return ::lstat(text::ToUtf8(path).c_str(), &st) == 0;
}

wxString FolderOf(const wxString& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == wxString::npos)
        return ".";
    return slash == 0 ? wxString("/") : path.substr(0, slash);
}

// Creates and removes a file of a fresh name in the folder; 0 or an errno value.
int ProbeFolder(const wxString& folder)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::string base = text::ToUtf8(folder) + (folder.EndsWith("/") ? "" : "/") + ".vantyra-probe-";
    for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
        const std::string probe = base + std::to_string(random());
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

}  // namespace

wxString ChooseFileTitle(const wxString& title, const wxString& extension)
{
    CFileSpec name;
    if (!title.empty() && name.SetFileName(extension.empty() ? title : title + "." + extension))
        return title;
    return GetDefaultFileNamePrefix();
}

wxString ChooseFileExtension(const wxString& extension, const wxString& defaultExtension)
{
    CFileSpec name;
    if (!extension.empty() && name.SetExtension(extension))
        return extension;
    name.ReplaceExtension(defaultExtension);
    return name.GetExtension();
}

wxString ComposeOutputPath(const wxString& folder, const wxString& title, const wxString& extension)
{
    const wxString separator = folder.EndsWith("/") ? "" : "/";
    return folder + separator + title + "." + extension;
}

wxString FirstUnusedTitle(const wxString& folder, const wxString& title, const wxString& extension)
{
    if (!NameIsTaken(ComposeOutputPath(folder, title, extension)))
        return title;
    for (unsigned number = 1;; ++number) {
        const wxString numbered = NumberedFileTitle(title, number);
        if (!NameIsTaken(ComposeOutputPath(folder, numbered, extension)))
            return numbered;
    }
}

ProbeResult ProbeOutputFile(const wxString& fullPath, OutputNaming naming, int* error)
{
    if (error)
        *error = 0;
    const std::string path = text::ToUtf8(fullPath);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (naming == OutputNaming::kAutomatic)
            return ProbeResult::kExists;
        if (!S_ISREG(st.st_mode))
            return ProbeResult::kNotAFile;
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            if (error)
                *error = errno;
            return ProbeResult::kFailed;
        }
    }
    if (const int failure = ProbeFolder(FolderOf(fullPath))) {
        if (error)
            *error = failure;
        return ProbeResult::kFailed;
    }
    return ProbeResult::kCreatable;
}
