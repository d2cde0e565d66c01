/*
 * Builds the recorder's settings tree of grouped rows, each with an id, a default value and help
 * text, and answers the recorder's questions from that tree. CSettingsProps::CreateProps adds the
 * shared Preferences group. CRecSettingsProps::CreateProps runs that first, then adds Hot Keys,
 * Source, Output, Video, Sound and After Recording, plus two hidden groups that hold upload and
 * update values. OnPropChanged keeps dependent rows enabled or disabled as their controlling row
 * changes. The getters find a row by id with FindProp and cast it to its expected class, with a
 * fallback when it is absent. CleanDocument strips stored upload passwords from a saved XML
 * document.
 */
#include "settings/model/rec_settings_props.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/common/text_routines.h"
#include "platform/core/text.h"
#include "settings/model/custom_action_prop.h"
#include "settings/model/cursor_file_prop.h"
#include "settings/model/highlighter_prop.h"
#include "settings/model/hotkey_prop.h"
#include "settings/model/key_names.h"
#include "settings/model/naming_props.h"
#include "settings/model/path_props.h"
#include "settings/model/run_at_startup_prop.h"
#include "settings/model/secret_text_prop.h"
#include "settings/model/sound_devices_prop.h"
#include "settings/model/source_props.h"

namespace {

// Reads HOME and converts it from UTF-8. When HOME is unset the result is empty, so the
// constructor's folders become rooted paths such as "/Desktop".
wxString HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home ? text::FromUtf8(home) : wxString();
}

// Product name substituted into the hot-key and group help texts built by the two helpers below.
const wxChar kProduct[] = wxS("Korvel Vantyra");

// The extra text is appended directly after the final period, so it must begin with a space, as
// the Zoom In row's text does.
wxString HotKeyText(const char* function, const char* extra = "")
{
    return wxString::Format(wxS("A key or set of keys that perform %s function in %s.%s"), function, kProduct, extra);
}

// Standard group description: GroupText("Sound") yields "This group provides access to the Sound
// options available in " followed by the product name and a period.
wxString GroupText(const char* group)
{
    return wxString::Format(wxS("This group provides access to the %s options available in %s."), group, kProduct);
}

}  // namespace

// Seeds the two folders that CreateProps hands to the Recording Folder row. SetFolders must
// therefore be called before CreateProps if its values are to be the ones that row is built with.
CRecSettingsProps::CRecSettingsProps()
{
    const wxString home = HomeFolder();
    m_recordingsFolder = home + wxS("/Videos/Vantyra Videos");
    // The desktop folder is kept only when the directory exists. For example, HOME=/home/u with no
    // /home/u/Desktop leaves it empty.
    m_desktopFolder = DirectoryExists(home + wxS("/Desktop")) ? home + wxS("/Desktop") : wxString();
}

void CRecSettingsProps::SetFolders(const wxString& recordingsFolder, const wxString& desktopFolder)
{
    m_recordingsFolder = recordingsFolder;
    m_desktopFolder = desktopFolder;
}

