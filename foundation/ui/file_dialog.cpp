/*
 * Runs the toolkit's file and folder choosers inside the program's modal bookkeeping and an
 * owner-modal loop. DoModal wraps RunDialog in RunWithBookkeeping, and RunDialog runs the chooser
 * through COwnerModalLoop. EndModal hands that loop a result already translated to the program's
 * codes, and anything but IDOK becomes IDCANCEL. BrowseForFile and PickFolder build the starting
 * path from a path value, run a chooser and write the choice back.
 */
#include "foundation/ui/file_dialog.h"

#include <wx/tokenzr.h>
#include <wx/weakref.h>

#include "foundation/common/path_spec.h"
#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/modal_registry.h"
#include "foundation/ui/ui_pump.h"
#include "platform/gtk/window_bridge.h"

namespace {

// The toolkit's wildcard: the pairs without the closing "||".
wxString ToWildcard(const wxString& filter)
{
    // Drops every trailing '|', so "Video|*.wmv||" becomes "Video|*.wmv".
    wxString wildcard = filter;
    while (wildcard.EndsWith("|"))
        wildcard.RemoveLast();
    return wildcard;
}

// The folder part of an initial name ("/a/b/c.wmv" or "/a/b/").
wxString InitialFolder(const wxString& initialName)
{
    if (!initialName.Contains("/"))
        return wxString();
    const wxString folder = initialName.BeforeLast('/');
    // A name directly under the root, such as "/c.wmv", leaves nothing before the slash and starts
    // in "/". A name without any slash gives an empty folder, which leaves the start folder to the
    // chooser.
    return folder.empty() ? wxString("/") : folder;
}

wxWindow* OwnerOf(wxWindow* dialog)
{
    return dialog->GetParent() ? wxGetTopLevelParent(dialog->GetParent()) : nullptr;
}

// The bookkeeping shared by both choosers around their run.
template <class Run>
int RunWithBookkeeping(wxWindow* dialog, Run run)
{
    // Both objects live until run returns, so the count and the registration span the whole
    // chooser run.
    CModalLoopCount loopCount;
    CModalRegistration registration(dialog, IsRegisteredModalParent(dialog->GetParent()));
    PumpPendingEvents();
    return run();
}

// Runs the chooser modal to its owner and gives the focus back.
int RunChooser(wxDialog* dialog, COwnerModalLoop& loop)
{
    // The weak reference turns null if the focused window is destroyed while the chooser runs, so
    // focus goes back only to a window that still exists.
    wxWeakRef<wxWindow> focus(wxWindow::FindFocus());
    const int result = loop.Run(dialog, OwnerOf(dialog));
    if (focus)
        focus->SetFocus();
    return result;
}

}  // namespace

int FindFilterIndex(const wxString& filter, const CPathSpec& path)
{
    if (filter.empty())
        return -1;
    const wxString extension = path.GetExtension();
    if (extension.empty())
        return 0;
    const wxString pattern = "*." + extension.Lower();
    // Empty tokens are kept, so a closing "||" yields an empty pattern. With
    // "Video|*.wmv|Audio|*.mp3||" and "song.MP3", the pattern "*.mp3" matches pair 2. With
    // "clip.avi", the empty pattern after the pairs returns -1.
    wxStringTokenizer parts(filter, "|", wxTOKEN_RET_EMPTY_ALL);
    for (int n = 1; parts.HasMoreTokens(); ++n) {
        parts.GetNextToken();  // the description
        if (!parts.HasMoreTokens())
            break;
        const wxString candidate = parts.GetNextToken();
        if (candidate.empty())
            return -1;
        if (candidate == pattern)
            return n;
    }
    return -1;
}

CAppFileDialog::CAppFileDialog(BOOL bOpen, const wxString& defaultExtension, const wxString& initialName, DWORD flags,
                               const wxString& filter, wxWindow* parent)
    : wxFileDialog(parent, wxFileSelectorPromptStr, InitialFolder(initialName), initialName.AfterLast('/'),
                   ToWildcard(filter),
                   bOpen ? wxFD_OPEN : (wxFD_SAVE | ((flags & OFN_OVERWRITEPROMPT) ? wxFD_OVERWRITE_PROMPT : 0))),
      m_defaultExtension(defaultExtension)
{
    gtkwin::MakeFileFiltersCaseBlind(this);
}

int CAppFileDialog::DoModal()
{
    return RunWithBookkeeping(this, [this] { return RunDialog(); });
}

int CAppFileDialog::RunDialog()
{
    CreateExtraControl();
    return RunChooser(this, m_loop) == IDOK ? IDOK : IDCANCEL;
}

wxString CAppFileDialog::GetPathName() const
{
    wxString path = GetPath();
    const wxString name = path.AfterLast('/');
    // The extension is added only when the chosen name has no dot at all: with "wmv", "movie"
    // becomes "movie.wmv" while "my.movie" stays as it is.
    if (!m_defaultExtension.empty() && !name.empty() && !name.Contains("."))
        path += "." + m_defaultExtension;
    return path;
}

// The toolkit ends the chooser with a stock id; translating it here lets RunDialog compare the
// result against IDOK.
void CAppFileDialog::EndModal(int retCode) { m_loop.End(ToDialogResult(retCode)); }

bool CAppFileDialog::IsModal() const { return m_loop.IsRunning(); }

CAppFolderDialog::CAppFolderDialog(const wxString& startFolder, DWORD, wxWindow* parent)
    : wxDirDialog(parent, wxDirSelectorPromptStr, startFolder, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST)
{
}

int CAppFolderDialog::DoModal()
{
    return RunWithBookkeeping(this, [this] { return RunDialog(); });
}

int CAppFolderDialog::RunDialog() { return RunChooser(this, m_loop) == IDOK ? IDOK : IDCANCEL; }

void CAppFolderDialog::EndModal(int retCode) { m_loop.End(ToDialogResult(retCode)); }

bool CAppFolderDialog::IsModal() const { return m_loop.IsRunning(); }

BOOL BrowseForFile(CPathSpec& path, BOOL bOpen, const wxString& defaultExtension, const wxString& filter,
                   wxWindow* parent, const wxString& title)
{
    wxString initial;
    if (!path.GetFileName().empty()) {
        initial = path.GetFullPath();
    } else {
        initial = path.GetPath();
        // The trailing slash makes the constructor see an empty file name, so the chooser opens in
        // the folder with no name filled in.
        if (!initial.EndsWith("/"))
            initial += "/";
    }
    CAppFileDialog dialog(bOpen, defaultExtension, initial, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, parent);
    if (!title.empty())
        dialog.SetTitle(title);
    const int index = FindFilterIndex(filter, path);
    // FindFilterIndex counts from 1 and the chooser from 0; 0 (no extension) and -1 (no match)
    // leave the chooser's filter as it is.
    if (index > 0)
        dialog.SetFilterIndex(index - 1);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // A cancelled chooser returns before the path is touched; otherwise the result is what
    // SetFullPath reports.
    return path.SetFullPath(dialog.GetPathName());
}

BOOL PickFolder(CDirSpec& folder, wxWindow* parent, DWORD flags)
{
    CAppFolderDialog dialog(folder.GetPath(), flags, parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    return folder.SetPath(dialog.GetPath());
}

BOOL BrowseForFolder(CDirSpec& folder, wxWindow* parent, DWORD flags) { return PickFolder(folder, parent, flags); }
