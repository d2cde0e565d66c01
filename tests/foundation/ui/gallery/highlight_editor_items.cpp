// The gallery's pictures of the highlighter editor: the left-click effect
// with its preview caught half-way through a run, and the still cursor
// highlight, each on a Config provider of its own in a private folder.

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <wx/timer.h>

#include "foundation/ui/dialog_ids.h"
#include "recording/highlight_editor/highlighter_dialog.h"
#include "recording/highlight_editor/highlighter_preview.h"
#include "settings/model/highlighter_prop.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/settings_messages.h"
#include "tests/foundation/ui/gallery/gallery_items.h"
#include "tests/foundation/ui/ui_test_support.h"

namespace gallery {

namespace {

namespace fs = std::filesystem;

// Opens the editor on the setting (given a shape first when one is named)
// and pictures it once the preview has reached half its run.
bool RenderHighlighter(const wxString& path, SettingId id, int shape)
{
    char pattern[] = "/tmp/vantyra-gallery-XXXXXX";
    if (!::mkdtemp(pattern))
        return false;
    const fs::path dir = pattern;
    bool saved = false;
    {
        CSettingsStartup startup;
        CRecSettingsProps config;
        if (config.Open(wxString::FromUTF8((dir / "Config.xml").string()), "Korvel Vantyra", "3.4.0")) {
            CPropRef prop(config.FindProp(id));
            if (auto* setting = dynamic_cast<CCurHighlighterProp*>(prop.get())) {
                DWORD now = 0;
                CCurHighlighterDlg dialog(nullptr, setting, [&now] { return now; });
                CHighlighterValues values{setting->GetBrush(), shape ? shape : setting->GetShape(),
                                          setting->GetScale(), setting->GetSpeed(), setting->GetReverse()};
                dialog.SetEdited(values);
                uitest::CUiScript script;
                script.Then("up", [&] { return uitest::IsWindowViewable(&dialog); },
                            [&] {
                                now = 425;  // half of a run at speed 0.5
                                dialog.GetPreview()->DrawPreview();
                                saved = SaveWindowPicture(&dialog, path);
                                dialog.EndModal(IDCANCEL);
                            });
                script.Start(10000);
                dialog.DoModal();
            }
        }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return saved;
}

}  // namespace

void AddHighlightEditorItems(std::vector<Item>& items)
{
    items.push_back({"highlighter-left-click", [](const wxString& p) { return RenderHighlighter(p, SettingId::kHighlightLeftClick, 0); }});
    items.push_back({"highlighter-cursor", [](const wxString& p) { return RenderHighlighter(p, SettingId::kHighlightCursor, 2); }});
}

}  // namespace gallery
