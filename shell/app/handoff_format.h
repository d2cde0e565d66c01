#pragma once
// The two forms in which a second start hands its command line to the
// running instance.
//
// On the local socket, one frame: the tag (the command-line message's GUID
// text, 36 ASCII characters), the length of the text in bytes (4 bytes,
// little-endian), then the text in UTF-8. The receiver answers one byte: 1
// when it took the line, 0 when it did not, 2 when it did not because it is
// about to end.
//
// In the parameters file: the text as UTF-16 little-endian units, without a
// byte-order mark or a terminating NUL.
//
// Both carry any command line up to kMaxHandOverBytes of UTF-8 whole; a
// longer one is not handed over at all. Plain functions; thread-safe.

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

constexpr size_t kHandOverTagSize = 36;
constexpr size_t kHandOverHeaderSize = kHandOverTagSize + 4;
// A command line needs a few kilobytes; the limit keeps what one sender
// can make the running instance read and parse small.
constexpr size_t kMaxHandOverBytes = 64u << 10;
// The same line in the parameters file: at most two bytes per UTF-8 byte.
constexpr size_t kMaxHandOverFileBytes = 2 * kMaxHandOverBytes;

constexpr char kHandOverAccepted = 1;
constexpr char kHandOverNotTaken = 0;
constexpr char kHandOverEnding = 2;

// The frame for the line; empty when its text is longer than the limit.
std::string EncodeHandOverFrame(const wxString& line);
// The payload length of a frame header; false when the tag is not the
// program's or the length is beyond the limit.
bool DecodeHandOverHeader(const char (&header)[kHandOverHeaderSize], uint32_t* length);
// The line of a frame's payload, up to its first NUL, decoded as all
// outside text is (ill-formed bytes become U+FFFD); false when it holds no text.
bool DecodeHandOverPayload(const std::string& payload, wxString* line);

// The parameters file's bytes for the line.
std::string EncodeHandOverFile(const wxString& line);
// The line of a parameters file's bytes, up to its first NUL; false for an
// odd number of bytes (a file cut short in the middle of a character).
bool DecodeHandOverFile(const std::string& bytes, wxString* line);
