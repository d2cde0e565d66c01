#pragma once
// The desktop's file and folder choosers, run with the program's modal
// bookkeeping, and the path-value operations built on them.
//
// CAppFileDialog and CAppFolderDialog count as a modal loop (the idle pump
// runs) and, when their parent is the main window or they have none, as an
// open modal window; they are modal to their owner only, like every dialog
// of the program. Filters come in the form "description|pattern|...", with
// or without the closing "||"; their patterns match without regard to letter
// case in the chooser, while FindFilterIndex compares exactly.
//
// UI thread only.

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include "foundation/ui/owner_modal_loop.h"
#include "platform/core/types.h"

class CDirSpec;
class CPathSpec;

constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;

// The 1-based index of the filter pair whose pattern is "*." and the path's
// extension in lower case, compared exactly; 0 when the path has no
// extension; -1 when there is no filter, no pair matches, or a pair has an
// empty pattern before the match.
int FindFilterIndex(const wxString& filter, const CPathSpec& path);

class CAppFileDialog : public wxFileDialog {
public:
    // initialName: a full path (the dialog starts with that file) or a folder
    // ending with '/'. defaultExtension (without the dot) is added to a chosen
    // name that has none.
    CAppFileDialog(BOOL bOpen, const wxString& defaultExtension, const wxString& initialName, DWORD flags,
                   const wxString& filter, wxWindow* parent);

    // IDOK or IDCANCEL.
    virtual int DoModal();
    // The chooser's own run, modal to the owner; the window that had the
    // focus gets it back.
    virtual int RunDialog();

    // The chosen path, with the default extension when the name had none.
    wxString GetPathName() const;

    void EndModal(int retCode) override;
    bool IsModal() const override;

private:
    wxString m_defaultExtension;
    COwnerModalLoop m_loop;
};

class CAppFolderDialog : public wxDirDialog {
public:
    CAppFolderDialog(const wxString& startFolder, DWORD flags, wxWindow* parent);

    virtual int DoModal();
    virtual int RunDialog();

    void EndModal(int retCode) override;
    bool IsModal() const override;

private:
    COwnerModalLoop m_loop;
};

// Lets the user choose a file, starting at the path's file (or its folder
// when it has no name); TRUE when a file was chosen and the path took it.
// A cancelled chooser leaves the path as it was.
BOOL BrowseForFile(CPathSpec& path, BOOL bOpen, const wxString& defaultExtension, const wxString& filter,
                   wxWindow* parent, const wxString& title = wxString());

// Lets the user choose a folder, starting at the value's folder; TRUE when
// one was chosen and the value took it. BrowseForFolder is the same
// operation under its other name.
BOOL PickFolder(CDirSpec& folder, wxWindow* parent, DWORD flags = 0);
BOOL BrowseForFolder(CDirSpec& folder, wxWindow* parent, DWORD flags = 0);
