#pragma once
// The UI kit's state store, kept in memory for one run: a tree of keys and
// values under two roots ("LOCAL_MACHINE", "CURRENT_USER"). The kit writes
// window and control state into it and reads it back within the run;
// nothing is written to a file, so the next start finds nothing and uses
// the defaults. Names have their blanks removed and compare exactly.
//
// Threads: UI thread only.

#include <memory>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

class CBCGPXMLNode {
public:
    explicit CBCGPXMLNode(const wxString& name = wxString()) : m_name(name) {}
    CBCGPXMLNode(const CBCGPXMLNode&) = delete;
    CBCGPXMLNode& operator=(const CBCGPXMLNode&) = delete;

    CBCGPXMLNode* FindChild(const wxString& name) const;
    CBCGPXMLNode* AppendChild(std::unique_ptr<CBCGPXMLNode> child);
    BOOL RemoveChild(CBCGPXMLNode* child);

    wxString m_name;
    wxString m_value;
    CBCGPXMLNode* m_parent = nullptr;
    std::vector<std::unique_ptr<CBCGPXMLNode>> m_children;
};

// The two roots for the whole run (created on first use, emptied by ResetXmlStateRoots).
CBCGPXMLNode& GetXmlStateRoot(BOOL admin);
void ResetXmlStateRoots();

class CXMLState {
public:
    CXMLState(BOOL admin, BOOL readOnly) : m_admin(admin), m_readOnly(readOnly) {}

    BOOL CreateKey(const wxString& path);
    BOOL Open(const wxString& path);
    void Close() {}
    BOOL DeleteValue(const wxString& name);
    BOOL DeleteKey(const wxString& path, BOOL admin);

    BOOL Write(const wxString& name, const wxString& value);
    BOOL Write(const wxString& name, int value);
    BOOL Write(const wxString& name, DWORD value) { return Write(name, static_cast<int>(value)); }
    BOOL Write(const wxString& name, const BYTE* data, UINT length);
    BOOL Write(const wxString& name, const RECT& rect);

    BOOL Read(const wxString& name, wxString& value);
    BOOL Read(const wxString& name, int& value);
    BOOL Read(const wxString& name, DWORD& value);
    BOOL Read(const wxString& name, std::vector<BYTE>& data);
    BOOL Read(const wxString& name, RECT& rect);

    CBCGPXMLNode& GetRoot() const { return GetXmlStateRoot(m_admin); }

private:
    // Walks the path from the root; with create, missing keys are made.
    CBCGPXMLNode* Walk(CBCGPXMLNode& root, const wxString& path, bool create) const;
    CBCGPXMLNode* ValueNode(const wxString& name, bool create);

    BOOL m_admin;
    BOOL m_readOnly;
    CBCGPXMLNode* m_current = nullptr;
};
