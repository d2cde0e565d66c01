/*
 * Writes one settings file only after checking that the file on disk is still the version last
 * read or written, either on the caller's thread (Save) or on a worker thread that the first
 * Submit starts. Both paths stamp the request with the current read generation and pass it to Run.
 * Run compares the file with the known version, may set an unusable file aside, writes, and
 * records the new bytes as known. m_running lets one Run go at a time, m_pending holds at most one
 * waiting request, and one mutex and one condition variable guard everything they share.
 */
#include "settings/model/file_saver.h"

#include <cerrno>

#include "platform/ipc/private_files.h"

namespace {

// Only top-level nodes are checked; declarations, comments and text are skipped, and any one
// element with the name is enough.
bool HasRoot(const pugi::xml_document& document, const std::string& rootName)
{
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element && rootName == node.name())
            return true;
    return false;
}

}  // namespace

CFileSaver::~CFileSaver()
{
    {
        // Setting m_stopping and dropping the waiting request under the lock makes ThreadMain
        // return at its next wait, but a Run already under way finishes, and its resultsReady is
        // called, before join returns.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
        m_pending.reset();
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CFileSaver::NoteRead(const std::string* bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_knownExists = bytes != nullptr;
    m_knownBytes = bytes ? *bytes : std::string();
    // Bumping the generation makes Run return kStale for every request stamped before this call.
    ++m_readGeneration;
}

bool CFileSaver::IsKnownVersion(const std::string& bytes) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_knownExists && m_knownBytes == bytes;
}

CSaveResult CFileSaver::Save(CSaveRequest request)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // One writer at a time: a request of the thread's finishes first.
    m_changed.wait(lock, [this] { return !m_running; });
    // A request not begun is older than this one.
    m_pending.reset();
    m_running = true;
    // Stamped under the lock after the wait, so any NoteRead that came earlier counts as this
    // request's read.
    request.readGeneration = m_readGeneration;
    lock.unlock();
    CSaveResult result = Run(request);
    lock.lock();
    m_running = false;
    lock.unlock();
    // Notified after unlocking, so the worker may now run a request submitted in the meantime, and
    // WaitUntilIdle callers recheck.
    m_changed.notify_all();
    return result;
}

void CFileSaver::Submit(CSaveRequest request, std::function<void()> resultsReady)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        request.readGeneration = m_readGeneration;
        // A waiting request is replaced, and so is the callback: the newest callback is the one
        // called for every later result.
        m_pending = std::move(request);
        m_resultsReady = std::move(resultsReady);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { ThreadMain(); });
    }
    m_changed.notify_all();
}

std::vector<CSaveResult> CFileSaver::TakeResults()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<CSaveResult> results;
    results.swap(m_results);
    return results;
}

void CFileSaver::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return !m_running && !m_pending; });
}

bool CFileSaver::IsBusy() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_running || m_pending || !m_results.empty();
}

void CFileSaver::ThreadMain()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // Waiting for !m_running as well keeps the worker from running alongside a Save on another
        // thread.
        m_changed.wait(lock, [this] { return m_stopping || (m_pending && !m_running); });
        if (m_stopping)
            return;
        const CSaveRequest request = std::move(*m_pending);
        m_pending.reset();
        m_running = true;
        lock.unlock();
        CSaveResult result = Run(request);
        lock.lock();
        m_running = false;
        m_results.push_back(std::move(result));
        // The callback is copied under the lock and called without it, so it can call TakeResults
        // or Submit without deadlock.
        const std::function<void()> ready = m_resultsReady;
        lock.unlock();
        m_changed.notify_all();
        if (ready)
            ready();
        lock.lock();
    }
}

CSaveResult CFileSaver::Run(const CSaveRequest& request)
{
    CSaveResult result;
    result.path = request.path;
    result.changeCount = request.changeCount;
    bool knownExists = false;
    std::string knownBytes;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A NoteRead since stamping means the bytes were made from an older read, so nothing on
        // disk is touched.
        if (request.readGeneration != m_readGeneration) {
            result.outcome = SaveOutcome::kStale;
            return result;
        }
        knownExists = m_knownExists;
        knownBytes = m_knownBytes;
    }
    std::string found;
    // No file, or a file equal to the known version, skips the checks below and goes straight to
    // the write.
    const ReadResult read = ReadRegularFile(request.path, settings_xml::kMaxSettingsFileBytes, &found);
    // Anything else there (a folder, a file too large to be a settings
    // file) is left to the write, which replaces or fails on it as before.
    if (read == ReadResult::kRead && !(knownExists && found == knownBytes)) {
        pugi::xml_document document;
        // Example: a hand edit that still parses and has the root gives kOutsideEdit when
        // takeOutsideEdits is set, and is written over otherwise.
        const bool usable = settings_xml::ParseDocument(document, found) && HasRoot(document, request.rootName);
        if (usable && request.takeOutsideEdits) {
            result.outcome = SaveOutcome::kOutsideEdit;
            return result;
        }
        if (!usable) {
            result.keptAs = settings_xml::KeepFileAside(request.path);
            // The outcome stays kFailed here.
            if (result.keptAs.empty()) {
                result.error = EEXIST;  // never written over
                return result;
            }
        }
    }
    if (!settings_xml::WriteFileAtomically(request.path, request.bytes, &result.written, &result.error))
        return result;
    result.outcome = SaveOutcome::kWritten;
    std::lock_guard<std::mutex> lock(m_lock);
    // The saver's own write becomes the known version, so the next save does not take it for an
    // outside edit.
    m_knownExists = true;
    m_knownBytes = request.bytes;
    return result;
}
