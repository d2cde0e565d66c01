/*
 * Chooses the recording's file name from plain strings and checks the file system without writing
 * to the target. A title is kept whole, cut to the name limits with room for a later number, or
 * replaced by the default prefix. FirstUnusedTitle then finds a free name using lstat.
 * ProbeOutputFile checks what holds the chosen path, then proves the folder takes a new file by
 * creating and removing a scratch file there.
 */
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
    // lstat is used rather than stat, so a link counts as taken even when it points nowhere.
    struct stat st {};
    return ::lstat(text::ToUtf8(path).c_str(), &st) == 0;
}

wxString FolderOf(const wxString& path)
{
    // For example "/rec/a.mp4" gives "/rec", "/a.mp4" gives "/", and a bare "a.mp4" gives ".".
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
        // O_EXCL with O_NOFOLLOW only ever creates a new file and never follows an existing link,
        // so nothing already in the folder is touched.
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return 0;
        }
        // Only a name collision is retried with another random number; any other error is returned
        // as the folder's answer.
        if (errno != EEXIST)
            return errno;
    }
    // Every attempt met an existing name.
    return EEXIST;
}

}  // namespace

namespace {

// What a name may hold: UTF-16 units (the program's own limit) and bytes
// (the file system's).
constexpr size_t kMaxNameUnits = 255;
constexpr size_t kMaxNameBytes = 255;
// Room kept for the number a taken name gets (" 001").
const wxString kNumberRoom = " 000";

bool IsAcceptableName(const wxString& title, const wxString& extension)
{
    CFileSpec name;
    return !title.empty() && name.SetFileName(extension.empty() ? title : title + "." + extension);
}

// The longest start of the title, in whole characters, whose name with the
// room for a number fits both limits; without blanks or dots at its end.
wxString CutToFit(const wxString& title, const wxString& extension)
{
    const wxString tail = kNumberRoom + (extension.empty() ? wxString() : "." + extension);
    // With extension "mp4" the tail " 000.mp4" takes 8 units and 8 bytes, leaving 247 of each for
    // the title.
    const size_t tailUnits = text::Utf16Length(tail), tailBytes = text::ToUtf8(tail).size();
    // Returns empty when the tail alone leaves no room; ChooseFileTitle then finds the empty cut
    // unacceptable and falls back to the default prefix.
    if (tailUnits >= kMaxNameUnits || tailBytes >= kMaxNameBytes)
        return wxString();
    size_t units = tailUnits, bytes = tailBytes, kept = 0;
    for (wxUniChar c : title) {
        const wxString one(c);
        const size_t u = text::Utf16Length(one), b = text::ToUtf8(one).size();
        // A character of three UTF-8 bytes counts three toward the byte limit. With the "mp4"
        // tail, such a title keeps at most 82 characters (82 * 3 = 246 of the 247 bytes).
        if (units + u > kMaxNameUnits || bytes + b > kMaxNameBytes)
            break;
        units += u;
        bytes += b;
        ++kept;
    }
    wxString cut = title.Left(kept);
    // Blanks and dots left at the end by the cut are dropped, so the shortened name never ends in
    // them.
    while (!cut.empty() && (cut.Last() == ' ' || cut.Last() == '.'))
        cut.RemoveLast();
    return cut;
}

}  // namespace

wxString ChooseFileTitle(const wxString& title, const wxString& extension, bool* shortened)
{
    if (shortened)
        *shortened = false;
    if (IsAcceptableName(title, extension))
        return title;
    const wxString cut = CutToFit(title, extension);
    // A cut title is used only when it is strictly shorter and is now acceptable. A title refused
    // for any other reason falls through to the default prefix.
    if (cut.length() < title.length() && IsAcceptableName(cut, extension)) {
        if (shortened)
            *shortened = true;
        return cut;
    }
    return GetDefaultFileNamePrefix();
}

wxString VisibleFileTitle(const wxString& title)
{
    size_t start = 0;
    // For example ". .clip" becomes "clip"; a title made only of dots and blanks becomes empty.
    while (start < title.length() && (title[start] == '.' || title[start] == ' '))
        ++start;
    return title.Mid(start);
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
    // No second slash is added when the folder already ends in one, as "/" does.
    const wxString separator = folder.EndsWith("/") ? "" : "/";
    return folder + separator + title + "." + extension;
}

wxString FirstUnusedTitle(const wxString& folder, const wxString& title, const wxString& extension)
{
    if (!NameIsTaken(ComposeOutputPath(folder, title, extension)))
        return title;
    // Tries the numbers 1, 2, ... with no limit until a name is free.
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
        // With automatic naming, anything at the path counts as existing, even a link.
        if (naming == OutputNaming::kAutomatic)
            return ProbeResult::kExists;
        if (!S_ISREG(st.st_mode))
            return ProbeResult::kNotAFile;
        // AT_EACCESS checks against the effective user and group, which are the ones a later open
        // uses.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            if (error)
                *error = errno;
            return ProbeResult::kFailed;
        }
    }
    // The folder is probed in every case that reaches here, even when a writable regular file
    // already exists at the path.
    if (const int failure = ProbeFolder(FolderOf(fullPath))) {
        if (error)
            *error = failure;
        return ProbeResult::kFailed;
    }
    return ProbeResult::kCreatable;
}
