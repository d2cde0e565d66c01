#pragma once
// CTestRecordingFolder: where the sound-device dialog keeps its test
// recordings. The folder is made with mkdtemp inside the program's private
// temporary folder (mode 0700), and each recording file is created there
// with O_EXCL under a name nobody held before, so no other user can plant a
// link or swap the file between its creation and its use. Remove (or the
// destructor) deletes every file it made and the folder itself.
//
// Owned by the dialog; UI thread only.

#include <vector>

#include <wx/string.h>

class CTestRecordingFolder {
public:
    CTestRecordingFolder() = default;
    ~CTestRecordingFolder() { Remove(); }
    CTestRecordingFolder(const CTestRecordingFolder&) = delete;
    CTestRecordingFolder& operator=(const CTestRecordingFolder&) = delete;

    // A new empty file (mode 0600) for a recording; the folder is made on
    // first use. Empty when either cannot be created.
    wxString CreateRecordingFile();
    // Deletes one file made here; other paths are left alone.
    void DeleteRecordingFile(const wxString& path);
    // Deletes every file made here and the folder.
    void Remove();
    // The folder, empty until the first file is made.
    const wxString& GetFolder() const { return m_folder; }

private:
    wxString m_folder;
    std::vector<wxString> m_files;
    unsigned m_next = 0;
};
