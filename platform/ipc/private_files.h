#pragma once
// Files and folders that only this user can reach, for the data that one
// process of the program hands to another: folders created owner-only, files
// written whole under a temporary name and then published in one step, and
// reads that refuse links, other users' files and oversized files. Also the
// whole-file read of any file from outside (settings, cursor files), which
// takes only a regular file of a bounded size and never waits on a FIFO or
// a device planted under its name.
//
// Thread-safe: plain system calls, no shared state.

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include <wx/string.h>

// TRUE when path is a directory itself (not a link to one), owned by this
// process's user and closed to group and others.
bool IsOwnPrivateFolder(const wxString& path);

// Why a path is not such a folder (kNone when it is one). With `status`,
// what stands there (when something does).
enum class FolderFault { kNone, kMissing, kUnreachable, kSymbolicLink, kNotAFolder, kOtherOwner, kOpenToOthers };
FolderFault CheckOwnPrivateFolder(const wxString& path, struct stat* status = nullptr);

// Removes what stands at `path` where a file of the caller's should be: a
// symbolic link, an empty folder, a socket or FIFO. Only for paths in a folder
// of the caller's own. TRUE when nothing but a regular file (or nothing) is
// there afterwards.
bool ClearWayForOwnFile(const wxString& path);

// Creates every missing folder of the absolute path, each owner-only (0700);
// folders that exist keep their mode. 0 when the whole path is a folder
// afterwards, else the errno value of the first failure.
int CreatePrivateFolderChain(const wxString& path);

enum class ExistingFile { kKeep, kReplace };

// Writes the bytes to a new owner-only temporary file beside `path`, flushes
// it to the disk and then gives it the name `path` in one step, so the name
// never shows a partial file. With kKeep an existing file at `path` stays and
// the result is EEXIST. 0 on success, else an errno value; nothing is left
// behind on failure.
int WriteFileAtomically(const wxString& path, const std::string& bytes, ExistingFile existing);

enum class ReadResult { kRead, kMissing, kRefused, kFailed };

// Reads the whole file when it is a regular file (the last path component is
// not followed if it is a link) owned by this user and at most maxBytes long.
// kRefused for anything else that exists there.
ReadResult ReadOwnRegularFile(const wxString& path, size_t maxBytes, std::string* bytes);

// Reads the whole file when it is a regular file (following links, of any
// owner) of at most maxBytes. kRefused for anything else that exists there.
// With `status`, the file's status when it was read.
ReadResult ReadRegularFile(const wxString& path, size_t maxBytes, std::string* bytes, struct stat* status = nullptr);
