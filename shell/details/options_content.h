#pragma once
// What the Options frame needs of its content, the options view: the frame
// creates it through a factory the main window supplies, so that the frame
// does not depend on the settings' editors.
//
// Ownership: the content window is a child of the frame and is destroyed
// with it; the interface pointer is valid as long as that window lives.
// UI thread only.

#include <functional>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

class IOptionsContent {
public:
    virtual ~IOptionsContent() = default;
    // The content's window (a child of the frame).
    virtual wxWindow* GetWindow() = 0;
    // The profile button's caption.
    virtual void SetProfileButtonText(const wxString& text) = 0;
    // Every page refills itself from the settings.
    virtual void ReloadPages() = 0;
    // Focuses the profile button and opens its menu.
    virtual void ShowProfiles() = 0;
    // The outer size the frame wants for its content, from the frame's
    // current outer and client sizes.
    virtual wxSize GetIdealSize() = 0;
};

// Creates the content inside `frame`; null when it cannot be created.
using OptionsContentFactory = std::function<IOptionsContent*(wxWindow* frame)>;
