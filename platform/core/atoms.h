#pragma once
// The global atom table: texts handed between windows as 16-bit numbers.
// In-process and without the 255-character limit, so whole paths travel.
// Thread-safe.

#include <wx/string.h>

#include "platform/core/types.h"

// Adds the text (or a reference to an equal text) and returns its atom from
// 0xC000 on; 0 when the text is empty or the table is full. Texts compare
// exactly: they carry paths, and two paths that differ only in case name two
// files.
ATOM GlobalAddAtom(const wxString& text);
// Drops one reference; the atom goes with its last reference. Returns 0 on
// success, the atom itself when it was unknown.
ATOM GlobalDeleteAtom(ATOM atom);
// The atom's text; empty when the atom is unknown.
wxString GlobalGetAtomName(ATOM atom);
// The atom of an equal text, 0 when there is none.
ATOM GlobalFindAtom(const wxString& text);
