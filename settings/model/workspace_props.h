#pragma once
// CWorkspaceProps: the workspace provider, Workspace.xml. It remembers the
// program's windows (rectangles, the history list's layout, the Options
// window's view choices), the first-run flag of each program version, and
// the two lists of messages the user asked not to see again, kept as 32-bit
// hashes of their format strings (archived in DoNotAskAgain and
// DoNotShowNotifyAgain).
// The whole file is written anew from the tree at each save.
//
// It is the program's IDoNotShowLists; the application installs it.
//
// Threads: UI thread only.

#include <vector>

#include "foundation/common/do_not_show.h"
#include "platform/object/object.h"
#include "settings/model/props_provider.h"

// The 32-bit hash of a message text over its UTF-16 code units, little-endian.
DWORD HashMessageText(const wxString& text);

class CWorkspaceProps : public CPropsProvider, public IDoNotShowLists {
public:
    CWorkspaceProps();
    ~CWorkspaceProps() override;

    BOOL OnPropChanged(CAppProp* prop, BOOL userChange) override { return CPropsProvider::OnPropChanged(prop, userChange); }
    BOOL Load(const wxString& path) override;
    BOOL Save(const wxString& path, BOOL final) override;
    BOOL CreateProps() override;
    wxString GetComment() override;

    BOOL IsAskEnabled(const wxString& format) override;
    void DisableAsk(const wxString& format) override;
    BOOL IsNotifyEnabled(const wxString& format) override;
    void DisableNotify(const wxString& format) override;

    const std::vector<DWORD>& GetDoNotAskList() const { return m_doNotAsk; }
    const std::vector<DWORD>& GetDoNotShowList() const { return m_doNotShow; }

private:
    void Disable(std::vector<DWORD>& list, const wxString& text, SettingId id);

    std::vector<DWORD> m_doNotAsk;
    std::vector<DWORD> m_doNotShow;
};

// Archived forms used by the workspace's byte blocks.
class CArchive;

class CDWordArrayObject : public CObject {
public:
    std::vector<DWORD> values;
    void Serialize(CArchive& ar) override;
};

class CIntMapObject : public CObject {
public:
    std::vector<std::pair<int, int>> pairs;  // in archive order
    void Serialize(CArchive& ar) override;
};
