#pragma once
// Path values: CDirSpec (a drive and a directory), CFileSpec (a file name with
// the file's times, size and attributes) and CPathSpec (both: a full path).
// Every setter checks its text against a set of refused characters and the
// length limits and answers TRUE or FALSE; nothing is ever shown to the user.
// Values are plain objects: one thread uses a value at a time.
//
// '/' separates folders. The drive exists so that archived values keep their
// form; paths on this system never produce one.
//
// Loading from an archive checks every text as the setters do: a stored
// value they would refuse (damaged, or holding a NUL that would cut the path
// short) raises CArchiveException and leaves the value as it was.

#include <wx/string.h>

#include "platform/core/types.h"
#include "platform/object/archive.h"
#include "platform/object/object.h"
#include "platform/object/time_value.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// A file size as "%.02f" and a unit from " B" to " EB", stepping by 1024.
wxString FormatByteSizeText(ULONGLONG size);

class CDirSpec : public CObject {
    DECLARE_SERIAL(CDirSpec)
public:
    CDirSpec() = default;
    CDirSpec(const CDirSpec& other) = default;
    // Both parts empty when SetPath refuses the text.
    explicit CDirSpec(const wxString& path);
    CDirSpec& operator=(const CDirSpec& other);

    // Empty, or the first character's letter in upper case followed by ':'.
    BOOL SetDrive(const wxString& drive);
    // Refuses a refused character, a trailing '/' (except "/" alone) and texts
    // beyond the system's limits (a name of more than 255 bytes, PATH_MAX).
    BOOL SetDirectory(const wxString& directory);
    // The whole text is the directory: no drive is ever split off.
    BOOL SetPath(const wxString& path);

    wxString GetDrive() const { return m_drive; }
    wxString GetDirectory() const { return m_directory; }
    wxString GetPath() const { return m_drive + m_directory; }

    BOOL IsValid();
    // TRUE for an empty directory or "/", else when the path is a directory.
    BOOL Exists() const;
    // Creates every folder of the chain; TRUE only when the last one was
    // created by this call (an existing directory gives FALSE). On FALSE,
    // errno tells why: the first folder of the chain that could not be made.
    BOOL CreateDirectoryTree() const;
    // The part after the last '/', same drive.
    CDirSpec GetLeafFolder() const;

    void Serialize(CArchive& ar) override;

private:
    wxString m_drive;
    wxString m_directory;
};

class CFileSpec : public CObject {
    DECLARE_SERIAL(CFileSpec)
public:
    CFileSpec() = default;
    CFileSpec(const CFileSpec& other) = default;
    CFileSpec& operator=(const CFileSpec& other) = default;

    wxString GetFileName() const { return m_name; }
    wxString GetFileTitle() const;
    wxString GetExtension() const;
    CTime GetModifiedTime() const { return m_modified; }
    CTime GetCreatedTime() const { return m_created; }
    // The low 32 bits of the file's size.
    LONG GetSize() const { return m_size; }
    DWORD GetAttributes() const { return m_attributes; }

    // Refuses a refused character, 256 UTF-16 units or more, more than 255 bytes.
    BOOL SetFileName(const wxString& name);
    // Keeps the extension; the UTF-16 length is not limited here.
    BOOL SetFileTitle(const wxString& title);
    // Keeps the title; an empty extension leaves the title alone.
    BOOL SetExtension(const wxString& extension);
    // Drops refused characters and cuts to the limits; cannot fail.
    void SetFileNameStripped(const wxString& name);
    void ReplaceFileTitle(const wxString& title);
    void ReplaceExtension(const wxString& extension);

    // "%.02f" of the size and a unit from " B" to " EB", stepping by 1024.
    void FormatByteSize(wxString& out) const;

    void Serialize(CArchive& ar) override;

protected:
    // Takes a name that another value already holds, without checking it again.
    void AssignFileName(const wxString& name);
    void SetStatus(CTime modified, CTime created, ULONGLONG size, DWORD attributes);

private:
    wxString m_name;
    CTime m_modified;
    CTime m_created;
    LONG m_size = 0;
    DWORD m_attributes = 0;
    // The whole size when it was read from the file system (not archived): the
    // 32-bit field cannot show files of 2 GiB and more.
    ULONGLONG m_fullSize = 0;
};

class CPathSpec : public CDirSpec, public CFileSpec {
    DECLARE_DYNAMIC(CPathSpec)
public:
    CPathSpec() = default;
    CPathSpec(const CPathSpec& other) = default;
    // All parts empty when SetFullPath refuses the text.
    explicit CPathSpec(const wxString& fullPath);
    CPathSpec& operator=(const CPathSpec& other) = default;

    // The object base is reached through the directory part.
    BOOL IsKindOf(const CRuntimeClass* cls) const { return static_cast<const CDirSpec*>(this)->IsKindOf(cls); }
    BOOL IsSerializable() const { return FALSE; }

    BOOL Set(const CDirSpec& directory, const CFileSpec& file);
    // Splits at the last '/' into directory and name. Parts set before a
    // refusal stay set.
    BOOL SetFullPath(const wxString& fullPath);
    wxString GetFullPath() const;

    // Status of the file (following links); FALSE when it cannot be read.
    BOOL ReadStatus();
    BOOL Exists() const;
    // Deletes the file; with clearAttributes it is first made writable.
    BOOL Remove(BOOL clearAttributes);
    // The running program's own path.
    BOOL SetToModuleFile();
    // Creates a new file "<prefix><random>.tmp" in folder (the private
    // temporary folder when empty) and takes its path; the file is deleted
    // again unless keep.
    BOOL MakeTempFile(BOOL keep, const wxString& prefix, const wxString& folder = wxString());

    void Serialize(CArchive& ar) override;
};
