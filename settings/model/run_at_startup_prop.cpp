/*
 * Keeps the desktop's XDG autostart entry in step with a Yes/No setting. Free helpers find the
 * autostart folder, test whether it can be written, build the entry's text and check whether the
 * entry is present. CRunAtStartupProp calls ApplyToRegistry when it is built, after each read of
 * its value and on each toggle. When the entry cannot follow the value, the value is changed to
 * match the entry instead.
 */
#include "settings/model/run_at_startup_prop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/core/text.h"
#include "platform/ipc/private_files.h"
#include "settings/model/desktop_entry_text.h"
#include "settings/model/xml_file.h"

wxString GetAutostartFolder()
{
    // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise HOME/.config is used. An
    // empty result means no folder is known, and every caller treats that as failure.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return text::FromUtf8(config) + wxS("/autostart");
    const char* home = std::getenv("HOME");
    if (home && *home)
        return text::FromUtf8(home) + wxS("/.config/autostart");
    return wxString();
}

wxString GetAutostartEntryPath()
{
    const wxString folder = GetAutostartFolder();
    return folder.empty() ? wxString() : folder + wxS("/vantyra.desktop");
}

BOOL CanWriteAutostartEntry()
{
    std::string path = text::ToUtf8(GetAutostartFolder());
    if (path.empty())
        return FALSE;
    // The nearest existing folder of the chain decides.
    while (!path.empty()) {
        struct stat st {};
        // Example: if /home/u/.config/autostart is missing, /home/u/.config is tried next, then
        // /home/u. The first one that exists must be a folder with write and search rights.
        if (::stat(path.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK | X_OK) == 0 ? TRUE : FALSE;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return FALSE;
        // A slash at index 0 leaves "/", so the root is tested last and ends the loop.
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    return FALSE;
}

namespace {

wxString OwnProgramPath()
{
    char buffer[PATH_MAX + 1];
    // readlink does not end the buffer with a null, so only the n bytes it returns are taken. A
    // failure gives -1, which yields an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    return n > 0 ? text::FromUtf8(std::string_view(buffer, static_cast<size_t>(n))) : wxString();
}

}  // namespace

std::string BuildAutostartEntry(const wxString& displayName, const wxString& programPath)
{
    std::string entry = "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=" + EscapeDesktopString(text::ToUtf8(displayName)) + "\n";
    // The program path is quoted as a single Exec argument first, and the whole Exec value is
    // escaped afterwards, so " -nosplash" stays a separate argument.
    entry += "Exec=" + EscapeDesktopString(QuoteExecArgument(text::ToUtf8(programPath)) + " -nosplash") + "\n";
    entry += "Terminal=false\n";
    return entry;
}

BOOL ReadRunEntry(BOOL* present)
{
    const wxString folder = GetAutostartFolder();
    if (folder.empty())
        return FALSE;
    struct stat st {};
    const std::string entry = text::ToUtf8(GetAutostartEntryPath());
    if (::stat(entry.c_str(), &st) == 0) {
        *present = S_ISREG(st.st_mode) && st.st_size > 0 ? TRUE : FALSE;
        return TRUE;
    }
    *present = FALSE;
    // Only ENOENT is a sure "absent". Any other stat error makes the caller leave the entry
    // untouched. An empty or non-regular file counts as absent.
    return errno == ENOENT ? TRUE : FALSE;
}

CRunAtStartupProp::CRunAtStartupProp(CPropsProvider* provider, const wxString& name, const wxString& displayName,
                                     const wxString& description)
    : CBoolProp(provider, name, SettingId::kRunAtStartup, TRUE, description), m_displayName(displayName)
{
    // The result is ignored: a failing entry leaves the starting value as it is.
    ApplyToRegistry(GetBool());
}

BOOL CRunAtStartupProp::ApplyToRegistry(BOOL on)
{
    BOOL present = FALSE;
    if (!ReadRunEntry(&present))
        return FALSE;
    const wxString path = GetAutostartEntryPath();
    if (on) {
        const wxString program = OwnProgramPath();
        if (program.empty())
            return FALSE;
        // Rewritten when it differs: the program may have moved. An entry
        // that is right is left alone, so that reading the settings (at each
        // outside edit, each profile switch) writes nothing to the disk.
        const std::string wanted = BuildAutostartEntry(m_displayName, program);
        std::string current;
        // The read limit is one byte over the wanted size, so a longer file never compares equal.
        if (present && ReadRegularFile(path, wanted.size() + 1, &current) == ReadResult::kRead && current == wanted)
            return TRUE;
        if (!settings_xml::WriteFileAtomically(path, wanted))
            return FALSE;
        ::chmod(text::ToUtf8(path).c_str(), 0644);
        return TRUE;
    }
    if (!present)
        return TRUE;
    // An entry that is already absent matches "off". Otherwise TRUE only when the removal
    // succeeds.
    return ::unlink(text::ToUtf8(path).c_str()) == 0 ? TRUE : FALSE;
}

BOOL CRunAtStartupProp::ReadValueAttrs(pugi::xml_node element)
{
    if (!CBoolProp::ReadValueAttrs(element))
        return FALSE;
    if (ApplyToRegistry(GetBool()))
        return TRUE;
    BOOL present = FALSE;
    const BOOL readable = ReadRunEntry(&present);
    // The check box then shows what the desktop will really do. An unreadable folder counts as No,
    // and the read itself still succeeds.
    StoreValueDirectly(CPropValue::Bool(readable && present));
    return TRUE;
}

void CRunAtStartupProp::Toggle()
{
    const CPropValue before = GetValue();
    CBoolProp::Toggle();
    // Nothing is written when the toggle left the value unchanged. On failure the old value and
    // its drawing are restored.
    if (!(GetValue() == before) && !ApplyToRegistry(GetBool())) {
        StoreValueDirectly(before);
        Redraw();
    }
}
