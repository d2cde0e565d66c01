#include "shell/taskbar/jump_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/common/path_spec.h"
#include "platform/core/text.h"
#include "platform/ipc/private_files.h"
#include "shell/app/app_folders.h"
#include "shell/app/app_identity.h"
#include "shell/taskbar/desktop_actions.h"
#include "shell/taskbar/task_items.h"

namespace {

wxString FolderOf(const wxString& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == wxString::npos || slash == 0 ? wxString(wxS("/")) : path.substr(0, slash);
}

// The new name reaches the disk with the folder's entry.
void FlushFolder(const wxString& folder)
{
    const int fd = ::open(text::ToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

wxString ErrorText(int error) { return wxString::FromUTF8(std::strerror(error)); }

}  // namespace

CJumpListPlaces LocateJumpListPlaces(const CUserEnvironment& environment, const CAppFolders& folders,
                                     const CAppIdentity& identity)
{
    CJumpListPlaces places;
    if (!folders.dataFolder.empty())
        places.tasksFile = folders.dataFolder + wxS("/Tasks.xml");
    if (!environment.dataHome.empty())
        places.desktopEntryFile =
            environment.dataHome + wxS("/applications/") + identity.appUserModelId + wxS(".desktop");
    CPathSpec program;
    if (program.SetToModuleFile())
        places.programPath = program.GetFullPath();
    return places;
}

CJumpList::CJumpList(const wxString& productName, const wxString& productVersion, const CJumpListPlaces& places)
    : m_productName(productName), m_productVersion(productVersion), m_places(places)
{
}

BOOL CJumpList::CommitAtExit()
{
    m_messages.clear();
    CTaskItemsArray tasks(m_productName, m_productVersion);
    const wxString& file = m_places.tasksFile;
    TasksFileRead read = TasksFileRead::kMissing;
    if (!file.empty())
        tasks.LoadFromFile(file, &read);
    if (read != TasksFileRead::kRead) {
        bool mayReplace = read == TasksFileRead::kMissing || read == TasksFileRead::kEmpty;
        if (!mayReplace) {
            // Somebody's edit that went wrong: kept where it can be mended.
            const std::string from = text::ToUtf8(file);
            const std::string to = from + ".bad";
            const wxString why = read == TasksFileRead::kUnreadable ? wxS("is not readable XML")
                                                                   : wxS("holds no task for this program");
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
    const std::string entry =
        BuildDesktopEntry(GetPackagedDesktopEntry(), m_places.programPath, tasks, &m_messages);
    const wxString folder = FolderOf(m_places.desktopEntryFile);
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
