#pragma once
// COutputFileName: the name a recording's file is to take, and whether an
// existing file of that name may be replaced. The owner names an existing
// file only when the user chose to overwrite it, so the regular file that
// has the name when it is set is the one the user agreed to lose; it is
// replaced only if it still has the name when the recording runs. Any other
// name is taken exclusively, and a name that has been taken meanwhile (a
// file or a link made during the countdown, say) gives way to the first
// free numbered one ("name 001.wmv", ...).
//
// UI thread (the engine's operations).

#include <sys/types.h>

#include <wx/string.h>

class COutputFileName {
public:
    // Remembers the path and the regular file that has that name now, if any.
    void Set(const wxString& path);
    const wxString& Path() const { return m_path; }
    // Whether the file that had the name at Set has it still.
    bool MayReplaceExisting() const;
    // The candidates for an exclusive name, in order: the path itself, then
    // the numbered ones. Empty past the last one tried.
    wxString Candidate(unsigned attempt) const;

    // How many numbered names are tried before the start gives up.
    static constexpr unsigned kMaxNumberedNames = 9999;

private:
    wxString m_path;
    bool m_hadFile = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
