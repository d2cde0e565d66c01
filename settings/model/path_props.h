#pragma once
// Path settings: CAppFileProp (a file chosen with a browse button; base of
// the cursor file), CAppFolderProp (a folder; base of the recording folder),
// CRecFolderProp (the recording folder with its built-in entries and the 20
// most recently used folders, newest first) and CAccentColorProp.
//
// Choosing a file or folder is the desktop's: the Options window calls
// OnFileChosen / OnFolderChosen with the result (empty when cancelled).
// Paths compare exactly: the file system tells case apart.
//
// Threads: UI thread only.

#include <vector>

#include "settings/model/app_prop.h"

class CAccentColorProp : public CAppProp {
public:
    CAccentColorProp(CPropsProvider* provider, const wxString& name, const wxString& description);
    // 1..9 for "Brown" to "Teal", 0 for "Blue" and for any other text.
    int GetColorIndex() const;
};

class CAppFileProp : public CAppProp {
public:
    CAppFileProp(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& description);
    wxString GetXmlTag() const override { return wxS("File"); }
    virtual BOOL Exists() const;
    virtual wxString GetPath() const;
    virtual BOOL SetPath(const wxString& path) { return SetString(path); }
    virtual void OnFileChosen() {}
    // The browse dialog ended: a chosen path is stored directly, then the
    // change is announced (also when nothing was chosen).
    void OnBrowseResult(const wxString& chosenPath);

protected:
    wxString m_defaultText;
};

class CAppFolderProp : public CAppProp {
public:
    CAppFolderProp(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& description);
    wxString GetXmlTag() const override { return wxS("Folder"); }
    virtual wxString GetPath() const;
    virtual BOOL SetPath(const wxString& path) { return SetString(path); }
    void OnBrowseResult(const wxString& chosenPath);

protected:
    wxString m_defaultText;
};

class CRecFolderHistoryItem {
public:
    CRecFolderHistoryItem() = default;
    CRecFolderHistoryItem(const wxString& path, BOOL pinned, const wxString& displayName);
    const wxString& GetPath() const { return m_path; }
    // The display name, else the folder's last component, else the whole path.
    wxString GetDisplayText() const;
    BOOL IsPinned() const { return m_pinned; }
    BOOL IsBuiltIn() const { return !m_displayName.empty(); }
    const wxString& GetDisplayName() const { return m_displayName; }

private:
    wxString m_path;
    BOOL m_pinned = FALSE;
    wxString m_displayName;
};

class CRecFolderProp : public CAppFolderProp {
public:
    static constexpr int kMaxUserItems = 20;

    // The built-in entries: the program's recordings folder and the desktop
    // (left out when empty).
    CRecFolderProp(CPropsProvider* provider, const wxString& name, const wxString& description,
                   const wxString& recordingsFolder, const wxString& desktopFolder);

    BOOL AddToHistory(const wxString& path, BOOL pinned);
    int IndexOf(const wxString& path) const;
    BOOL IsPinned(const wxString& path) const;
    virtual BOOL SetFolder(const wxString& path, BOOL pinned);
    const std::vector<CRecFolderHistoryItem>& GetHistory() const { return m_history; }

    void WriteValueAttrs(pugi::xml_node element) override;
    BOOL ReadValueAttrs(pugi::xml_node element) override;

private:
    void Sort();
    void KeepBuiltIns();

    std::vector<CRecFolderHistoryItem> m_history;
};

BOOL DirectoryExists(const wxString& path);
BOOL RegularFileExists(const wxString& path);
