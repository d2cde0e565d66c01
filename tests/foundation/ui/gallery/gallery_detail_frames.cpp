/*
 * Adds two gallery items for the shell's detail windows. The Info frame is built through
 * CDetailManager, shown, given time to paint and pictured, then its frames are destroyed. The
 * About box runs modally while a script, started first, waits for it, saves its picture and ends
 * it with IDCANCEL.
 */
#include "tests/foundation/ui/gallery/gallery_detail_frames.h"

#include <wx/toplevel.h>

#include "foundation/ui/dialog_ids.h"
#include "shell/details/app_about.h"
#include "shell/details/detail_manager.h"
#include "tests/foundation/ui/ui_test_support.h"

namespace gallery {

namespace {

bool RenderInfoFrame(const wxString& path)
{
    CDetailManager manager;
    CDetailFrameContext context;
    context.productName = "Korvel Vantyra";
    context.productVersion = "3.4.0";
    // Frames are created and their state loaded before the Info frame is shown; false ends the
    // item before anything appears.
    if (!manager.CreateFrames(context, {}, FALSE))
        return false;
    manager.LoadState();
    manager.ShowFrame(DetailFrame::kInfo);
    wxWindow* frame = manager.GetFrame(DetailFrame::kInfo);
    if (!uitest::WaitViewable(frame))
        return false;
    // Extra pumping lets the frame paint before the screen is grabbed.
    uitest::PumpFor(300);
    const bool saved = SaveWindowPicture(frame, path);
    manager.DestroyFrames();
    return saved;
}

bool RenderAbout(const wxString& path)
{
    CAppAbout about(nullptr, "Korvel Vantyra", "3.4.0");
    bool saved = false;
    uitest::CUiScript script;
    script.Then("up", [&] { return uitest::IsWindowViewable(&about); },
                [&] {
                    uitest::PumpFor(300);
                    saved = SaveWindowPicture(&about, path);
                    about.EndModal(IDCANCEL);
                });
    // Started before DoModal, which blocks until the script's EndModal returns it.
    script.Start(10000);
    about.DoModal();
    return saved;
}

}  // namespace

std::vector<Item> WithDetailFrameItems(std::vector<Item> items)
{
    // Appended after the given items, so they come last in the gallery.
    items.push_back({"info-frame", RenderInfoFrame});
    items.push_back({"about-box", RenderAbout});
    return items;
}

}  // namespace gallery
