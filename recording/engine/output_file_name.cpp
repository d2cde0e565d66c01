/*
 * Set notes the device and inode of the regular file that holds the name; MayReplaceExisting
 * checks that the same file still holds it, and Candidate yields the name, then numbered
 * alternatives.
 */
#include "recording/engine/output_file_name.h"

#include <sys/stat.h>

#include "foundation/common/text_routines.h"
#include "platform/core/text.h"

namespace {

bool RegularFileAt(const wxString& path, struct stat* st)
{
    // lstat does not follow links, so a link at the name is never taken for a regular file.
    return !path.empty() && ::lstat(text::ToUtf8(path).c_str(), st) == 0 && S_ISREG(st->st_mode);
}

}  // namespace

void COutputFileName::Set(const wxString& path)
{
    m_path = path;
    struct stat st{};
    m_hadFile = RegularFileAt(path, &st);
    m_device = m_hadFile ? st.st_dev : 0;
    m_inode = m_hadFile ? st.st_ino : 0;
}

bool COutputFileName::MayReplaceExisting() const
{
    struct stat st{};
    return m_hadFile && RegularFileAt(m_path, &st) && st.st_dev == m_device && st.st_ino == m_inode;
}

wxString COutputFileName::Candidate(unsigned attempt) const
{
    if (attempt > kMaxNumberedNames)
        return wxString();
    return attempt == 0 ? m_path : NumberedFilePath(m_path, attempt);
}
