#pragma once
// The settings the main window reads and writes, by id (Config.xml unless
// the name says Workspace), and the resources of its icons. The widget
// frame's own settings (Show Widget, Auto-Hide, Remove from Taskbar, the
// widget's place) are named in widget_frame.h.

#include "platform/core/types.h"
#include "shell/mainwnd/widget_frame.h"

constexpr UINT kSettingDisplay = 2001;
constexpr UINT kSettingRecordingArea = 2002;
constexpr UINT kSettingRegion = 2003;
constexpr UINT kSettingAutoPan = 2004;
constexpr UINT kSettingRestoreCursor = 2005;
constexpr UINT kSettingFileNaming = 3011;
constexpr UINT kSettingRecordingFolder = 3013;
constexpr UINT kSettingFileNameTemplate = 3014;
constexpr UINT kSettingSmoothing = 4001;
constexpr UINT kSettingCaptureCursor = 5001;
constexpr UINT kSettingUseCursorFile = 5002;
constexpr UINT kSettingCursorFile = 5003;
constexpr UINT kSettingHighlightCursor = 5004;
constexpr UINT kSettingHighlightLeftClick = 5005;
constexpr UINT kSettingHighlightRightClick = 5006;
constexpr UINT kSettingRecordSound = 6001;
constexpr UINT kSettingCompressAudio = 6002;
constexpr UINT kSettingSoundFormat = 6003;
constexpr UINT kSettingRecordingDevices = 6004;
constexpr UINT kSettingOpenHistory = 7001;
constexpr UINT kSettingPlayRecording = 7002;
constexpr UINT kSettingOpenFileLocation = 7004;
constexpr UINT kSettingCopyPath = 7005;
constexpr UINT kSettingPublish = 7006;
constexpr UINT kSettingColorScheme = 10002;
constexpr UINT kSettingAccentColor = 10003;
constexpr UINT kSettingShowNotifications = 10009;
constexpr UINT kSettingHideWhenRecording = 10010;
constexpr UINT kSettingShowCountdown = 10011;
constexpr UINT kSettingCountdownSeconds = 10012;

constexpr UINT kWorkspaceFirstRun = 11001;
constexpr UINT kWorkspaceNotificationRect = 11005;

constexpr UINT kIconTrayPaused = 294;
constexpr UINT kIconTrayRecording = 295;
constexpr UINT kIconTrayIdle = 306;
constexpr UINT kSplashPicture = 236;
