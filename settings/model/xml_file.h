#pragma once
// Reading and writing the settings files: pugixml documents parsed with the
// default options as UTF-8, written with one tab per level, UTF-8 without a
// byte-order mark.
//
// Writes are atomic: the bytes go to a new file (mode 0600) in the same
// folder, which is flushed to disk and then renamed over the target, so a
// crash or a full disk never leaves half a settings file. A missing folder is
// created with mode 0700. Any thread; one caller per file at a time.

#include <string>

#include <pugixml.hpp>
#include <wx/string.h>

#include "platform/core/types.h"

namespace settings_xml {

// Parses the file; FALSE when it cannot be opened or is not well-formed.
BOOL LoadDocument(pugi::xml_document& document, const wxString& path);
// The bytes the document is written as.
std::string SerializeDocument(const pugi::xml_document& document);
// Writes the bytes atomically (see above); FALSE when any step failed, the
// target then being as it was.
BOOL WriteFileAtomically(const wxString& path, const std::string& bytes);
// Creates the folder and any missing parent with mode 0700; TRUE when it exists afterwards.
BOOL CreatePrivateFolder(const wxString& path);
BOOL FileExists(const wxString& path);

}  // namespace settings_xml
