/*
 * Decides, on the watcher's thread, whether a folder notice means the configuration file changed,
 * by comparing the file's current identity with the one last known, and posts one reload request
 * for each new identity. Watch resolves links, splits the path into folder and name, and restarts
 * the folder watch only when the path changes. OnFileChange filters notices by action and file
 * name before that check.
 */
#include "settings/model/config_file_watcher.h"

#include "settings/model/settings_messages.h"
#include "settings/model/settings_props.h"

CConfigFileWatcher::~CConfigFileWatcher()
{
    // Detaching first means a notice arriving while the directories are removed finds no provider
    // and posts nothing.
    Detach();
    RemoveAllDirectories();
}

void CConfigFileWatcher::Detach()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_provider = nullptr;
}

settings_xml::CFileIdentity CConfigFileWatcher::GetKnownFile() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_known;
}

void CConfigFileWatcher::ReportIfChanged()
{
    const settings_xml::CFileIdentity now = settings_xml::IdentifyFile(m_path);
    // Deleted or renamed away: nothing to read.
    if (!now.IsKnown() || now == m_known)
        return;
    m_known = now;
    m_provider->PostReloadRequest();
}

BOOL CConfigFileWatcher::Watch(CSettingsProps* provider, const wxString& file, const settings_xml::CFileIdentity& known)
{
    if (!IsRunning())
        m_errors.SetOwner(GetSettingsMainWindow());
    // A file kept elsewhere and linked here is edited where it lies.
    const wxString path = settings_xml::ResolveLinks(file);
    // Same file already watched: no directory is added again, only the attachment is renewed, and
    // the file is compared at once because notices that came while detached found no provider.
    if (m_watching && path == m_path) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_provider = provider;
        m_known = known;
        if (m_provider)
            ReportIfChanged();
        return TRUE;
    }
    // The old watch stops before m_path and m_fileName change, because Examine reads m_fileName on
    // the watcher's thread before taking the lock.
    RemoveAllDirectories();
    m_watching = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_provider = provider;
        m_known = known;
    }
    m_path = path;
    const int slash = path.Find('/', true);
    m_fileName = slash == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(slash) + 1);
    // A path without a slash has no folder to watch: the provider stays attached without notices
    // and TRUE is still returned. "/app.xml" instead gives folder "/" and name "app.xml".
    if (path.empty() || slash == wxNOT_FOUND)
        return TRUE;
    const wxString folder = slash == 0 ? wxString(wxS("/")) : path.Left(static_cast<size_t>(slash));
    // Attribute changes too: a tool that sets the file's time counts.
    m_watching = AddWatchedDirectory(folder, FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES)
                     ? true
                     : false;
    return m_watching ? TRUE : FALSE;
}

BOOL CConfigFileWatcher::OnFileChange(CFileWatchNotifier record)
{
    RunReportingErrors(m_errors, "configuration watcher", [&] { Examine(record); });
    return TRUE;
}

void CConfigFileWatcher::Examine(const CFileWatchNotifier& record)
{
    // A lost-events record (action 0) may hide a change of the file: look anyway.
    const bool ours = record.GetAction() == CFileWatchNotifier::kUnknown ||
                      (record.GetAction() == CFileWatchNotifier::kModified && record.GetFileName() == m_fileName);
    if (!ours)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_provider)
        ReportIfChanged();
}
