#pragma once
// Helpers of the fuzz targets: the input read as texts, the input handed to
// readers that open a path, and the stop that libFuzzer records as a crash.
// A fuzz target runs its inputs one after another on one thread.
//
// Every target gets the same start (LLVMFuzzerInitialize lives here): a
// toolkit assertion stops the target like any crash, so that libFuzzer keeps
// the input that caused it (in the program an assertion would open a modal
// dialog). A target with start-up of its own defines FuzzTargetInitialize.

#include <cstddef>
#include <span>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

namespace fuzz {

// The bytes as text, as a lax decoder (the toolkit's own) would make it:
// each UTF-8-shaped sequence becomes its value, even an overlong form, an
// encoded surrogate or a value above U+10FFFF (up to U+1FFFFF), and every
// other byte the Latin-1 character of its value. So any input is some text,
// NULs, lone surrogates and characters that are no Unicode scalar value
// included: what a text routine may be handed from outside.
wxString ToText(std::span<const BYTE> bytes);

// The input cut at '\n' into `count` texts; the last one takes the rest,
// newlines included. Missing fields are empty.
std::vector<wxString> SplitFields(std::span<const BYTE> bytes, size_t count);

// A file in memory that readers open by name. Each Fill replaces the whole
// contents; the path stays the same for the life of the object.
class CMemoryInputFile {
public:
    CMemoryInputFile();
    ~CMemoryInputFile();
    CMemoryInputFile(const CMemoryInputFile&) = delete;
    CMemoryInputFile& operator=(const CMemoryInputFile&) = delete;

    void Fill(std::span<const BYTE> bytes);
    // The descriptor (open for reading and writing) and a path that opens the same file.
    int GetDescriptor() const { return m_fd; }
    const wxString& GetPath() const { return m_path; }

private:
    int m_fd = -1;
    wxString m_path;
};

// Reports a broken promise of the code under test and aborts: libFuzzer keeps
// the input that led here like that of any other crash.
[[noreturn]] void Fail(const char* what);

}  // namespace fuzz

// A target's own start-up, run once after the common one (optional).
extern "C" __attribute__((weak)) void FuzzTargetInitialize();
