#pragma once
// The hot-key setting's editor: a small popup beside the row's value
// ("Press New Shortcut Key:", the capturing field, "Assign"/"Clear" and
// "Cancel") that always starts empty.
//
// While it is open the setting's key is unregistered, so pressing the old
// combination reaches the field as ordinary keys. Assign stores a new
// combination and announces it (the main window then registers every hot
// key again and reports keys another program holds); Cancel, a click
// outside, or Assign with the same combination registers the old key again
// for the window that had it. A combination that another hot-key setting
// already uses is refused with the conflict message, and the old key stays.
//
// Ownership: the popup deletes itself when it closes; it holds a reference
// on the setting until then. UI thread only.

#include <functional>

#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "foundation/ui/popup_dialog.h"
#include "settings/editors/row_editor.h"
#include "settings/row_editors/hotkey_capture.h"

class wxButton;

// The field that captures the combination: every key goes to the capture
// except those it leaves to the dialog (Tab, Enter, F12, Escape when empty).
class CHotkeyEdit : public wxTextCtrl {
public:
    CHotkeyEdit(wxWindow* parent, wxWindowID id);

    const CHotKeyCapture& GetCapture() const { return m_capture; }
    // Empties the field and the capture.
    void ResetCapture();
    // Called with the new text after every change of the shown combination.
    void SetTextChanged(std::function<void(const wxString&)> changed) { m_changed = std::move(changed); }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    bool Feed(const wxKeyEvent& event, bool pressed);
    void ShowText();

    CHotKeyCapture m_capture;
    bool m_down[256] = {};
    std::function<void(const wxString&)> m_changed;
};

class CHotkeyDlg : public CPopupDlg {
public:
    static constexpr int kEditId = 1017;

    // `list` gets the focus back when the popup closes.
    CHotkeyDlg(CHotKeyProp* prop, wxWindow* list);
    ~CHotkeyDlg() override;

    // The window the setting was registered for when the popup opened.
    void SetEditorWindow(HWND window) { m_editorWindow = window; }
    CHotkeyEdit* GetEdit() const { return m_edit; }
    wxButton* GetAssignButton() const { return m_assign; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroyPopup() override;

private:
    // Whether another hot-key setting of the provider holds the key.
    bool IsUsedByAnotherSetting(const CAppHotKey& key) const;

    CHotKeyProp* m_prop;
    wxWeakRef<wxWindow> m_list;
    HWND m_editorWindow = nullptr;
    CHotkeyEdit* m_edit = nullptr;
    wxButton* m_assign = nullptr;
};

class CHotKeyRowEditor : public IRowEditor {
public:
    // Opens the popup and returns at once with FALSE: the popup announces
    // its result through the setting when it closes.
    BOOL Edit(wxWindow* list, const wxRect& valueRect, CAppProp& prop) override;
};

// The message for combinations that cannot be used; `lines` holds one line
// per setting (FormatHotKeyConflictLine).
void ShowHotKeyConflicts(const wxString& lines);
wxString FormatHotKeyConflictLine(const CHotKeyProp& prop, const CAppHotKey& key);
