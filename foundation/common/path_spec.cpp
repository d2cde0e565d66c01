#include "foundation/common/path_spec.h"

#include <cerrno>
#include <climits>
#include <iterator>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/common/temp_folder.h"
#include "platform/core/text.h"

IMPLEMENT_SERIAL(CDirSpec, CObject, 0)
IMPLEMENT_SERIAL(CFileSpec, CObject, 0)
IMPLEMENT_DYNAMIC(CPathSpec, CDirSpec)

namespace {

constexpr wchar_t kSeparator = L'/';
constexpr size_t kMaxNameUnits = 255;   // UTF-16 units of a file name
constexpr size_t kMaxNameBytes = NAME_MAX;

// Control characters are refused in every part; U+0000 too, since the system
// would end the path there and reach another file.
bool IsControl(wxUniChar c)
{
    return c.GetValue() < 32;
}

bool HasRefusedNameChar(const wxString& s)
{
    for (wxUniChar c : s) {
        if (IsControl(c))
            return true;
        switch (c.GetValue()) {
        case '<': case '>': case '"': case '|': case ':': case '/': case '\\':
            return true;
        }
    }
    return false;
}

bool HasRefusedDirectoryChar(const wxString& s)
{
    for (wxUniChar c : s) {
        if (IsControl(c))
            return true;
        switch (c.GetValue()) {
        case '<': case '>': case '"': case '|': case ':': case '?': case '*':
            return true;
        }
    }
    return false;
}

size_t Utf8Length(const wxString& s)
{
    return text::ToUtf8(s).size();
}

bool NameFitsTheSystem(const wxString& name)
{
    return Utf8Length(name) <= kMaxNameBytes;
}

// The whole directory below PATH_MAX and each of its names within NAME_MAX.
bool DirectoryFitsTheSystem(const wxString& directory)
{
    std::string bytes = text::ToUtf8(directory);
    if (bytes.size() >= PATH_MAX)
        return false;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t slash = bytes.find('/', start);
        size_t end = slash == std::string::npos ? bytes.size() : slash;
        if (end - start > kMaxNameBytes)
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// What the setters accept: a stored value that does not pass is damaged.
bool IsAcceptableDrive(const wxString& drive)
{
    return drive.empty() ||
           (drive.length() == 2 && drive[0].GetValue() >= 'A' && drive[0].GetValue() <= 'Z' && drive[1] == ':');
}

bool IsAcceptableDirectory(const wxString& directory)
{
    if (directory.length() > 1 && directory.Last() == kSeparator)
        return false;
    return !HasRefusedDirectoryChar(directory) && DirectoryFitsTheSystem(directory);
}

bool IsAcceptableFileName(const wxString& name)
{
    return !HasRefusedNameChar(name) && text::Utf16Length(name) <= kMaxNameUnits && NameFitsTheSystem(name);
}

[[noreturn]] void ThrowDamagedValue()
{
    throw CArchiveException(CArchiveException::generic, "stored path value is not acceptable");
}

std::string Native(const wxString& path)
{
    return text::ToUtf8(path);
}

// Title before, extension after the last '.'; the extension keeps its dot.
void SplitName(const wxString& name, wxString* title, wxString* dottedExtension)
{
    int dot = name.Find('.', true);
    if (dot == wxNOT_FOUND) {
        *title = name;
        dottedExtension->clear();
    } else {
        *title = name.Left(dot);
        *dottedExtension = name.Mid(dot);
    }
}

}  // namespace

// --- CDirSpec ---------------------------------------------------------------------

CDirSpec::CDirSpec(const wxString& path)
{
    if (!SetPath(path)) {
        m_drive.clear();
        m_directory.clear();
    }
}

CDirSpec& CDirSpec::operator=(const CDirSpec& other)
{
    m_drive = other.m_drive;
    m_directory = other.m_directory;
    return *this;
}

BOOL CDirSpec::SetDrive(const wxString& drive)
{
    if (drive.empty()) {
        m_drive.clear();
        return TRUE;
    }
    wxUint32 c = drive[0].GetValue();
    if (c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    else if (!(c >= 'A' && c <= 'Z'))
        return FALSE;
    m_drive = wxString(wxUniChar(c)) + ":";
    return TRUE;
}

BOOL CDirSpec::SetDirectory(const wxString& directory)
{
    if (!IsAcceptableDirectory(directory))
        return FALSE;
    m_directory = directory;
    return TRUE;
}

BOOL CDirSpec::SetPath(const wxString& path)
{
    SetDrive(wxString());
    return SetDirectory(path);
}

BOOL CDirSpec::IsValid()
{
    if (!m_drive.empty())
        SetDrive(wxString(m_drive));
    return SetDirectory(wxString(m_directory));
}

BOOL CDirSpec::Exists() const
{
    if (m_directory.empty() || m_directory == "/")
        return TRUE;
    struct stat st {};
    return ::stat(Native(GetPath()).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

BOOL CDirSpec::CreateDirectoryTree() const
{
    if (m_directory.empty() || m_directory == "/")
        return TRUE;
    std::string full = Native(GetPath());
    // Every folder before a '/'; most exist already, so those failures are
    // passed over, but the first real one is what errno tells when the
    // folder itself cannot be made (rather than its missing parent).
    int firstError = 0;
    for (size_t slash = full.find('/'); slash != std::string::npos; slash = full.find('/', slash + 1)) {
        if (slash > 0 && ::mkdir(full.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST && firstError == 0)
            firstError = errno;
    }
    if (::mkdir(full.c_str(), 0777) == 0)
        return TRUE;
    if (errno == ENOENT && firstError != 0)
        errno = firstError;
    return FALSE;
}

CDirSpec CDirSpec::GetLeafFolder() const
{
    CDirSpec leaf;
    leaf.m_drive = m_drive;
    int slash = m_directory.Find(kSeparator, true);
    leaf.m_directory = slash == wxNOT_FOUND ? m_directory : m_directory.Mid(slash + 1);
    return leaf;
}

void CDirSpec::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_drive << m_directory;
        return;
    }
    // Checked as the setters check: a damaged stored text (a NUL that would
    // cut the path short, a refused character) must not become a path. The
    // value stays as it was when the archive is refused.
    wxString drive, directory;
    ar >> drive >> directory;
    if (!IsAcceptableDrive(drive) || !IsAcceptableDirectory(directory))
        ThrowDamagedValue();
    m_drive = drive;
    m_directory = directory;
}

// --- CFileSpec --------------------------------------------------------------------

wxString CFileSpec::GetFileTitle() const
{
    wxString title, extension;
    SplitName(m_name, &title, &extension);
    return title;
}

wxString CFileSpec::GetExtension() const
{
    wxString title, extension;
    SplitName(m_name, &title, &extension);
    return extension.empty() ? extension : extension.Mid(1);
}

BOOL CFileSpec::SetFileName(const wxString& name)
{
    if (!IsAcceptableFileName(name))
        return FALSE;
    m_name = name;
    return TRUE;
}

BOOL CFileSpec::SetFileTitle(const wxString& title)
{
    if (HasRefusedNameChar(title))
        return FALSE;
    wxString currentTitle, extension;
    SplitName(m_name, &currentTitle, &extension);
    wxString name = title + extension;
    if (!NameFitsTheSystem(name))
        return FALSE;
    m_name = name;
    return TRUE;
}

BOOL CFileSpec::SetExtension(const wxString& extension)
{
    if (HasRefusedNameChar(extension))
        return FALSE;
    wxString name = GetFileTitle();
    if (!extension.empty())
        name += "." + extension;
    if (text::Utf16Length(name) > kMaxNameUnits || !NameFitsTheSystem(name))
        return FALSE;
    m_name = name;
    return TRUE;
}

void CFileSpec::SetFileNameStripped(const wxString& name)
{
    wxString kept;
    size_t units = 0;
    size_t bytes = 0;
    for (wxUniChar c : name) {
        wxString one(c);
        if (HasRefusedNameChar(one))
            continue;
        // Whole characters only, within both the UTF-16 and the byte limit.
        size_t u = c.GetValue() >= 0x10000 ? 2 : 1;
        size_t b = Utf8Length(one);
        if (units + u > kMaxNameUnits || bytes + b > kMaxNameBytes)
            break;
        units += u;
        bytes += b;
        kept += c;
    }
    SetFileName(kept);
}

void CFileSpec::ReplaceFileTitle(const wxString& title)
{
    wxString extension = GetExtension();
    SetFileNameStripped(extension.empty() ? title : title + "." + extension);
}

void CFileSpec::ReplaceExtension(const wxString& extension)
{
    wxString title = GetFileTitle();
    SetFileNameStripped(extension.empty() ? title : title + "." + extension);
}

wxString FormatByteSizeText(ULONGLONG size)
{
    static const char* const kUnits[] = {" B", " KB", " MB", " GB", " TB", " PB", " EB"};
    double value = static_cast<double>(size);
    size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    return text::FormatNumber(value, 2) + kUnits[unit];
}

void CFileSpec::FormatByteSize(wxString& out) const
{
    // The whole size when the file system gave it; from an archive only the
    // low 32 bits exist, which are taken as unsigned rather than negative.
    out = FormatByteSizeText(m_fullSize != 0 ? m_fullSize : static_cast<ULONGLONG>(static_cast<DWORD>(m_size)));
}

void CFileSpec::AssignFileName(const wxString& name)
{
    m_name = name;
}

void CFileSpec::SetStatus(CTime modified, CTime created, ULONGLONG size, DWORD attributes)
{
    m_modified = modified;
    m_created = created;
    m_size = static_cast<LONG>(static_cast<DWORD>(size));
    m_fullSize = size;
    m_attributes = attributes;
}

void CFileSpec::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_name << m_modified << m_created << m_size << m_attributes;
    } else {
        wxString name;
        CTime modified, created;
        LONG size = 0;
        DWORD attributes = 0;
        ar >> name >> modified >> created >> size >> attributes;
        if (!IsAcceptableFileName(name))
            ThrowDamagedValue();
        m_name = name;
        m_modified = modified;
        m_created = created;
        m_size = size;
        m_attributes = attributes;
        m_fullSize = 0;
    }
}

// --- CPathSpec --------------------------------------------------------------------

CPathSpec::CPathSpec(const wxString& fullPath)
{
    if (!SetFullPath(fullPath))
        SetFullPath(wxString());
}

BOOL CPathSpec::Set(const CDirSpec& directory, const CFileSpec& file)
{
    CDirSpec::operator=(directory);
    AssignFileName(file.GetFileName());
    return TRUE;
}

BOOL CPathSpec::SetFullPath(const wxString& fullPath)
{
    int slash = fullPath.Find(kSeparator, true);
    wxString directory = slash == wxNOT_FOUND ? wxString() : fullPath.Left(slash + 1);
    wxString name = slash == wxNOT_FOUND ? fullPath : fullPath.Mid(slash + 1);
    if (directory.length() > 1)
        directory.RemoveLast();
    wxString title, extension;
    SplitName(name, &title, &extension);

    if (!SetDrive(wxString()) || !SetDirectory(directory))
        return FALSE;
    if (extension == ".") {
        // A trailing dot is part of the name here; it must not be dropped.
        return SetFileName(name);
    }
    CFileSpec::SetFileNameStripped(wxString());
    if (!SetExtension(extension.empty() ? extension : extension.Mid(1)))
        return FALSE;
    return SetFileTitle(title);
}

wxString CPathSpec::GetFullPath() const
{
    wxString path = GetPath();
    wxString name = GetFileName();
    if (!name.empty()) {
        if (!path.empty() && path.Last() != kSeparator)
            path += kSeparator;
        path += name;
    }
    return path;
}

BOOL CPathSpec::ReadStatus()
{
    struct statx st {};
    if (::statx(AT_FDCWD, Native(GetFullPath()).c_str(), AT_STATX_SYNC_AS_STAT,
                STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return FALSE;
    LONGLONG modified = st.stx_mtime.tv_sec;
    LONGLONG created = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : modified;
    DWORD attributes = 0;
    if (S_ISDIR(st.stx_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.stx_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    SetStatus(CTime(modified), CTime(created), st.stx_size, attributes);
    return TRUE;
}

BOOL CPathSpec::Exists() const
{
    struct stat st {};
    return ::stat(Native(GetFullPath()).c_str(), &st) == 0 ? TRUE : FALSE;
}

BOOL CPathSpec::Remove(BOOL clearAttributes)
{
    std::string path = Native(GetFullPath());
    if (clearAttributes) {
        // Clearing the read-only attribute: give the owner write permission.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return FALSE;
        if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR) && ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
            return FALSE;
    }
    return ::unlink(path.c_str()) == 0 ? TRUE : FALSE;
}

BOOL CPathSpec::SetToModuleFile()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return FALSE;
    SetFullPath(text::FromUtf8(std::string_view(buffer, static_cast<size_t>(n))));
    return TRUE;
}

BOOL CPathSpec::MakeTempFile(BOOL keep, const wxString& prefix, const wxString& folder)
{
    wxString directory = folder.empty() ? GetPrivateTempFolder() : folder;
    if (directory.empty() || HasRefusedNameChar(prefix))
        return FALSE;
    if (directory.Last() != kSeparator)
        directory += kSeparator;

    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return FALSE;
        wxString suffix;
        for (unsigned char r : random)
            suffix += kAlphabet[r % (sizeof kAlphabet - 1)];
        wxString path = directory + prefix + suffix + ".tmp";
        int fd = ::open(Native(path).c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return FALSE;
        }
        ::close(fd);
        BOOL result = SetFullPath(path);
        // A file this value cannot name is not left behind either.
        if (!keep || !result)
            ::unlink(Native(path).c_str());
        return result;
    }
    return FALSE;
}

void CPathSpec::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CDirSpec::Serialize(ar);
        CFileSpec::Serialize(ar);
        return;
    }
    // Both parts read first, so that a refused file part leaves no new
    // directory behind either.
    CPathSpec loaded;
    loaded.CDirSpec::Serialize(ar);
    loaded.CFileSpec::Serialize(ar);
    *this = loaded;
}
