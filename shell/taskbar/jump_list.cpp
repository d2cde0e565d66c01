/*
 * Decides at exit what the launcher should offer and writes it. LocateJumpListPlaces finds
 * Tasks.xml, the user's entry path, the program and the installed entry; it must set
 * desktopEntryFile before LocateInstalledEntry runs, because that path is excluded there.
 * CommitAtExit loads the tasks (or sets aside a bad file and writes the defaults), then either
 * removes the program's earlier entry when the installed one already matches, or builds a new
 * entry and replaces the file in one step. Every problem on the way becomes a message line.
 */
#include "shell/taskbar/jump_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/common/path_spec.h"
#include "platform/core/text.h"
#include "platform/ipc/private_files.h"
#include "settings/model/xml_file.h"
#include "shell/app/app_folders.h"
#include "shell/app/app_identity.h"
#include "shell/taskbar/desktop_actions.h"
#include "shell/taskbar/task_items.h"

#include <wx/arrstr.h>

namespace {

// "/usr/bin/x" gives "/usr/bin"; a path with no slash or only a leading one gives "/".
wxString FolderOf(const wxString& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == wxString::npos || slash == 0 ? wxString(wxS("/")) : path.substr(0, slash);
}

// The new name reaches the disk with the folder's entry.
void FlushFolder(const wxString& folder)
{
    // Errors are ignored: this only makes the rename more durable and does not decide the result.
    const int fd = ::open(text::ToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

wxString ErrorText(int error) { return wxString::FromUTF8(std::strerror(error)); }

bool IsRegularFile(const wxString& path)
{
    struct stat st {};
    return ::stat(text::ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const wxString& path)
{
    std::ifstream in(text::ToUtf8(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return in ? bytes.str() : std::string();
}

}  // namespace

CJumpListPlaces LocateJumpListPlaces(const CUserEnvironment& environment, const CAppFolders& folders,
                                     const CAppIdentity& identity)
{
    CJumpListPlaces places;
    const wxString entryName = wxS("/applications/") + identity.appUserModelId + wxS(".desktop");
    if (!folders.dataFolder.empty())
        places.tasksFile = folders.dataFolder + wxS("/Tasks.xml");
    if (!environment.dataHome.empty())
        places.desktopEntryFile = environment.dataHome + entryName;
    CPathSpec program;
    if (program.SetToModuleFile())
        places.programPath = program.GetFullPath();
    LocateInstalledEntry(&places, entryName);
    return places;
}

void LocateInstalledEntry(CJumpListPlaces* places, const wxString& entryName)
{
    // Both results are cleared first, so a second call leaves nothing of the first behind.
    places->installedEntryFile.clear();
    places->fromInstalledPrefix = FALSE;
    // <prefix>/bin/<program>: the entry installed with it.
    const wxString bin = FolderOf(places->programPath);
    // For "/opt/app/bin/app" the prefix is "/opt/app" and the entry looked for is
    // "/opt/app/share/applications/<id>.desktop"; a prefix of "/" gives "/share/...".
    if (bin.AfterLast('/') == wxS("bin")) {
        const wxString prefix = FolderOf(bin);
        const wxString beside = (prefix == wxS("/") ? wxString() : prefix) + wxS("/share") + entryName;
        if (IsRegularFile(beside)) {
            places->installedEntryFile = beside;
            places->fromInstalledPrefix = TRUE;
            return;
        }
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty variable takes the usual default list of the XDG base directory rules.
    const wxString list = dirs && *dirs ? wxString::FromUTF8(dirs) : wxString(wxS("/usr/local/share:/usr/share"));
    for (const wxString& folder : wxSplit(list, ':', '\0')) {
        // Relative entries are skipped.
        if (folder.empty() || folder[0] != '/')
            continue;
        const wxString candidate = (folder.EndsWith(wxS("/")) ? folder.Left(folder.length() - 1) : folder) + entryName;
        // The user's own entry path is never taken as the installed one, even when the list names
        // the data home; fromInstalledPrefix stays FALSE on this path.
        if (candidate != places->desktopEntryFile && IsRegularFile(candidate)) {
            places->installedEntryFile = candidate;
            return;
        }
    }
}

CJumpList::CJumpList(const wxString& productName, const wxString& productVersion, const CJumpListPlaces& places)
    : m_productName(productName), m_productVersion(productVersion), m_places(places)
{
}

BOOL CJumpList::CommitAtExit()
{
    // Cleared so each call reports only its own problems.
    m_messages.clear();
    CTaskItemsArray tasks(m_productName, m_productVersion);
    const wxString& file = m_places.tasksFile;
    TasksFileRead read = TasksFileRead::kMissing;
    if (!file.empty()) {
        // What a program killed while it wrote the tasks left beside them.
        settings_xml::RemoveStaleSaveFiles(file);
        tasks.LoadFromFile(file, &read);
    }
    if (read != TasksFileRead::kRead) {
        // A missing or empty file may be overwritten at once; an unreadable one, or one without
        // tasks, only after it has been renamed to .bad.
        bool mayReplace = read == TasksFileRead::kMissing || read == TasksFileRead::kEmpty;
        if (!mayReplace) {
            // Somebody's edit that went wrong: kept where it can be mended.
            const std::string from = text::ToUtf8(file);
            const std::string to = from + ".bad";
            const wxString why = read == TasksFileRead::kUnreadable ? wxS("is not readable XML")
                                                                   : wxS("holds no task for this program");
            // When the rename fails, the defaults are still used but the file stays untouched,
            // since mayReplace stays false.
            if (std::rename(from.c_str(), to.c_str()) == 0) {
                mayReplace = true;
                m_messages.push_back(wxString::Format(
                    wxS("%s %s; it was kept as %s.bad and the default tasks were written in its place."), file, why,
                    file));
            } else {
                m_messages.push_back(wxString::Format(
                    wxS("%s %s and could not be kept aside (%s); it was left as it is and the default tasks are used "
                        "this time only."),
                    file, why, ErrorText(errno)));
            }
        }
        tasks.AddDefaultTasks();
        if (mayReplace && !file.empty() && !tasks.SaveToFile(file))
            m_messages.push_back(wxString::Format(
                wxS("The default tasks could not be written to %s; they are used this time only."), file));
    }

    if (m_places.programPath.empty()) {
        m_messages.push_back(wxS("The program's own file could not be found; the desktop entry was left as it was."));
        return FALSE;
    }
    if (m_places.desktopEntryFile.empty()) {
        m_messages.push_back(wxS("The user's applications folder is unknown; no desktop entry was written."));
        return FALSE;
    }
    const std::string installed =
        m_places.installedEntryFile.empty() ? std::string() : ReadFile(m_places.installedEntryFile);
    // Only a file that starts with the marker is removed, so an entry the user made stays even
    // when it hides the installed one.
    if (!installed.empty() && DesktopActionsMatchTasks(installed, tasks)) {
        // The installed entry offers these tasks: an entry of the user's
        // would only hide it. One the program left earlier goes.
        const std::string own = ReadFile(m_places.desktopEntryFile);
        if (IsProgramsOwnEntry(own) && std::remove(text::ToUtf8(m_places.desktopEntryFile).c_str()) != 0)
            m_messages.push_back(wxString::Format(wxS("The desktop entry %s could not be removed (%s)."),
                                                  m_places.desktopEntryFile, ErrorText(errno)));
        return TRUE;
    }
    // The model's own program word is used only when the program runs from the installed prefix
    // and that entry could be read.
    const EntryProgram how = m_places.fromInstalledPrefix && !installed.empty() ? EntryProgram::kAsTheModel
                                                                                : EntryProgram::kAbsolutePath;
    const std::string entry = BuildDesktopEntry(installed.empty() ? GetPackagedDesktopEntry() : installed,
                                                m_places.programPath, how, tasks, &m_messages);
    const wxString folder = FolderOf(m_places.desktopEntryFile);
    // Each step runs only when the previous one succeeded, and the atomic replace keeps the old
    // entry on any failure.
    int error = CreatePrivateFolderChain(folder);
    if (error == 0)
        error = WriteFileAtomically(m_places.desktopEntryFile, entry, ExistingFile::kReplace);
    if (error == 0)
        FlushFolder(folder);
    if (error != 0) {
        m_messages.push_back(
            wxString::Format(wxS("The desktop entry %s could not be written (%s); it was left as it was."),
                             m_places.desktopEntryFile, ErrorText(error)));
        return FALSE;
    }
    return TRUE;
}
