/*
 * Keeps editors in registration order, and Find searches from the newest, so the latest
 * registration that accepts a property wins.
 */
#include "settings/editors/row_editor.h"

void CRowEditorRegistry::Register(Accepts accepts, std::unique_ptr<IRowEditor> editor)
{
    m_entries.push_back(Entry{std::move(accepts), std::move(editor)});
}

IRowEditor* CRowEditorRegistry::Find(const CAppProp& prop) const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->accepts(prop))
            return it->editor.get();
    }
    return nullptr;
}
