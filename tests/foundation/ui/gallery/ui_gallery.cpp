// Renders every dialog and control of the UI kit in the three colour
// schemes to PNG files, for people to look at (nothing compares them).
//
//   tools/test-env build/tests/foundation/ui/gallery/ui_gallery OUTPUT_FOLDER [NAME_PREFIX]
//
// With NAME_PREFIX only the items whose names begin with it are rendered.
//
// Each picture is named <scheme>-<item>.png and shows the window as the
// X server has it, frame included.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/toplevel.h>

#include "foundation/ui/visual_manager.h"
#include "tests/foundation/ui/gallery/gallery_items.h"
#include "tests/foundation/ui/ui_test_support.h"

namespace {

const char* const kSchemeNames[] = {"white", "lightgray", "darkgray"};

void IgnoreAssert(const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg)
{
    std::fprintf(stderr, "toolkit assertion %s:%d: %s %s\n", file.utf8_str().data(), line, cond.utf8_str().data(),
                 msg.utf8_str().data());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [NAME_PREFIX]\n", argv[0]);
        return 2;
    }
    const wxString folder = wxString::FromUTF8(argv[1]);
    const std::string prefix = argc == 3 ? argv[2] : "";
    wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);

    int failures = 0;
    {
        uitest::CToolkitSession session(argc, argv, &IgnoreAssert);
        if (!session.IsStarted()) {
            std::fprintf(stderr, "needs an X display (run it inside tools/test-env)\n");
            return 1;
        }
        uitest::TestHost().applicationName = "Korvel Vantyra (64-bit)";
        for (int scheme = 0; scheme < 3; ++scheme) {
            CModernVisualManager::Install(scheme, 0);
            std::vector<gallery::Item> items = gallery::Items();
            gallery::AddHighlightEditorItems(items);
            gallery::AppendOptionsItems(items);
            gallery::AppendHistoryItems(items);
            gallery::AppendOnlineItems(items);
            for (const gallery::Item& item : items) {
                if (std::string(item.name).rfind(prefix, 0) != 0)
                    continue;
                const wxString path = wxString::Format("%s/%s-%s.png", folder, kSchemeNames[scheme], item.name);
                if (!item.render(path)) {
                    std::fprintf(stderr, "%s: not rendered\n", path.utf8_str().data());
                    ++failures;
                }
                uitest::CloseAllWindows();
                std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
                for (wxWindow* w : windows)
                    w->Destroy();
                uitest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 5000);
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
