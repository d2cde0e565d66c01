#pragma once
// The gallery's pictures: one entry per dialog or control of the kit.

#include <functional>
#include <vector>

#include <wx/string.h>

class wxWindow;

namespace gallery {

struct Item {
    const char* name;
    // Shows the item, saves its picture to the path; false when it failed.
    std::function<bool(const wxString& path)> render;
};

const std::vector<Item>& Items();
// The highlighter editor's pictures (highlight_editor_items.cpp).
void AddHighlightEditorItems(std::vector<Item>& items);
// The Options window's pages (added to the gallery by tests/shell/options).
void AppendOptionsItems(std::vector<Item>& items);
// The Capture History (added to the gallery by tests/history/grid).
void AppendHistoryItems(std::vector<Item>& items);
// The online wizards' pages (added to the gallery by tests/online).
void AppendOnlineItems(std::vector<Item>& items);

// The record widget's pictures (added to the gallery by tests/shell/mainwnd).
void AppendWidgetItems(std::vector<Item>& items);

// Saves the window's frame (decorations included) as it is on the screen.
bool SaveWindowPicture(wxWindow* window, const wxString& path);

}  // namespace gallery
