/*
 * Keeps atoms in a mutex-guarded map from number to text and reference count; every public call
 * takes the lock, and lookups by text scan the whole map.
 */
#include "platform/core/atoms.h"

#include <map>
#include <mutex>

namespace {

struct AtomEntry {
    wxString text;
    int references = 0;
};

constexpr unsigned kFirstAtom = 0xC000;
constexpr unsigned kLastAtom = 0xFFFF;

std::mutex g_atomLock;
std::map<ATOM, AtomEntry> g_atoms;

// The caller must hold g_atomLock. Returning 0 means no match, because no stored atom is below
// 0xC000.
ATOM FindLocked(const wxString& text)
{
    for (auto& [atom, entry] : g_atoms)
        if (entry.text == text)
            return atom;
    return 0;
}

}  // namespace

ATOM GlobalAddAtom(const wxString& text)
{
    if (text.empty())
        return 0;
    std::lock_guard<std::mutex> lock(g_atomLock);
    if (ATOM existing = FindLocked(text)) {
        ++g_atoms[existing].references;
        return existing;
    }
    // Takes the lowest free number, so a deleted atom's number comes back: with 0xC000 deleted and
    // 0xC001 live, the next new text gets 0xC000.
    for (unsigned a = kFirstAtom; a <= kLastAtom; ++a) {
        if (!g_atoms.count(static_cast<ATOM>(a))) {
            g_atoms[static_cast<ATOM>(a)] = AtomEntry{text, 1};
            return static_cast<ATOM>(a);
        }
    }
    return 0;
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    std::lock_guard<std::mutex> lock(g_atomLock);
    auto it = g_atoms.find(atom);
    if (it == g_atoms.end())
        return atom;
    if (--it->second.references <= 0)
        g_atoms.erase(it);
    return 0;
}

wxString GlobalGetAtomName(ATOM atom)
{
    std::lock_guard<std::mutex> lock(g_atomLock);
    auto it = g_atoms.find(atom);
    return it == g_atoms.end() ? wxString() : it->second.text;
}

ATOM GlobalFindAtom(const wxString& text)
{
    std::lock_guard<std::mutex> lock(g_atomLock);
    return FindLocked(text);
}
