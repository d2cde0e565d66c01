#pragma once
// CPropsProvider: one tree of settings addressed by 16-bit ids, loaded from
// and saved to one XML file, asked before a setter changes a value, and the
// typed accessors every subsystem reads its settings through. Derived
// providers declare their tree in CreateProps.
//
// File form: a declaration, an optional comment, the root element (named by
// the root name, with a "version" attribute) and one element per property
// in declaration order, sub-items nested. Tags and "name" values are matched
// without regard to case on reading, attribute names exactly; unknown
// elements are dropped at the next save; missing ones keep their values.
//
// Ownership: the provider holds one reference on each top-level property and
// one (the id map's) on each mapped property; lookups hand out one more that
// the caller releases; the typed accessors release their own.
//
// Saving writes only while the provider is modified, atomically; a failed
// write keeps the modified mark so that the next save tries again, and the
// user is told once (save_failure_notice.h). Every change marks a save due,
// whoever made it, so the owner's idle save finds it without being told;
// a save attempt, written or not, settles it until the next change. A file that exists but cannot
// be used (not well-formed, nested too deeply, or without the program's
// root) is never written over: it is kept aside under a numbered ".bad"
// name first, and when that fails nothing is written to its path. That
// holds for a file found at a save as for one found at the start: each save
// first compares the file with the version last read or written
// (file_saver.h), and the user is told of each file kept aside.
//
// With SaveInBackground, saves are written on the saver's thread and the
// UI thread never waits for the disk; a final save waits for every earlier
// one and writes at once.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>
#include <wx/string.h>

#include "platform/core/types.h"
#include "settings/model/app_prop.h"
#include "settings/model/file_saver.h"
#include "settings/model/setting_ids.h"
#include "settings/model/xml_file.h"

// What FillList hands the properties to: the options list's adapter.
class IPropertyList {
public:
    virtual ~IPropertyList() = default;
    virtual void AddProperty(CAppProp* prop) = 0;
    virtual void RecalcLayout() = 0;
    virtual BOOL HasWindow() const = 0;
    virtual void RedrawNow() = 0;
};

class CPropsProvider {
public:
    using PropCallback = std::function<void(CAppProp* prop, void* user)>;

    CPropsProvider();
    virtual ~CPropsProvider();
    CPropsProvider(const CPropsProvider&) = delete;
    CPropsProvider& operator=(const CPropsProvider&) = delete;

    virtual void FillList(IPropertyList* list, BOOL redraw, BOOL relayout, SettingId groupId);
    // Asked before a setter's change (userChange TRUE) and told of every
    // property after a load (FALSE). The base marks the provider modified and consents.
    virtual BOOL OnPropChanged(CAppProp* prop, BOOL userChange);
    virtual BOOL ReadProps(pugi::xml_node root);
    virtual BOOL Load(const wxString& path);
    virtual BOOL WriteProps(pugi::xml_node root);
    virtual BOOL Save(const wxString& path, BOOL final);
    virtual BOOL CreateProps() { return TRUE; }
    virtual wxString GetComment() { return wxString(); }

    // Root name and version with blanks made '_'; declares the tree, loads the
    // file, and when that fails saves (which writes only when modified).
    BOOL Open(const wxString& path, const wxString& rootName, const wxString& version);
    BOOL AddProp(CAppProp* prop, CAppProp* parent = nullptr);
    void SaveFile(BOOL final);
    void SaveFinal() { SaveFile(TRUE); }
    // Writes the document while modified (see above).
    void WriteIfModified(const pugi::xml_document& document, const wxString& path, BOOL final);
    // Later saves are written on a thread of their own; their results come
    // back through a window of the message layer, which must be running.
    void SaveInBackground();
    // Waits for the saves under way and takes in their results.
    void FinishBackgroundSaves();
    // The identity of the file as the provider last read or wrote it.
    const settings_xml::CFileIdentity& GetFileIdentity() const { return m_fileIdentity; }
    void AfterLoad(BOOL relayout);

    CAppProp* FindProp(SettingId id);
    BOOL GetBool(SettingId id, BOOL defaultValue);
    BOOL SetBool(SettingId id, BOOL value);
    RECT GetRect(SettingId id, const RECT& defaultValue);
    BOOL SetRect(SettingId id, const RECT& value);
    int GetOptionIndex(SettingId id, int defaultIndex);
    wxString GetText(SettingId id);
    BOOL IsOption(SettingId id, const wxString& text);
    void CycleOption(SettingId id);
    void NotifyMainWnd(SettingId id);
    // Every property, top level first, each followed by its sub-items depth
    // first, except ids in the zero-terminated skip list (their sub-items are
    // still visited).
    void ForEachProp(const PropCallback& callback, void* user, const SettingId* skip);

    BOOL IsModified() const { return m_modified; }
    void SetModified(BOOL modified);
    // A change was made since the last save attempt.
    BOOL IsSaveDue() const { return m_saveDue; }
    const wxString& GetFilePath() const { return m_filePath; }
    const wxString& GetRootName() const { return m_rootName; }
    const wxString& GetVersionText() const { return m_version; }
    // The product name as given to Open (blanks kept): descriptions and comments use it.
    const wxString& GetDisplayName() const { return m_displayName; }
    const std::vector<CAppProp*>& GetTopLevel() const { return m_topLevel; }

    static wxString ReplaceBlanks(const wxString& text);

protected:
    // Builds the fresh document of a save: declaration, comment, root with version.
    pugi::xml_node BuildDocument(pugi::xml_document& document);
    // The first top-level element named exactly as the root; none when absent.
    pugi::xml_node FindRoot(const pugi::xml_document& document) const;
    // A file at the path that the provider could not use is kept aside
    // before anything is written there (see above).
    void SetAsideUnusableFile(const wxString& path);

    // Marks the provider modified and a save due.
    void MarkModified();
    // The program has just read the file at the path (null: there is none).
    void NoteFileRead(const std::string* bytes) { m_saver.NoteRead(bytes); }
    // A save found a usable file someone else wrote: the provider takes it
    // in, keeping its own unsaved changes, and is saved again. FALSE (the
    // base) when the provider writes over such files.
    virtual BOOL TakeInOutsideEdit() { return FALSE; }
    virtual bool TakesInOutsideEdits() const { return false; }
    // A save wrote everything changed up to its start.
    virtual void OnAllChangesWritten() {}
    // A save's result was taken in.
    virtual void OnSaveFinished() {}

    CFileSaver m_saver;

    settings_xml::CFileIdentity m_fileIdentity;
    wxString m_filePath;
    wxString m_rootName = wxS("app");
    wxString m_version = wxS("ver");
    wxString m_displayName;
    BOOL m_modified = FALSE;

private:
    class CSaveDoneWindow;
    void CollectSaveResults();
    void TakeSaveResult(const CSaveResult& result, BOOL final);

    BOOL m_saveDue = FALSE;
    std::uint64_t m_changeCount = 0;
    int m_outsideEditRounds = 0;
    std::unique_ptr<CSaveDoneWindow> m_saveDoneWindow;
    // The path holds a file that could not be used nor kept aside: saves to it are refused.
    wxString m_protectedPath;
    BOOL m_saveFailureTold = FALSE;
    std::vector<CAppProp*> m_topLevel;
    std::unordered_map<SettingId, CAppProp*> m_map;
};
