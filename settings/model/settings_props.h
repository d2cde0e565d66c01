#pragma once
// CSettingsProps: the provider of the recording settings, Config.xml, with
// named profiles. The tree in memory holds the current profile's values; the
// other profiles wait in the parsed document, which the provider keeps for
// the whole run and writes back at each save: only the root's attributes and
// the current profile's element are rewritten, everything else goes back as
// it was read.
//
// Profile names compare without regard to case when the list is searched;
// an element is found by its exact stored name.
//
// A file that exists but cannot be parsed is kept aside as "<file>.bad"
// before anything is written over it; once a document is loaded, a load that
// cannot parse (an outside edit half written, a broken file named on the
// command line) changes nothing.
//
// Saving writes the file only when something changed since the last
// successful write.
//
// Reloading after an outside change (ReloadFile) takes the file as it is
// now, except for what the program changed and has not written yet: each
// setting changed in a profile, and the profiles cloned, renamed or
// deleted, are carried over onto what was read, so a reload never drops a
// change made in the program. Any number of outside changes that arrive
// before a reload runs ask for that one reload; a change that arrives while
// it runs asks for one more.
//
// Threads: UI thread, except PostReloadRequest, which the watcher's thread
// calls and which only posts.

#include <atomic>
#include <memory>
#include <vector>

#include "settings/model/profile_ui.h"
#include "settings/model/props_provider.h"

class CConfigFileWatcher;

class CSettingsProps : public CPropsProvider {
public:
    CSettingsProps();
    ~CSettingsProps() override;

    void FillList(IPropertyList* list, BOOL redraw, BOOL relayout, SettingId groupId) override;
    BOOL Load(const wxString& path) override;
    BOOL Save(const wxString& path, BOOL final) override;
    BOOL CreateProps() override;
    wxString GetComment() override;
    // Notes a change made in the program (userChange) for ReloadFile.
    BOOL OnPropChanged(CAppProp* prop, BOOL userChange) override;

    virtual BOOL LoadProfile(const wxString& name);
    virtual BOOL StoreProfile(const wxString& name);
    virtual void StartFileWatcher();
    virtual void StopFileWatcher(BOOL deleteWatcher);
    // Posts UWM_CONFIG_FILE_CHANGED to the main window unless a reload is
    // asked for already and has not begun (watcher thread).
    virtual BOOL PostReloadRequest();
    // What the main window does on UWM_CONFIG_FILE_CHANGED: reads the file
    // again, carries over the program's unwritten changes and selects the
    // profile that was current (see above). FALSE when the file cannot be
    // used now; nothing changes then.
    BOOL ReloadFile();

    BOOL SelectProfile(const wxString& name, BOOL storeOld, BOOL force);
    BOOL CloneProfile(const wxString& requested);
    BOOL RenameProfile(const wxString& requested);
    BOOL DeleteProfile();
    wxString MakeUniqueProfileName(const wxString& name) const;
    // FALSE without a menu. At most kMaxProfileMenuItems profiles get an item.
    BOOL AppendProfileMenu(IProfileMenu* menu, BOOL shortMenu);
    int OnProfileCommand(UINT id, HWND parent);

    const wxString& GetCurrentProfile() const { return m_currentName; }
    int GetCurrentIndex() const { return m_currentIndex; }
    const std::vector<wxString>& GetProfiles() const { return m_profiles; }
    CConfigFileWatcher* GetWatcher() const { return m_watcher.get(); }

protected:
    // Called after a successful parse, before the profiles are read: a
    // derived provider may clean the document (returns TRUE when it changed it).
    virtual BOOL CleanDocument(pugi::xml_node) { return FALSE; }

    // Someone else's edit found at a save is read in, the program's unsaved
    // changes on top (as ReloadFile does), before the file is written.
    BOOL TakeInOutsideEdit() override { return ReloadFile(); }
    bool TakesInOutsideEdits() const override { return true; }
    void OnAllChangesWritten() override { m_unsaved = CUnsavedChanges(); }
    void OnSaveFinished() override;

private:
    // What the program changed since the file last had its document: the
    // settings by profile, and the profiles made and removed (by their
    // stored names).
    struct CUnsavedChanges {
        std::vector<std::pair<wxString, SettingId>> settings;
        std::vector<wxString> madeProfiles;
        std::vector<wxString> removedProfiles;
        bool empty() const { return settings.empty() && madeProfiles.empty() && removedProfiles.empty(); }
    };

    int FindProfile(const wxString& name) const;  // case-insensitive, -1 when absent
    pugi::xml_node FindProfileElement(const wxString& exactName) const;
    void BuildFreshDocument();
    // The profile list from the document's Profile elements.
    void ReadProfileList();
    // The current name becomes the listed profile it names, else "Default
    // Profile", else the first.
    void SettleCurrentProfile();
    void UpdateCurrentIndex();
    void SendProfileMessages(BOOL settingsApply);
    void NoteMadeProfile(const wxString& name);
    void NoteRemovedProfile(const wxString& name);
    // Puts the changes noted in `unsaved`, as `ours` holds them, into the
    // document; TRUE when that changed it.
    BOOL CarryOver(const pugi::xml_node& ours, const CUnsavedChanges& unsaved);
    // A copy of a profile element of another document in this one, in place
    // of the one of that name or, when there is none, after the profile it
    // follows there.
    void PutProfile(const pugi::xml_node& profile);

    std::unique_ptr<CConfigFileWatcher> m_watcher;
    std::atomic<bool> m_reloadRequested{false};
    CUnsavedChanges m_unsaved;
    std::vector<wxString> m_profiles;
    int m_currentIndex = 0;
    wxString m_currentName;
    pugi::xml_document m_document;
    pugi::xml_node m_root;
};
