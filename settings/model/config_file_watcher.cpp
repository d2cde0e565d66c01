#include "settings/model/config_file_watcher.h"

#include <sys/stat.h>

#include "platform/core/text.h"
#include "settings/model/settings_messages.h"
#include "settings/model/settings_props.h"

CConfigFileWatcher::~CConfigFileWatcher()
{
    Detach();
    RemoveAllDirectories();
}

bool CConfigFileWatcher::ReadWriteTime(std::int64_t* seconds) const
{
    struct stat st {};
    if (::stat(text::ToUtf8(m_path).c_str(), &st) != 0)
        return false;
    *seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    return true;
}

void CConfigFileWatcher::RememberWriteTime()
{
    if (!m_provider.load())
        return;
    std::int64_t seconds = 0;
    if (ReadWriteTime(&seconds))
        m_referenceTime.store(seconds);
}

void CConfigFileWatcher::Detach()
{
    std::lock_guard<std::mutex> lock(m_attachLock);
    m_provider.store(nullptr);
}

BOOL CConfigFileWatcher::Watch(CSettingsProps* provider, const wxString& path)
{
    m_provider.store(provider);
    if (!IsRunning())
        m_errors.SetOwner(GetSettingsMainWindow());
    if ((m_watching && path == m_path) || m_busy.load()) {
        RememberWriteTime();
        return TRUE;
    }
    RemoveAllDirectories();
    m_watching = false;
    m_path = path;
    const int slash = path.Find('/', true);
    m_fileName = slash == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(slash) + 1);
    if (path.empty() || slash == wxNOT_FOUND)
        return TRUE;
    RememberWriteTime();
    const wxString folder = slash == 0 ? wxString(wxS("/")) : path.Left(static_cast<size_t>(slash));
    // Attribute changes too: a tool that sets the file's time counts when the time moved on.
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
    std::lock_guard<std::mutex> lock(m_attachLock);
    CSettingsProps* provider = m_provider.load();
    if (!provider || m_busy.load())
        return;
    if (record.GetAction() != CFileWatchNotifier::kModified)
        return;
    if (record.GetFileName() != m_fileName)
        return;
    std::int64_t seconds = 0;
    if (!ReadWriteTime(&seconds))
        return;
    if (seconds - m_referenceTime.load() > 2) {
        m_busy.store(true);
        m_referenceTime.store(seconds);
        provider->PostReloadRequest();
        m_busy.store(false);
    }
}
