#include "shell/selection/output_file_choice.h"

#include <cerrno>
#include <cstring>

#include "foundation/common/path_spec.h"
#include "foundation/common/program_log.h"
#include "foundation/common/text_routines.h"
#include "foundation/ui/file_dialog.h"
#include "foundation/ui/message_box_wrappers.h"
#include "settings/model/path_props.h"
#include "settings/model/rec_settings_props.h"
#include "shell/selection/output_file.h"

namespace {

void RememberFolder(CPropsProvider* config, const wxString& folder)
{
    if (!config)
        return;
    CPropRef prop(config->FindProp(SettingId::kRecordingFolder));
    if (auto* recordingFolder = dynamic_cast<CRecFolderProp*>(prop.get()))
        recordingFolder->SetFolder(folder, recordingFolder->IsPinned(folder));
}

// The folder text until it is a valid path; FALSE when the user gave up.
BOOL EnsureValidFolder(wxWindow* parent, wxString* folder, CDirSpec* directory)
{
    while (!directory->SetPath(*folder)) {
        if (AppOkCancelBox(FALSE, "The specified path \"%s\" is not valid.\nPlease choose a different folder.",
                           *folder) != IDOK)
            return FALSE;
        if (!BrowseForFolder(*directory, parent))
            return FALSE;
        *folder = directory->GetPath();
    }
    return TRUE;
}

// The folder until it exists, created or picked; FALSE when the user gave up.
BOOL EnsureFolderExists(wxWindow* parent, wxString* folder, CDirSpec* directory)
{
    while (!directory->Exists()) {
        if (CPathSpec(directory->GetPath()).Exists()) {
            // Something that is no folder has the name: no missing folder
            // that could be created.
            if (AppOkCancelBox(FALSE, "The specified folder \"%s\" is a file.\nPlease choose a different folder.",
                               *folder) != IDOK)
                return FALSE;
        } else {
            const int answer = AppYesNoCancelBox(
                parent, FALSE, IDYES,
                "The specified directory \"(%s)\" does not exist.  Do you want to create it?", *folder);
            if (answer == IDCANCEL)
                return FALSE;
            if (answer == IDYES) {
                const BOOL created = directory->CreateDirectoryTree();
                const int error = errno;
                if (directory->Exists())
                    break;
                // Before the folder chooser asks for another folder, the user
                // learns why this one could not be made.
                if (!created)
                    AppErrorBox(CCheckedFormat<wxString, wxString>(
                                    "Unable to create the folder \"%s\":\n%s.\nPlease choose a different folder."),
                                *folder, wxString::FromUTF8(std::strerror(error)));
            }
        }
        if (!BrowseForFolder(*directory, parent))
            return FALSE;
        *folder = directory->GetPath();
    }
    return TRUE;
}

// Why the probe found that the recording's file cannot be created there.
wxString ProbeFailureReason(ProbeResult result, int error)
{
    switch (result) {
    case ProbeResult::kExists: return wxString::FromUTF8(std::strerror(EEXIST));
    case ProbeResult::kNotAFile: return wxS("A folder, a link or a device has that name");
    default: return wxString::FromUTF8(std::strerror(error));
    }
}

BOOL ChooseOutputFile(wxWindow* parent, BOOL keepFolder, wxString* fullPath, BOOL ask, wxString* folder,
                      wxString* title, const wxString& defaultExtension, const wxString& dialogTitle,
                      CPropsProvider* config)
{
    CFileSpec file;
    file.ReplaceExtension(defaultExtension);
    file.ReplaceFileTitle(*title);
    CDirSpec startFolder;
    if (!startFolder.SetPath(*folder))
        startFolder = CDirSpec();
    CPathSpec path;
    path.Set(startFolder, file);

    for (;;) {
        if (ask && !BrowseForFile(path, FALSE, defaultExtension, GetRecordingFileFilter(), parent, dialogTitle))
            return FALSE;
        // The dialog's choice; without it the folder text as it was given,
        // even one that is not a valid path (the check below tells the user).
        wxString extension = file.GetExtension();
        if (ask) {
            *folder = path.CDirSpec::GetPath();
            *title = path.GetFileTitle();
            extension = path.GetExtension();
        } else {
            *title = file.GetFileTitle();
        }
        if (!keepFolder)
            RememberFolder(config, *folder);

        CDirSpec directory;
        if (!EnsureValidFolder(parent, folder, &directory) || !EnsureFolderExists(parent, folder, &directory))
            return FALSE;

        extension = ChooseFileExtension(extension, defaultExtension);
        bool shortened = false;
        *title = ChooseFileTitle(ask ? *title : VisibleFileTitle(*title), extension, &shortened);
        if (!ask)
            *title = FirstUnusedTitle(*folder, *title, extension);
        *fullPath = ComposeOutputPath(*folder, *title, extension);
        if (shortened)
            AppWarningBox(TRUE, "The file name is too long for the file system, so it was shortened to \"%s\".",
                          *title + "." + extension);

        int error = 0;
        const ProbeResult probe =
            ProbeOutputFile(*fullPath, ask ? OutputNaming::kAskedUser : OutputNaming::kAutomatic, &error);
        if (probe == ProbeResult::kCreatable)
            return TRUE;
        // The system's reason goes under the question, and into the log for later.
        const wxString reason = ProbeFailureReason(probe, error);
        WriteProgramLog(wxString::Format(wxS("Unable to create the recording's file %s: %s"), *fullPath, reason));
        if (AppWarningYesNoBox(FALSE, "Unable to create the \"%s\"!\nPlease choose a different location.\n\n%s.",
                               *fullPath, reason) != IDYES) {
            fullPath->clear();
            return FALSE;
        }
        // Another attempt through the Save As dialog, starting at the failed path.
        ask = TRUE;
        path = CPathSpec(*fullPath);
    }
}

}  // namespace

BOOL PrepareOutputFile(wxWindow* parent, BOOL keepFolder, wxString* fullPath, BOOL ask, wxString* folder,
                       wxString* title, const wxString& defaultExtension, const wxString& dialogTitle,
                       CPropsProvider* config)
{
    if (ChooseOutputFile(parent, keepFolder, fullPath, ask, folder, title, defaultExtension, dialogTitle, config))
        return TRUE;
    // A path of an attempt that failed is never mistaken for a choice.
    fullPath->clear();
    return FALSE;
}

BOOL AskOutputFile(wxWindow* parent, CRecSettingsProps& config, wxString* fullPath)
{
    BOOL ask = FALSE;
    wxString folder, title, extension;
    config.GetOutputFileSettings(&ask, &folder, &title, &extension);
    return PrepareOutputFile(parent, FALSE, fullPath, ask, &folder, &title, extension, wxString(), &config);
}