// Any exception while building the Preferences group is caught and reported as FALSE instead of
// propagating to the caller.
BOOL CSettingsProps::CreateProps()
{
    try {
        // The help texts in this group take the name from GetDisplayName, while the recorder
        // groups below use kProduct.
        const wxString product = GetDisplayName();
        CAppPropGroup* group = new CAppPropGroup(
            this, wxS("Preferences"), SettingId::kPreferencesGroup,
            wxString::Format(wxS("This group provides access to Preferences options available in %s."), product));
        // The Run at Startup row exists only when CanWriteAutostartEntry succeeds; otherwise the
        // tree has no such row.
        if (CanWriteAutostartEntry())
            AddProp(new CRunAtStartupProp(this, wxS("Run at Startup"), product,
                                          wxString::Format(wxS("This option starts the %s automatically each time you log in to the desktop."), product)),
                    group);
        AddProp(new CBoolProp(this, wxS("Show Widget"), SettingId::kShowWidget, TRUE,
                              wxS("This option sets the visibility state of the capture widget.")),
                group);
        AddProp(new CBoolProp(this, wxS("Auto-Hide Recorder Widget"), SettingId::kAutoHideWidget, TRUE,
                              wxString::Format(wxS("This option makes the %s disappear until you move your mouse to the edge of the screen where the %s is located (dock mode)."), product, product)),
                group);
        AddProp(new CBoolProp(this, wxS("Remove from Taskbar"), SettingId::kRemoveFromTaskbar, FALSE,
                              wxString::Format(wxS("This option allows you to remove the %s's button from the desktop's taskbar (its list of open windows)."), product)),
                group);
        // Check group whose child row is the countdown duration. GetCountdownSeconds returns 0
        // whenever this box is unchecked, whatever duration is stored.
        CBoolGroupProp* countdown = new CBoolGroupProp(
            this, wxS("Show Countdown Before Recording"), SettingId::kShowCountdown, TRUE,
            wxS("Uncheck this option to have recording begin immediately when the Record hot-key or button is pressed."));
        CAppProp* duration = new CAppProp(
            this, wxS("Duration of the Countdown"), SettingId::kCountdownSeconds, CPropValue::Int(3),
            wxS("The recording begins N seconds after the Record hot-key or button is pressed."), wxS("dd    "),
            wxS("__ sec"));
        // Limits the spin control to 1 through 99. SetCountdown clamps positive values to these
        // same bounds.
        duration->EnableSpinControl(TRUE, 1, 99);
        // The duration joins its parent check group before that group is added to Preferences.
        AddProp(duration, countdown);
        AddProp(countdown, group);
        AddProp(new CBoolProp(this, wxS("Hide when Recording"), SettingId::kHideWhenRecording, FALSE,
                              wxS("This setting will automatically hide the Korvel Vantyra when you start the recording.")),
                group);
        AddProp(new CBoolProp(this, wxS("Show Notification Messages"), SettingId::kShowNotifications, TRUE,
                              wxString::Format(wxS("These are messages that appear in the bottom right-hand corner of your screen and inform you about the actions that %s is taking."), product)),
                group);
        // Closed list of three schemes. The default "Light Gray" is one of the listed options, and
        // AllowEdit(FALSE) keeps the user to the list.
        CAppProp* scheme = new CAppProp(this, wxS("UI Color Scheme"), SettingId::kColorScheme, CPropValue::Text(wxS("Light Gray")),
                                        wxString::Format(wxS("This option allows you to set a color scheme for the %s."), product));
        scheme->AddOption(wxS("White"));
        scheme->AddOption(wxS("Light Gray"));
        scheme->AddOption(wxS("Dark Gray"));
        scheme->AllowEdit(FALSE);
        AddProp(scheme, group);
        AddProp(new CAccentColorProp(this, wxS("UI Accent Color"),
                                     wxS("The colour of the outlines and highlights of the windows.")),
                group);
        // Rectangle row with an empty default and no description. It is added to Preferences like
        // any other row but is not shown.
        CRectProp* recent = new CRectProp(this, wxS("RecentRect"), SettingId::kRecentRect, RECT{}, wxString());
        recent->SetVisible(FALSE);
        AddProp(recent, group);
        AddProp(group);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// Builds the base Preferences group first. If that fails, FALSE is returned before any recorder
// group is added.
BOOL CRecSettingsProps::CreateProps()
{
    if (!CSettingsProps::CreateProps())
        return FALSE;
    try {
        CAppPropGroup* hotKeys = new CAppPropGroup(
            this, wxS("Hot Keys"), SettingId::kHotKeysGroup,
            wxS("A hot-key, also called a keyboard shortcut, shortcut key, or keystroke combination, is a key or set of keys that perform a defined function in a software application. This group provides access to the Hot-Keys options available in Korvel Vantyra."));
        // Table that drives the hot-key rows. CAppHotKey is constructed with flags first and key
        // second, the reverse of the fields' order here.
        struct HotKeyRow {
            SettingId id;
            const wxChar* name;
            DWORD key, flags;
            wxString description;
        };
        // Several actions share VK_F10 and differ only in their flags value.
        const HotKeyRow keys[] = {
            {SettingId::kHotKeyRecordPause, wxS("Record-Pause"), VK_F10, 1, HotKeyText("Start/Pause Record")},
            {SettingId::kHotKeyRecordFullScreen, wxS("Record Fullscreen"), 0, 0, HotKeyText("Record Fullscreen")},
            {SettingId::kHotKeyRecordRectangle, wxS("Record Rect Area"), 0, 0, HotKeyText("Record Rectangle Area")},
            {SettingId::kHotKeyStop, wxS("Stop Record"), VK_F10, 9, HotKeyText("Stop Record")},
            {SettingId::kHotKeyRestart, wxS("Restart Record"), VK_F10, 13, HotKeyText("Restart Record")},
            {SettingId::kHotKeyCancel, wxS("Cancel Record"), 0, 0, HotKeyText("Cancel Record")},
            {SettingId::kHotKeyAutoPan, wxS("Toggle Auto-Pan"), VK_SPACE, 13, HotKeyText("Toggle AutoPan")},
            {SettingId::kHotKeyZoomIn, wxS("Zoom In"), VK_OEM_PLUS, 13,
             HotKeyText("Zoom In", " You can zoom into any area of the recording to better show the details and focus the viewer's attention.")},
            {SettingId::kHotKeyZoomOut, wxS("Zoom Out"), VK_OEM_MINUS, 13, HotKeyText("Zoom Out")},
        };
        // Each table entry becomes one CHotKeyProp, added to the group in table order.
        for (const HotKeyRow& row : keys)
            AddProp(new CHotKeyProp(this, row.name, row.id, CAppHotKey(row.flags, row.key), row.description), hotKeys);
        AddProp(hotKeys);

        CAppPropGroup* source = new CAppPropGroup(this, wxS("Source"), SettingId::kSourceGroup, GroupText("Source"));
        // Display row read by GetRecordingMonitorRect. When this row exists, it alone decides
        // which monitor is recorded.
        CMonitorProp* display = new CMonitorProp(this, wxS("Display"), wxS("The display to record in full-screen recordings."));
        AddProp(display, source);
        // The value of Recording Area decides in OnPropChanged whether Region is enabled, and
        // GetRecordCommand reads it.
        AddProp(new CRecSourceProp(this, wxS("Recording Area"),
                                   wxS("What the Record command records: the whole display or a rectangle you select.")),
                source);
        AddProp(new CRecRegionProp(this, wxS("Region"),
                                   wxS("The size the rectangle selection starts with; Free Select starts from the last rectangle.")),
                source);
        AddProp(new CBoolProp(this, wxS("Auto-Pan"), SettingId::kAutoPan, TRUE,
                              wxS("If this option is selected, the capture area will follow the cursor to wherever it goes during recording.")),
                source);
        AddProp(new CBoolProp(this, wxS("Restore Cursor Location after Pause"), SettingId::kRestoreCursor, TRUE,
                              wxS("Restores the cursor to the position on the screen prior to the pause. This allows you to seamlessly continue the action in the recording prior to the pause.")),
                source);
        AddProp(source);

        CAppPropGroup* output = new CAppPropGroup(this, wxS("Output"), SettingId::kOutputGroup, GroupText("Output"));
        // File Naming gates the Recording Folder and File Name Template rows.
        // GetOutputFileSettings reads it to decide whether to ask for a name.
        AddProp(new CRecFileNamingProp(this, wxS("File Naming"),
                                       wxS("Name each recording from the template, or ask for a name when a recording starts.")),
                output);
        // Receives the folders set by the constructor or by SetFolders.
        AddProp(new CRecFolderProp(this, wxS("Recording Folder"), wxS("The folder the recordings are saved in."),
                                   m_recordingsFolder, m_desktopFolder),
                output);
        AddProp(new CRecFileNameProp(this, wxS("File Name Template"),
                                     wxS("The name of each recording: %user and %comp stand for your login and computer name, %Y %m %d for the year, month and day, %H %I %M %S %p for the time.")),
                output);
        AddProp(output);

        CAppPropGroup* video = new CAppPropGroup(this, wxS("Video"), SettingId::kVideoGroup, GroupText("Video"));
        // Capture the Cursor gates the cursor-file and highlight rows that follow, through
        // OnPropChanged.
        AddProp(new CBoolProp(this, wxS("Smoothing"), SettingId::kSmoothing, TRUE,
                              wxS("This option reduces some of the visual distortion caused by changing the Zoom level.")),
                video);
        AddProp(new CBoolProp(this, wxS("Capture the Cursor"), SettingId::kCaptureCursor, TRUE,
                              wxS("This option allows you to record the movement of the mouse cursor.")),
                video);
        AddProp(new CBoolProp(this, wxS("Use a cursor from file "), SettingId::kUseCursorFile, FALSE,
                              wxS("During recording, the system default cursor shows. The custom cursor is recorded into the movie file and appears during the recording preview.")),
                video);
        AddProp(new CCursorFileProp(this, wxS("Cursor File"), wxS("The cursor file (.cur) drawn in place of the real cursor.")),
                video);
        // Default styles for the three highlight rows. GetHighlight reads the current brush back
        // from those rows.
        const CAppBrush yellow{CAppColor{1, 1, 0, 1}, CAppColor{}, 0, 0.5};
        const CAppBrush red{CAppColor{1, 0, 0, 1}, CAppColor{}, 0, 1.0};
        const CAppBrush blue{CAppColor{0, 0, 1, 1}, CAppColor{}, 0, 1.0};
        AddProp(new CHighlightCursorProp(this, wxS("Highlight mouse cursor"), yellow,
                                         wxS("The Highlight Mouse Cursor effect focuses the viewer\u2019s attention on the movement of the mouse cursor.")),
                video);
        AddProp(new CHighlightLClickProp(this, wxS("Highlight left mouse click"), red,
                                         wxS("This option adds animated emphasis to mouse Left-clicks during recording.")),
                video);
        AddProp(new CHighlightRClickProp(this, wxS("Highlight right mouse click"), blue,
                                         wxS("This option adds animated emphasis to mouse Right-clicks during recording.")),
                video);
        AddProp(video);

        CAppPropGroup* sound = new CAppPropGroup(this, wxS("Sound"), SettingId::kSoundGroup, GroupText("Sound"));
        // Turning this off disables the format, devices and compression rows, and GetSoundChannels
        // then returns 0.
        AddProp(new CBoolProp(this, wxS("Record the sound"), SettingId::kRecordSound, TRUE,
                              wxS("While recording desktop activity, Vantyra can also record the sound. This soundtrack is saved into the movie file.")),
                sound);
        AddProp(new CSndDevicesPropEx(this, wxS("Recording devices"),
                                      wxS("The devices whose sound is mixed into the recording.")),
                sound);
        // Only "mono" and "stereo" are accepted. GetSoundChannels maps mono to 1 and anything else
        // to 2.
        CAppProp* format = new CAppProp(this, wxS("Sound format"), SettingId::kSoundFormat, CPropValue::Text(wxS("stereo")),
                                        wxS("This option determines the audio format for the recording file. Stereo will give better sound quality than mono, but also produce larger movie files."));
        format->AddOption(wxS("mono"));
        format->AddOption(wxS("stereo"));
        format->AllowEdit(FALSE);
        AddProp(format, sound);
        AddProp(new CBoolProp(this, wxS("Compress audio"), SettingId::kCompressAudio, TRUE,
                              wxS("Disable this option to not compress the audio. The uncompressed audio will give better sound quality than compressed, but also produce larger movie files.")),
                sound);
        AddProp(sound);

        CAppPropGroup* after = new CAppPropGroup(this, wxS("After Recording"), SettingId::kAfterRecordingGroup, GroupText("After Recording"));
        AddProp(new CBoolProp(this, wxS("Open History window"), SettingId::kOpenHistory, FALSE,
                              wxS("After the recording is complete, a History window will be opened.")),
                after);
        AddProp(new CBoolProp(this, wxS("Play recorded video"), SettingId::kPlayRecording, TRUE,
                              wxS("After the recording is complete, the movie will be played using a default video player.")),
                after);
        AddProp(new CBoolProp(this, wxS("Open File Location"), SettingId::kOpenFileLocation, FALSE,
                              wxS("After the recording is complete, a recording folder will be opened.")),
                after);
        AddProp(new CBoolProp(this, wxS("Copy Path to Clipboard"), SettingId::kCopyPath, FALSE,
                              wxS("After the recording is complete, the movie's file path will be copied to the clipboard.")),
                after);
        AddProp(new CBoolProp(this, wxS("Publish to YouTube"), SettingId::kPublish, FALSE,
                              wxS("After the recording is complete, the movie will be uploaded to YouTube. The first time you use this feature you'll need to give Korvel Vantyra your login details (it'll remember them for next time).")),
                after);
        // GetCustomActionCommand expands this row's command with the recorded file's path.
        AddProp(new CCustomActionProp(this, wxS("Custom Action"),
                                      wxS("A command run after each recording; %OutPath stands for the recorded file.")),
                after);
        AddProp(after);

        // Hidden group for upload details. None of its rows has help text, since the group is not
        // shown.
        CAppPropGroup* upload = new CAppPropGroup(this, wxS("YouTube"), SettingId::kUploadGroup, wxString());
        upload->SetVisible(FALSE);
        AddProp(new CBoolProp(this, wxS("yt:rememberme"), SettingId::kUploadRememberMe, FALSE, wxString()), upload);
        AddProp(new CCryptAppProp(this, wxS("yt:uname"), SettingId::kUploadUserName, wxString(), wxString()), upload);
        // Each password row is built with the id of its user-name row. CleanDocument removes the
        // items named yt:password and yt:proxy:password from saved documents.
        AddProp(new CSecretTextProp(this, wxS("yt:password"), SettingId::kUploadPassword, SettingId::kUploadUserName), upload);
        AddProp(new CBoolProp(this, wxS("yt:useproxy"), SettingId::kUploadUseProxy, FALSE, wxString()), upload);
        AddProp(new CCryptAppProp(this, wxS("yt:proxy:server"), SettingId::kUploadProxyServer, wxString(), wxString()), upload);
        AddProp(new CCryptAppProp(this, wxS("yt:proxy:uname"), SettingId::kUploadProxyUserName, wxString(), wxString()), upload);
        AddProp(new CSecretTextProp(this, wxS("yt:proxy:password"), SettingId::kUploadProxyPassword, SettingId::kUploadProxyUserName), upload);
        AddProp(new CAppProp(this, wxS("yt:lknown:keywords"), SettingId::kUploadLastKeywords, CPropValue::Text(wxString()), wxString()), upload);
        AddProp(new CAppProp(this, wxS("yt:lknown:category"), SettingId::kUploadLastCategory, CPropValue::Text(wxS("Tech")), wxString()), upload);
        // Where the service is reached, as settings so that a test or a
        // private deployment can point them elsewhere; empty key: none sent.
        AddProp(new CAppProp(this, wxS("yt:url:account"), SettingId::kUploadAccountUrl, CPropValue::Text(wxS("https://www.google.com")),
                             wxString()),
                upload);
        AddProp(new CAppProp(this, wxS("yt:url:upload"), SettingId::kUploadServiceUrl,
                             CPropValue::Text(wxS("https://uploads.gdata.youtube.com")), wxString()),
                upload);
        AddProp(new CAppProp(this, wxS("yt:url:schema"), SettingId::kUploadSchemaUrl, CPropValue::Text(wxS("http://gdata.youtube.com")),
                             wxString()),
                upload);
        AddProp(new CAppProp(this, wxS("yt:url:web"), SettingId::kUploadWebUrl, CPropValue::Text(wxS("https://www.youtube.com")),
                             wxString()),
                upload);
        AddProp(new CAppProp(this, wxS("yt:url:signup"), SettingId::kUploadSignUpUrl, CPropValue::Text(wxS("https://accounts.google.com")),
                             wxString()),
                upload);
        AddProp(new CAppProp(this, wxS("yt:devkey"), SettingId::kUploadDeveloperKey, CPropValue::Text(wxString()), wxString()), upload);
        AddProp(upload);

        // The update check: the maker's update server and download page, the
        // SHA-256 of the publisher certificate that must sign an installer
        // (empty: every installer is refused), and the file of certificate
        // authorities that verify the servers of both online services (empty:
        // the system's store).
        CAppPropGroup* update = new CAppPropGroup(this, wxS("Update"), SettingId::kUpdateGroup, wxString());
        update->SetVisible(FALSE);
        AddProp(new CAppProp(this, wxS("update:url:server"), SettingId::kUpdateServerUrl, CPropValue::Text(wxS("https://www.korvel.example")),
                             wxString()),
                update);
        AddProp(new CAppProp(this, wxS("update:url:download"), SettingId::kUpdateDownloadPageUrl,
                             CPropValue::Text(wxS("https://www.korvel.example/download/index.htm")), wxString()),
                update);
        AddProp(new CAppProp(this, wxS("update:publisher:sha256"), SettingId::kUpdatePublisherSha256, CPropValue::Text(wxString()), wxString()),
                update);
        AddProp(new CAppProp(this, wxS("net:cafile"), SettingId::kNetworkCaFile, CPropValue::Text(wxString()), wxString()), update);
        AddProp(update);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// Enables or disables the row with this id when the tree holds one, and silently ignores ids with
// no row. This lets the rules in OnPropChanged name rows that a given tree may not contain.
void CRecSettingsProps::EnableIfDeclared(SettingId id, BOOL enable)
{
    CPropRef held(FindProp(id));
    if (held.get())
        held.get()->Enable(enable);
}

BOOL CRecSettingsProps::OnPropChanged(CAppProp* prop, BOOL userChange)
{
    switch (prop->GetID()) {
    case SettingId::kRecordingArea:
        // The comparison ignores case, so "rectangular area" also enables Region; any other value
        // disables it.
        EnableIfDeclared(SettingId::kRegion, EqualsNoCase(prop->FormatValue(), wxS("Rectangular Area")));
        break;
    case SettingId::kFileNaming: {
        // Region for file naming: with "Automatic naming" selected, the folder and template rows
        // are editable; with any other choice, such as asking for a name, both are disabled.
        const BOOL automatic = prop->IsOption(wxS("Automatic naming"));
        EnableIfDeclared(SettingId::kRecordingFolder, automatic);
        EnableIfDeclared(SettingId::kFileNameTemplate, automatic);
        break;
    }
    case SettingId::kCaptureCursor:
    case SettingId::kUseCursorFile: {
        // Both rules give Cursor File the same answer, whatever the order of the reports.
        const BOOL capture = GetBool(SettingId::kCaptureCursor, FALSE);
        // Only a change to Capture the Cursor touches these four rows. A change to Use Cursor File
        // leaves them as they are.
        if (prop->GetID() == SettingId::kCaptureCursor) {
            for (SettingId id : {SettingId::kUseCursorFile, SettingId::kHighlightCursor, SettingId::kHighlightLeftClick, SettingId::kHighlightRightClick})
                EnableIfDeclared(id, capture);
        }
        // Example: capture on and file off disables Cursor File; capture off disables it whatever
        // Use Cursor File holds.
        EnableIfDeclared(SettingId::kCursorFile, capture && GetBool(SettingId::kUseCursorFile, FALSE));
        break;
    }
    case SettingId::kRecordSound:
        for (SettingId id : {SettingId::kSoundFormat, SettingId::kRecordingDevices, SettingId::kCompressAudio})
            EnableIfDeclared(id, prop->GetBool());
        break;
    default:
        break;
    }
    // The layout is recalculated only for changes the user made and only when the row has a view.
    // The base handler then runs for every id, and its result is returned.
    if (userChange && prop->GetView())
        prop->GetView()->RecalcLayout();
    return CSettingsProps::OnPropChanged(prop, userChange);
}

// Examples: -5 or 0 stores 0 and unchecks Show Countdown; 150 with a 1 to 99 spinner stores 99 and
// checks it; without a spinner a positive value is stored as given.
void CRecSettingsProps::SetCountdown(int seconds)
{
    CPropRef duration(FindProp(SettingId::kCountdownSeconds));
    if (duration.get()) {
        // A countdown is held to the range its row offers; none is 0.
        if (seconds <= 0)
            seconds = 0;
        else if (duration.get()->HasSpinControl())
            seconds = std::clamp(seconds, duration.get()->GetSpinMin(), duration.get()->GetSpinMax());
        duration.get()->SetInt(seconds);
    }
    // The check follows the clamped value. When the duration row is missing, it follows the
    // caller's value instead.
    CPropRef enabled(FindProp(SettingId::kShowCountdown));
    if (enabled.get())
        enabled.get()->SetBool(seconds > 0);
}

// Each output is written only when its row exists with the expected class, so callers should
// preset *ask and *folder. *name always starts from GetDefaultFileNamePrefix, and the template's
// expansion replaces it when that row exists.
void CRecSettingsProps::GetOutputFileSettings(BOOL* ask, wxString* folder, wxString* name, wxString* extension)
{
    {
        CPropRef naming(FindProp(SettingId::kFileNaming));
        if (naming.get())
            *ask = naming.get()->IsOption(wxS("Automatic naming")) ? FALSE : TRUE;
    }
    {
        CPropRef folderProp(FindProp(SettingId::kRecordingFolder));
        if (auto* f = dynamic_cast<CRecFolderProp*>(folderProp.get()))
            *folder = f->GetPath();
    }
    *name = GetDefaultFileNamePrefix();
    {
        CPropRef templateProp(FindProp(SettingId::kFileNameTemplate));
        if (auto* t = dynamic_cast<CRecFileNameProp*>(templateProp.get()))
            *name = t->ExpandTemplate();
    }
    // The caller's extension wins. Only an empty one is replaced with "wmv".
    if (extension->empty())
        *extension = wxS("wmv");
}

// Returns the folder row's path, or an empty string when the row is missing or of another class.
wxString CRecSettingsProps::GetRecordingFolder()
{
    CPropRef folder(FindProp(SettingId::kRecordingFolder));
    auto* f = dynamic_cast<CRecFolderProp*>(folder.get());
    return f ? f->GetPath() : wxString();
}

BOOL CRecSettingsProps::GetCustomActionCommand(const wxString& path, std::vector<wxString>* argv)
{
    // argv is cleared before the lookup, so a missing Custom Action row yields FALSE and an empty
    // list.
    argv->clear();
    CPropRef action(FindProp(SettingId::kCustomAction));
    auto* a = dynamic_cast<CCustomActionProp*>(action.get());
    return a ? a->ExpandCommand(path, argv) : FALSE;
}

// Returns 0 for no sound, either because recording sound is off or because the format row is
// missing. Otherwise it returns 1 for "mono" and 2 for any other option.
int CRecSettingsProps::GetSoundChannels()
{
    if (!GetBool(SettingId::kRecordSound, FALSE))
        return 0;
    CPropRef format(FindProp(SettingId::kSoundFormat));
    if (!format.get())
        return 0;
    return format.get()->IsOption(wxS("mono")) ? 1 : 2;
}

// Examples: unchecked returns 0; checked with 3 stored returns 3; checked with -2 stored, or with
// no duration row, returns 0.
int CRecSettingsProps::GetCountdownSeconds()
{
    if (!GetBool(SettingId::kShowCountdown, FALSE))
        return 0;
    CPropRef duration(FindProp(SettingId::kCountdownSeconds));
    const int seconds = duration.get() ? duration.get()->GetInt() : 0;
    return seconds > 0 ? seconds : 0;
}

// Falls back to ID_RECORD_FULL_SCREEN when Recording Area is missing or is not a CRecSourceProp.
UINT CRecSettingsProps::GetRecordCommand()
{
    CPropRef area(FindProp(SettingId::kRecordingArea));
    const auto* source = dynamic_cast<CRecSourceProp*>(area.get());
    return source ? source->GetRecordCommand() : ID_RECORD_FULL_SCREEN;
}

// Returns FALSE without touching rect when the Region row is missing or of another class.
// Otherwise the row's own preset logic decides.
BOOL CRecSettingsProps::GetRegionPreset(RECT* rect)
{
    CPropRef region(FindProp(SettingId::kRegion));
    auto* preset = dynamic_cast<CRecRegionProp*>(region.get());
    return preset ? preset->GetPresetRect(rect) : FALSE;
}

// Names come in the row's device order. The list is empty when the devices row is missing.
std::vector<wxString> CRecSettingsProps::GetRecordingDeviceNames()
{
    std::vector<wxString> names;
    CPropRef prop(FindProp(SettingId::kRecordingDevices));
    if (const auto* list = dynamic_cast<CSndDevicesPropEx*>(prop.get()))
        for (const CAudioDeviceInfo& device : list->GetDevices())
            names.push_back(device.name);
    return names;
}

// Looks first at the devices saved in the Recording devices row, then at the devices reported now.
// Names match ignoring case, and entries with an empty first part are skipped. When nothing
// matches, the name itself is returned.
wxString CRecSettingsProps::DescribeRecordingDevice(const wxString& name)
{
    // Example: "Mic" with "USB" gives "Mic (USB)", and "Mic" with an empty second part gives
    // "Mic".
    const auto describe = [](const wxString& first, const wxString& second) {
        return second.empty() ? first : first + wxS(" (") + second + wxS(")");
    };
    CPropRef prop(FindProp(SettingId::kRecordingDevices));
    if (const auto* list = dynamic_cast<CSndDevicesPropEx*>(prop.get()))
        for (const CAudioDeviceInfo& device : list->GetDevices())
            if (EqualsNoCase(device.name, name) && !device.firstPart.empty())
                return describe(device.firstPart, device.secondPart);
    std::vector<CaptureDevice> present;
    // The reported list is searched only when GetCaptureDeviceList returns a list and GetDevices
    // succeeds.
    if (ICaptureDeviceList* devices = GetCaptureDeviceList(); devices && devices->GetDevices(&present))
        for (const CaptureDevice& device : present)
            if (EqualsNoCase(device.name, name) && !device.firstPart.empty())
                return describe(device.firstPart, device.secondPart);
    return name;
}

// *defaultsUsed is reset first, so it stays FALSE when the devices row is missing and an empty
// list is returned.
std::vector<wxString> CRecSettingsProps::TakeMissingRecordingDevices(BOOL* defaultsUsed)
{
    *defaultsUsed = FALSE;
    CPropRef prop(FindProp(SettingId::kRecordingDevices));
    auto* list = dynamic_cast<CSndDevicesPropEx*>(prop.get());
    return list ? list->TakeMissingDevices(defaultsUsed) : std::vector<wxString>{};
}

// effect must name a highlight row. For any other id, or a missing row, FALSE is returned and
// *value is left untouched.
BOOL CRecSettingsProps::GetHighlight(SettingId effect, CHighlightChoice* value)
{
    CPropRef prop(FindProp(effect));
    const auto* highlight = dynamic_cast<CCurHighlighterProp*>(prop.get());
    if (!highlight)
        return FALSE;
    value->brush = highlight->GetBrush();
    value->shape = highlight->GetShape();
    value->scale = highlight->GetScale();
    value->speed = highlight->GetSpeed();
    value->reverse = highlight->GetReverse();
    return TRUE;
}

// Returns null when Use Cursor File is off or missing, when the Cursor File row is missing, or
// when the file fails to load.
const CCursorImage* CRecSettingsProps::LoadCustomCursor()
{
    if (!GetBool(SettingId::kUseCursorFile, FALSE))
        return nullptr;
    CPropRef prop(FindProp(SettingId::kCursorFile));
    auto* file = dynamic_cast<CCursorFileProp*>(prop.get());
    if (!file || !file->LoadCursorFile())
        return nullptr;
    // The property keeps the picture as long as the tree lives.
    return file->GetCursor();
}

// When a Display row exists, its monitor decides. If that row cannot supply a monitor, an empty
// RECT is returned without trying the primary monitor.
RECT CRecSettingsProps::GetRecordingMonitorRect()
{
    CPropRef display(FindProp(SettingId::kDisplay));
    SettingsMonitor monitor;
    if (auto* m = dynamic_cast<CMonitorProp*>(display.get())) {
        if (m->GetMonitor(&monitor))
            return monitor.rect;
        return RECT{};
    }
    // Used only when the tree has no Display row. Returns the first monitor marked primary, or an
    // empty RECT when there is no list or no primary monitor.
    IMonitorList* list = GetMonitorList();
    if (list)
        for (const SettingsMonitor& m : list->GetMonitors())
            if (m.primary)
                return m.rect;
    return RECT{};
}

// Walks exactly three levels below root (profile, group, item), so items nested deeper are not
// visited. Returns TRUE when at least one item was removed.
BOOL CRecSettingsProps::CleanDocument(pugi::xml_node root)
{
    BOOL changed = FALSE;
    for (pugi::xml_node profile = root.first_child(); profile; profile = profile.next_sibling()) {
        for (pugi::xml_node group = profile.first_child(); group; group = group.next_sibling()) {
            for (pugi::xml_node item = group.first_child(); item;) {
                // The next sibling is taken before removal, because a pugixml node handle cannot
                // be used to step onward once its node has been removed.
                pugi::xml_node next = item.next_sibling();
                const wxString name = text::FromUtf8(item.attribute("name").value());
                // Item names are compared ignoring case, so "YT:Password" is removed as well.
                if (EqualsNoCase(name, wxS("yt:password")) || EqualsNoCase(name, wxS("yt:proxy:password"))) {
                    group.remove_child(item);
                    changed = TRUE;
                }
                item = next;
            }
        }
    }
    return changed;
}
