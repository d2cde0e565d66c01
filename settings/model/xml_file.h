#pragma once
// Reading and writing the settings files: pugixml documents parsed with the
// default options as UTF-8, written with one tab per level, UTF-8 without a
// byte-order mark.
//
// Reading takes only a regular file (a FIFO or a device planted under the
// name never stalls the reader) of at most kMaxSettingsFileBytes, and
// refuses a document nested deeper than kMaxSettingsDepth: the program's
// own files are a few levels deep, and a deeper one would make every later
// save grow with the square of its depth.
//
// Writes are atomic: the bytes go to a new file (mode 0600) in the same
// folder, which is flushed to disk and then renamed over the target, so a
// crash or a full disk never leaves half a settings file. A missing folder is
// created with mode 0700. A settings file that is a symbolic link (kept in a
// repository of the user's, say) is written through it: the file it names
// is replaced in its own folder and the link stays.
//
// The temporary file is named ".<name>.vantyra-save-XXXXXX", a form no
// other file takes, and holds a lock for as long as its writer lives, so
// the copy left by a program killed during a save is known for one and is
// removed by RemoveStaleSaveFiles at the next start.
//
// Any thread; one caller per file at a time.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <pugixml.hpp>
#include <wx/string.h>

#include "platform/core/types.h"

namespace settings_xml {

constexpr size_t kMaxSettingsFileBytes = 16u << 20;
// Elements within elements, the root being level 1.
constexpr int kMaxSettingsDepth = 64;

// Which version of a file this is: the file itself (device and inode) and
// its size and modification time when it was read or written. A program's
// own atomic write is recognised by it, whenever the change is noticed.
struct CFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    bool IsKnown() const { return inode != 0; }
    friend bool operator==(const CFileIdentity&, const CFileIdentity&) = default;
};

// The identity of the file at the path now (following a link, as opening it
// does); an unknown identity when there is no such file.
CFileIdentity IdentifyFile(const wxString& path);

// Parses the file; FALSE when it cannot be opened, is no regular file, is
// larger than the limit, is not well-formed or is nested too deeply. With
// `identity`, the identity of the version that was read; with `bytes`, its bytes.
BOOL LoadDocument(pugi::xml_document& document, const wxString& path, CFileIdentity* identity = nullptr,
                  std::string* bytes = nullptr);
// Parses bytes as LoadDocument parses a file's (without the size limit).
BOOL ParseDocument(pugi::xml_document& document, const std::string& bytes);
// The bytes the document is written as.
std::string SerializeDocument(const pugi::xml_document& document);
// The file a write to `path` replaces: the path itself, or, when it is a
// symbolic link, the file the link names (after every further link; a link
// to a missing file gives that file's path). The path itself when the links
// go round in a loop.
wxString ResolveLinks(const wxString& path);
// Writes the bytes atomically (see above); FALSE when any step failed, the
// target then being as it was and *error the errno value of the step. With
// `written`, the identity of the file now at the path.
BOOL WriteFileAtomically(const wxString& path, const std::string& bytes, CFileIdentity* written = nullptr,
                         int* error = nullptr);
// Creates the folder and any missing parent with mode 0700; TRUE when it exists afterwards.
BOOL CreatePrivateFolder(const wxString& path);
BOOL FileExists(const wxString& path);

// Removes the temporary files that writes to `path` left behind when their
// program was killed (see above): in the folder of the file the path names
// and, for a link, in the link's own folder too. A temporary file whose
// writer still runs is left alone. The number removed.
int RemoveStaleSaveFiles(const wxString& path);

constexpr int kMaxKeptAsideCopies = 1000;

// Moves a file the program could not use out of its way, keeping it beside
// the original (for a link: the file it names, beside that file) under the
// first free name of "<name>.bad", "<name>.bad.1" ... "<name>.bad.999". When
// every one of those is taken, the oldest copy is replaced: the newest
// unusable file matters more than the thousandth old one, and a save must
// never be blocked for good. The new path; empty when the file could not be
// moved.
wxString KeepFileAside(const wxString& path);

}  // namespace settings_xml
