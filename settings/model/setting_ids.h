#pragma once
// SettingId: the id of every setting of Config.xml and Workspace.xml, the
// one place where their numbers are written. Settings are grouped by
// thousands; the id of each group shown in the Options window is also the
// id of its page. The numbers never change: the hot keys travel as ids in
// WM_HOTKEY and the Options list keeps group ids in Workspace.xml.
//
// A plain value; any thread.

#include "platform/core/types.h"

enum class SettingId : WORD {
    kNone = 0,

    // --- Config.xml ---------------------------------------------------------
    kHotKeysGroup = 1000,
    kHotKeyRecordPause = 1001,
    kHotKeyRecordFullScreen = 1002,
    kHotKeyRecordRectangle = 1003,
    kHotKeyStop = 1005,
    kHotKeyRestart = 1006,
    kHotKeyCancel = 1007,
    kHotKeyAutoPan = 1008,
    kHotKeyZoomIn = 1009,
    kHotKeyZoomOut = 1010,

    kSourceGroup = 2000,
    kDisplay = 2001,
    kRecordingArea = 2002,
    kRegion = 2003,
    kAutoPan = 2004,
    kRestoreCursor = 2005,

    kOutputGroup = 3000,
    kFileNaming = 3011,
    kRecordingFolder = 3013,
    kFileNameTemplate = 3014,

    kVideoGroup = 4000,
    kSmoothing = 4001,
    kCaptureCursor = 5001,
    kUseCursorFile = 5002,
    kCursorFile = 5003,
    kHighlightCursor = 5004,
    kHighlightLeftClick = 5005,
    kHighlightRightClick = 5006,

    kSoundGroup = 6000,
    kRecordSound = 6001,
    kCompressAudio = 6002,
    kSoundFormat = 6003,
    kRecordingDevices = 6004,

    kAfterRecordingGroup = 7000,
    kOpenHistory = 7001,
    kPlayRecording = 7002,
    kOpenFileLocation = 7004,
    kCopyPath = 7005,
    kPublish = 7006,
    kCustomAction = 7007,

    kPreferencesGroup = 10000,
    kRunAtStartup = 10001,
    kColorScheme = 10002,
    kAccentColor = 10003,
    kShowWidget = 10004,
    kAutoHideWidget = 10005,
    kRemoveFromTaskbar = 10007,
    kShowNotifications = 10009,
    kHideWhenRecording = 10010,
    kShowCountdown = 10011,
    kCountdownSeconds = 10012,
    kRecentRect = 10014,  // hidden: the last applied capture rectangle

    // The upload account (a hidden group).
    kUploadGroup = 15000,
    kUploadUserName = 15001,
    kUploadPassword = 15002,
    kUploadRememberMe = 15003,
    kUploadUseProxy = 15004,
    kUploadProxyServer = 15005,
    kUploadProxyUserName = 15006,
    kUploadProxyPassword = 15007,
    kUploadLastKeywords = 15008,
    kUploadLastCategory = 15009,
    // Where the video service is reached (scheme and host, with a port when
    // needed), and its developer key.
    kUploadAccountUrl = 15010,
    kUploadServiceUrl = 15011,
    kUploadSchemaUrl = 15012,
    kUploadWebUrl = 15013,
    kUploadSignUpUrl = 15014,
    kUploadDeveloperKey = 15015,

    // The update check and what verifies both online services (a hidden group).
    kUpdateGroup = 16000,
    kUpdateServerUrl = 16001,
    kUpdateDownloadPageUrl = 16002,
    kUpdatePublisherSha256 = 16003,
    kNetworkCaFile = 16004,

    // --- Workspace.xml ------------------------------------------------------
    kWidgetGroup = 11000,
    kFirstRun = 11001,
    kWidgetWndPos = 11002,
    kDoNotAskAgain = 11003,
    kDoNotShowNotifyAgain = 11004,
    kNotificationWndPos = 11005,

    kHistoryGroup = 12000,
    kHistoryColumns = 12001,
    kHistoryColumnWidths = 12002,
    kHistoryColumnOrder = 12003,
    kHistoryFieldChooserPos = 12005,
    kHistoryFieldChooserVisible = 12006,
    kHistoryThumbSize = 12008,
    kHistorySplitter = 12009,
    kHistoryShowSearch = 12010,
    kHistoryShowFavoritesSearch = 12011,
    kHistoryWndPos = 12012,

    kOptionsGroup = 13000,
    kOptionsGroupExpansion = 13001,
    kOptionsShowSearch = 13002,
    kOptionsShowDescriptions = 13003,
    kOptionsSingleGroupExpansion = 13004,
    kOptionsWndPos = 13005,

    kInfoGroup = 14000,
    kInfoWndPos = 14001,
};

// The number of an id where it leaves the program's types: a message's
// wParam, a key of the system's hot-key service, an archived list.
constexpr UINT SettingNumber(SettingId id) { return static_cast<UINT>(id); }

// The id a message or an archived list carries.
constexpr SettingId SettingFromNumber(UINT number) { return static_cast<SettingId>(number & 0xFFFF); }

// The hot-key settings in the order they are registered.
constexpr SettingId kHotKeySettings[] = {
    SettingId::kHotKeyRecordPause, SettingId::kHotKeyRecordFullScreen, SettingId::kHotKeyRecordRectangle,
    SettingId::kHotKeyStop,        SettingId::kHotKeyRestart,          SettingId::kHotKeyCancel,
    SettingId::kHotKeyAutoPan,     SettingId::kHotKeyZoomIn,           SettingId::kHotKeyZoomOut,
};

constexpr bool IsHotKeySetting(SettingId id)
{
    for (SettingId hotKey : kHotKeySettings)
        if (hotKey == id)
            return true;
    return false;
}
