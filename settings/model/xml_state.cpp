/*
 * Keeps two in-memory trees of named nodes and lets a CXMLState read and write string values under
 * backslash-separated key paths in them. CreateKey or Open walks a path from the state's root and
 * makes the node it reaches the current key. Every value call then works on a child of that key,
 * so until one of them succeeds the value calls return FALSE. Numbers are stored as decimal text,
 * and byte blocks and rectangles as lowercase hex. Nodes own their children through unique_ptr, so
 * removing a node frees its whole subtree.
 */
#include "settings/model/xml_state.h"

#include <algorithm>

#include "settings/model/prop_value.h"

namespace {

wxString WithoutBlanks(const wxString& text)
{
    wxString copy = text;
    copy.Replace(wxS(" "), wxString());
    return copy;
}

// Both roots are function-local statics. Index 1 is named LOCAL_MACHINE and index 0 CURRENT_USER,
// and the name is set only while it is still empty.
CBCGPXMLNode& Root(int index)
{
    static CBCGPXMLNode roots[2];
    CBCGPXMLNode& root = roots[index];
    if (root.m_name.empty())
        root.m_name = index == 1 ? wxS("LOCAL_MACHINE") : wxS("CURRENT_USER");
    return root;
}

}  // namespace

CBCGPXMLNode* CBCGPXMLNode::FindChild(const wxString& name) const
{
    for (const auto& child : m_children)
        if (child->m_name == name)
            return child.get();
    return nullptr;
}

// The parent link set here is what DeleteKey uses to reach a node's parent.
CBCGPXMLNode* CBCGPXMLNode::AppendChild(std::unique_ptr<CBCGPXMLNode> child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

// Erasing the unique_ptr destroys the child and everything below it. Returns FALSE when the
// pointer is not a direct child.
BOOL CBCGPXMLNode::RemoveChild(CBCGPXMLNode* child)
{
    auto it = std::find_if(m_children.begin(), m_children.end(), [child](const auto& c) { return c.get() == child; });
    if (it == m_children.end())
        return FALSE;
    m_children.erase(it);
    return TRUE;
}

CBCGPXMLNode& GetXmlStateRoot(BOOL admin) { return Root(admin ? 1 : 0); }

// Clears both roots' children but keeps their names.
void ResetXmlStateRoots()
{
    Root(0).m_children.clear();
    Root(1).m_children.clear();
}

// A backslash is appended so the last component ends with one too; while rest is non-empty it
// therefore always holds a backslash, and Find never returns -1. Spaces are stripped from each
// component, and empty components from leading or doubled backslashes are skipped. For
// "Software\My App\\Pos" the nodes visited are Software, MyApp and Pos, and an empty path yields
// the root itself.
CBCGPXMLNode* CXMLState::Walk(CBCGPXMLNode& root, const wxString& path, bool create) const
{
    wxString rest = path;
    if (!rest.EndsWith(wxS("\\")))
        rest += wxS("\\");
    CBCGPXMLNode* node = &root;
    while (!rest.empty()) {
        const int cut = rest.Find('\\');
        const wxString component = WithoutBlanks(rest.Left(static_cast<size_t>(cut)));
        rest = rest.Mid(static_cast<size_t>(cut) + 1);
        if (component.empty())
            continue;
        CBCGPXMLNode* child = node->FindChild(component);
        if (!child) {
            // Without create, the first missing component ends the walk with nullptr.
            if (!create)
                return nullptr;
            child = node->AppendChild(std::make_unique<CBCGPXMLNode>(component));
        }
        node = child;
    }
    return node;
}

BOOL CXMLState::CreateKey(const wxString& path)
{
    if (m_readOnly)
        return FALSE;
    m_current = Walk(GetRoot(), path, true);
    return m_current ? TRUE : FALSE;
}

// A failed Open sets the current key to null, so value calls fail until another key is opened.
BOOL CXMLState::Open(const wxString& path)
{
    m_current = Walk(GetRoot(), path, false);
    return m_current ? TRUE : FALSE;
}

BOOL CXMLState::DeleteValue(const wxString& name)
{
    if (!m_current)
        return FALSE;
    CBCGPXMLNode* child = m_current->FindChild(name);
    return child ? m_current->RemoveChild(child) : FALSE;
}

// Works on the root that admin selects and refuses to remove the root itself.
BOOL CXMLState::DeleteKey(const wxString& path, BOOL admin)
{
    if (m_readOnly)
        return FALSE;
    CBCGPXMLNode& root = GetXmlStateRoot(admin);
    CBCGPXMLNode* node = Walk(root, path, false);
    if (!node || node == &root || !node->m_parent)
        return FALSE;
    // The removal below destroys the node, so the current key must not go on pointing at it.
    if (m_current == node)
        m_current = nullptr;
    return node->m_parent->RemoveChild(node);
}

CBCGPXMLNode* CXMLState::ValueNode(const wxString& name, bool create)
{
    if (!m_current)
        return nullptr;
    const wxString key = WithoutBlanks(name);
    CBCGPXMLNode* node = m_current->FindChild(key);
    if (!node && create)
        node = m_current->AppendChild(std::make_unique<CBCGPXMLNode>(key));
    return node;
}

BOOL CXMLState::Write(const wxString& name, const wxString& value)
{
    if (m_readOnly)
        return FALSE;
    CBCGPXMLNode* node = ValueNode(name, true);
    if (!node)
        return FALSE;
    node->m_value = value;
    return TRUE;
}

BOOL CXMLState::Write(const wxString& name, int value) { return Write(name, wxString::Format(wxS("%d"), value)); }

// Each byte becomes two lowercase hex digits: {0x0A, 0xFF} gives "0aff".
BOOL CXMLState::Write(const wxString& name, const BYTE* data, UINT length)
{
    wxString hex;
    for (UINT i = 0; i < length; ++i)
        hex += wxString::Format(wxS("%02x"), data[i]);
    return Write(name, hex);
}

// Left, top, right and bottom are each laid out as four little-endian bytes, which gives 32 hex
// digits. A left of -1 becomes "ffffffff".
BOOL CXMLState::Write(const wxString& name, const RECT& rect)
{
    BYTE bytes[16];
    const LONG values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 4; ++i)
            bytes[v * 4 + i] = static_cast<BYTE>(static_cast<DWORD>(values[v]) >> (8 * i));
    return Write(name, bytes, 16);
}

