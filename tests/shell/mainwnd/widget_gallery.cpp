// The gallery's pictures of the record widget: idle, and recording with
// sound, Auto-Pan and a zoom.

#include <wx/toplevel.h>

#include "shell/mainwnd/widget_frame.h"
#include "tests/foundation/ui/gallery/gallery_items.h"
#include "tests/foundation/ui/ui_test_support.h"

namespace gallery {

namespace {

// A widget frame that registers a do-nothing handler for command ids 1 to 0xFFFF, so commands
// reached while a picture is taken run no action.
class CGalleryWidget : public CWidgetFrame {
public:
    CGalleryWidget() { OnCommandRange(1, 0xFFFF, [](UINT) {}); }
};

bool RenderWidget(const wxString& path, bool recording)
{
    auto* widget = new CGalleryWidget;
    if (!widget->CreateBar("Korvel Vantyra", RECT{200, 200, 450, 450}, nullptr))
        return false;
    widget->LoadBarState();
    widget->SetAutoHide(FALSE);
    widget->ShowBar(TRUE, TRUE);
    uitest::WaitViewable(widget);
    CRecordWidget& display = widget->Widget();
    display.SetProfileName("Default profile");
    display.SetAutoPan(TRUE);
    display.SetSoundChannels(2);
    // Levels and zoom are each two values packed into one long, low word first: levels 60 and 85,
    // zoom widths 1280 and 1920.
    if (recording) {
        display.BeginRecording(0);
        display.OnElapsed(3723);
        display.OnLevels(2, MAKELONG(60, 85));
        display.OnZoomChanged(MAKELONG(1280, 1920));
    }
    // Waits up to 5 s for the indicator to be placed, then pumps 400 ms more so the picture is
    // taken after the widget has been drawn.
    uitest::PumpUntil([&] { return uitest::IsPlaced(display.GetIndicator()); }, 5000);
    uitest::PumpFor(400);
    const bool saved = SaveWindowPicture(widget, path);
    widget->DestroyBar();
    // Waits until every top-level window is gone, so the next gallery item starts with none left
    // over.
    uitest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 5000);
    return saved;
}

}  // namespace

// Adds two named items, idle and recording, both drawn by RenderWidget into the path they are
// given.
void AppendWidgetItems(std::vector<Item>& items)
{
    items.push_back({"widget-idle", [](const wxString& path) { return RenderWidget(path, false); }});
    items.push_back({"widget-recording", [](const wxString& path) { return RenderWidget(path, true); }});
}

}  // namespace gallery
