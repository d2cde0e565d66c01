#pragma once
// Row editors: how an options list edits the settings whose value is not
// typed into the row (hot keys, the recording folder, the sound devices, the
// highlighters). The program registers one editor per kind of setting at
// start-up; when such a row's value button is clicked (or the row is
// activated) the list asks the registry for the row's editor, runs it and
// redraws the row.
//
// Ownership: the registry owns its editors; whoever creates an options list
// hands it the registry, which must outlive the list. UI thread only.

#include <functional>
#include <memory>
#include <vector>

#include <wx/gdicmn.h>

#include "platform/core/types.h"

class wxWindow;
class CAppProp;

class IRowEditor {
public:
    virtual ~IRowEditor() = default;
    // Edits `prop`, in a popup beside `valueRect` (the row's value cell in
    // screen coordinates) or in a modal dialog over the list's frame. A new
    // value is stored through the property's setters and announced with
    // CAppProp::NotifyChanged by the editor. TRUE when the value changed.
    virtual BOOL Edit(wxWindow* list, const wxRect& valueRect, CAppProp& prop) = 0;
};

class CRowEditorRegistry {
public:
    using Accepts = std::function<bool(const CAppProp&)>;

    // The editor for every property of class T or derived from it.
    template <class T>
    void RegisterFor(std::unique_ptr<IRowEditor> editor)
    {
        Register([](const CAppProp& prop) { return dynamic_cast<const T*>(&prop) != nullptr; }, std::move(editor));
    }
    // A later registration wins over an earlier one that accepts the same property.
    void Register(Accepts accepts, std::unique_ptr<IRowEditor> editor);
    // The editor for `prop`; null when none is registered.
    IRowEditor* Find(const CAppProp& prop) const;

private:
    struct Entry {
        Accepts accepts;
        std::unique_ptr<IRowEditor> editor;
    };
    std::vector<Entry> m_entries;
};
