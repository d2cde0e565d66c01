#pragma once
// The kit's pictures from the program's resource table as toolkit bitmaps:
// the application icon, the message-box icons, the notification icon and
// the splash picture. UI thread.

#include <span>
#include <string_view>

#include <wx/bitmap.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

#include "platform/core/types.h"
#include "platform/resources/resources.h"

// Resource ids of the kit's pictures.
constexpr UINT IDR_APP_ICON = 128;          // ICON
constexpr UINT IDR_NOTIFICATION_ICON = 151; // ICON
constexpr UINT IDR_SPLASH = 236;            // PNG
constexpr UINT IDI_HAND = 32513;            // ICON: the error icon
constexpr UINT IDI_QUESTION = 32514;        // ICON
constexpr UINT IDI_EXCLAMATION = 32515;     // ICON: the warning icon
constexpr UINT IDI_ASTERISK = 32516;        // ICON: the information icon

// The resource decoded as a picture with its alpha channel; an invalid image
// when it is missing, empty or damaged.
wxImage LoadResourceImage(UINT id, std::string_view type = kResourceTypePng);
// PNG bytes decoded the same way.
wxImage DecodePngImage(std::span<const BYTE> png);
wxBitmap LoadResourceBitmap(UINT id, std::string_view type = kResourceTypePng);

// The application icon for a window's caption and task switcher.
wxIconBundle GetAppIconBundle();

// A picture drawn for 96 DPI at the process's DPI (platform/metrics): as it
// is at 96 DPI, else scaled smoothly to the size the desktop's fonts call
// for. For pictures that come in one size only.
wxBitmap PictureAtSystemDpi(const wxBitmap& picture);
