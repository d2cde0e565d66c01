// Renders every dialog and control of the UI kit in the three colour
// schemes to PNG files, for people to look at (nothing compares them); then
// the record widget, the Options window, the message boxes and the
// notification once more with the fonts at twice the DPI (192 dpi on the
// test session), as on a HiDPI desktop.
//
//   tools/test-env build/tests/foundation/ui/gallery/ui_gallery OUTPUT_FOLDER [NAME_PREFIX]
//
// With NAME_PREFIX only the items whose names begin with it are rendered.
//
// Each picture is named <scheme>-<item>.png (the HiDPI ones
// white-192dpi-<item>.png) and shows the window as the X server has it,
// frame included.

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/toplevel.h>

#include "foundation/ui/visual_manager.h"
#include "platform/metrics/system_metrics.h"
#include "tests/foundation/ui/gallery/gallery_items.h"
#include "tests/foundation/ui/ui_test_support.h"

extern char** environ;

namespace {

const char* const kSchemeNames[] = {"white", "lightgray", "darkgray"};
const char* const kHighDpiSwitch = "--high-dpi";
// Only the items whose names begin with it (empty: all).
std::string g_namePrefix;

// The items pictured again at 192 dpi.
bool ShownAtHighDpi(const char* name)
{
    const wxString item = name;
    return item.StartsWith("widget-") || item.StartsWith("options-") || item.StartsWith("msgbox-") ||
           item == "notification";
}

// The gallery again, in a process of its own whose toolkit lays its fonts
// out at twice the desktop's DPI from the start, as at Xft.dpi 192; the
// HiDPI pictures come from it. Its exit status.
int RunHighDpiPass(const char* program, const char* folder)
{
    setenv("GDK_DPI_SCALE", "2", 1);
    char* args[] = {const_cast<char*>(program), const_cast<char*>(folder), const_cast<char*>(kHighDpiSwitch),
                    nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, args, environ) != 0 || waitpid(pid, &status, 0) != pid)
        return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Renders the items into the folder, each name prefixed; the failures.
int RenderItems(const std::vector<gallery::Item>& items, const wxString& folder, const wxString& prefix,
                bool (*wanted)(const char*))
{
    int failures = 0;
    for (const gallery::Item& item : items) {
        if ((wanted && !wanted(item.name)) || std::string(item.name).rfind(g_namePrefix, 0) != 0)
            continue;
        const wxString path = wxString::Format("%s/%s-%s.png", folder, prefix, item.name);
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
    return failures;
}

std::vector<gallery::Item> AllItems()
{
    std::vector<gallery::Item> items = gallery::Items();
    gallery::AddHighlightEditorItems(items);
    gallery::AppendOptionsItems(items);
    gallery::AppendWidgetItems(items);
    gallery::AppendHistoryItems(items);
    gallery::AppendOnlineItems(items);
    return items;
}

void IgnoreAssert(const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg)
{
    std::fprintf(stderr, "toolkit assertion %s:%d: %s %s\n", file.utf8_str().data(), line, cond.utf8_str().data(),
                 msg.utf8_str().data());
}

}  // namespace

int main(int argc, char** argv)
{
    const bool highDpi = argc == 3 && std::strcmp(argv[2], kHighDpiSwitch) == 0;
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [NAME_PREFIX]\n", argv[0]);
        return 2;
    }
    const wxString folder = wxString::FromUTF8(argv[1]);
    if (argc == 3 && !highDpi)
        g_namePrefix = argv[2];
    wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);

    int failures = 0;
    {
        uitest::CToolkitSession session(argc, argv, &IgnoreAssert);
        if (!session.IsStarted()) {
            std::fprintf(stderr, "needs an X display (run it inside tools/test-env)\n");
            return 1;
        }
        uitest::TestHost().applicationName = "Korvel Vantyra (64-bit)";
        if (highDpi) {
            CModernVisualManager::Install(0, 0);
            const wxString prefix = wxString::Format("white-%ddpi", GetSystemMetricsDpi());
            return RenderItems(AllItems(), folder, prefix, &ShownAtHighDpi) == 0 ? 0 : 1;
        }
        for (int scheme = 0; scheme < 3; ++scheme) {
            CModernVisualManager::Install(scheme, 0);
            failures += RenderItems(AllItems(), folder, kSchemeNames[scheme], nullptr);
        }
    }
    if (g_namePrefix.empty() && RunHighDpiPass(argv[0], argv[1]) != 0)
        ++failures;
    return failures == 0 ? 0 : 1;
}