// A missing value clears the output string; the other Read overloads leave their output as it was
// when the value is missing.
BOOL CXMLState::Read(const wxString& name, wxString& value)
{
    CBCGPXMLNode* node = ValueNode(name, false);
    if (!node) {
        value.clear();
        return FALSE;
    }
    value = node->m_value;
    return TRUE;
}

BOOL CXMLState::Read(const wxString& name, int& value)
{
    CBCGPXMLNode* node = ValueNode(name, false);
    if (!node)
        return FALSE;
    value = ParseLeadingLong(node->m_value);
    return TRUE;
}

// The int's bit pattern is kept, so an int of -1 becomes 0xFFFFFFFF.
BOOL CXMLState::Read(const wxString& name, DWORD& value)
{
    int v = 0;
    if (!Read(name, v))
        return FALSE;
    value = static_cast<DWORD>(v);
    return TRUE;
}

// Odd-length text is refused before the output is touched. A pair that is not hex ends the read
// with FALSE, and data then holds the bytes decoded before it.
BOOL CXMLState::Read(const wxString& name, std::vector<BYTE>& data)
{
    CBCGPXMLNode* node = ValueNode(name, false);
    if (!node || node->m_value.length() % 2 != 0)
        return FALSE;
    data.clear();
    for (size_t i = 0; i < node->m_value.length(); i += 2) {
        unsigned long byte = 0;
        if (!node->m_value.Mid(i, 2).ToULong(&byte, 16))
            return FALSE;
        data.push_back(static_cast<BYTE>(byte));
    }
    return TRUE;
}

// Needs at least 16 bytes and ignores any beyond them.
BOOL CXMLState::Read(const wxString& name, RECT& rect)
{
    std::vector<BYTE> bytes;
    if (!Read(name, bytes) || bytes.size() < 16)
        return FALSE;
    LONG v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = static_cast<LONG>(bytes[k * 4] | (bytes[k * 4 + 1] << 8) | (bytes[k * 4 + 2] << 16) |
                                 (static_cast<DWORD>(bytes[k * 4 + 3]) << 24));
    rect = RECT{v[0], v[1], v[2], v[3]};
    return TRUE;
}
