/*
 * Turns raw fuzz input into text fields, supplies a named in-memory file for readers that open
 * paths, and turns both broken properties and toolkit assertions into an abort that libFuzzer
 * records. ToText walks the bytes through DecodeLaxUtf8 and SplitFields feeds each cut through
 * ToText. A CMemoryInputFile keeps one descriptor and path; each Fill truncates and rewrites the
 * whole contents. LLVMFuzzerInitialize installs the assertion handler before a target's own
 * FuzzTargetInitialize runs, so assertions during that start-up also abort.
 */
#include "tests/fuzz/fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <wx/debug.h>

namespace fuzz {

namespace {

// Length of the UTF-8-shaped sequence at `at` with its value, whatever the
// value is; 0 when the bytes have no such shape.
size_t DecodeLaxUtf8(std::span<const BYTE> bytes, size_t at, wxUint32* character)
{
    // A byte starts a form when its bits under mask equal lead; the remaining low bits carry the
    // value's top bits.
    struct Form {
        BYTE mask, lead;  // the first byte's marker bits
        size_t length;
    };
    // Bytes 0x80 to 0xBF (lone continuations) and 0xF8 to 0xFF match no form, so the caller takes
    // them as single bytes.
    static constexpr Form kForms[] = {{0x80, 0x00, 1}, {0xE0, 0xC0, 2}, {0xF0, 0xE0, 3}, {0xF8, 0xF0, 4}};
    const BYTE first = bytes[at];
    for (const Form& form : kForms) {
        if ((first & form.mask) != form.lead)
            continue;
        // A sequence cut short by the end of the input is no shape at all, so its lead byte falls
        // back to Latin-1.
        if (bytes.size() - at < form.length)
            return 0;
        wxUint32 value = first & static_cast<BYTE>(~form.mask);
        for (size_t i = 1; i < form.length; ++i) {
            if ((bytes[at + i] & 0xC0) != 0x80)
                return 0;
            // Each continuation adds six bits: C3 A4 gives (0x03 << 6) | 0x24 = 0xE4. With four
            // bytes the value reaches at most 0x1FFFFF.
            value = (value << 6) | (bytes[at + i] & 0x3F);
        }
        *character = value;
        return form.length;
    }
    return 0;
}

void FailOnToolkitAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                            const wxString& message)
{
    // Printed byte by byte: the texts may hold what the assertion is about.
    std::fprintf(stderr, "fuzz target: toolkit assertion \"%s\" in %s at %s:%d: %s\n",
                 condition.ToAscii().data(), function.ToAscii().data(), file.ToAscii().data(), line,
                 message.ToAscii().data());
    std::abort();
}

}  // namespace

wxString ToText(std::span<const BYTE> bytes)
{
    wxString text;
    for (size_t at = 0; at < bytes.size();) {
        wxUint32 character = 0;
        size_t length = DecodeLaxUtf8(bytes, at, &character);
        // Any byte that starts no whole sequence becomes the character of its own value, so no
        // input is ever refused.
        if (length == 0) {
            character = bytes[at];
            length = 1;
        }
        text += wxUniChar(character);
        at += length;
    }
    return text;
}

std::vector<wxString> SplitFields(std::span<const BYTE> bytes, size_t count)
{
    std::vector<wxString> fields;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t end = bytes.size();
        // Only fields before the last stop at a newline; the last keeps every remaining byte,
        // newlines included.
        if (i + 1 < count) {
            for (size_t k = at; k < bytes.size(); ++k)
                if (bytes[k] == '\n') {
                    end = k;
                    break;
                }
        }
        fields.push_back(ToText(bytes.subspan(at, end - at)));
        // Steps past the newline; at the end `at` stays at the size, so later fields are empty
        // subspans. "a\nb" cut into three gives "a", "b" and "".
        at = end < bytes.size() ? end + 1 : end;
    }
    return fields;
}

CMemoryInputFile::CMemoryInputFile()
{
    m_fd = ::memfd_create("vantyra-fuzz-input", MFD_CLOEXEC);
    if (m_fd < 0)
        Fail("no memory file for the input");
    // This path opens the same memory file for any reader that takes a file name, for as long as
    // the descriptor stays open.
    m_path = wxString::Format("/proc/self/fd/%d", m_fd);
}

CMemoryInputFile::~CMemoryInputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CMemoryInputFile::Fill(std::span<const BYTE> bytes)
{
    // Emptying first drops the tail of a longer earlier input.
    if (::ftruncate(m_fd, 0) != 0)
        Fail("the memory file cannot be emptied");
    size_t done = 0;
    while (done < bytes.size()) {
        // pwrite at explicit offsets leaves the descriptor's position untouched; the loop goes on
        // after a short write, and zero or an error stops the target.
        ssize_t n = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0)
            Fail("the input cannot be written to the memory file");
        done += static_cast<size_t>(n);
    }
}

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxSetAssertHandler(&fuzz::FailOnToolkitAssertion);
    // The weak declaration leaves this null in a target that defines no start-up of its own.
    if (FuzzTargetInitialize)
        FuzzTargetInitialize();
    return 0;
}
