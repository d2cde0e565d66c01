/*
 * Writes and reads the nested node layout of a version resource. A node is three little-endian
 * 16-bit words (total length, value length, value type), then a zero-terminated UTF-16 key, a
 * value aligned to 4 bytes, and child nodes that are each aligned to 4 bytes. BuildVersionBlock
 * nests AppendNode calls through lambdas and writes each node's length after its children.
 * VerQueryValue walks a path through ParseNode, which checks every length against the enclosing
 * node. Alignment counts from the block's first byte.
 */
#include "platform/resources/version_block.h"

#include <cstring>

namespace {

constexpr WORD kBinary = 0;
constexpr WORD kText = 1;

size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

void PutWord(std::vector<BYTE>& out, size_t at, WORD v)
{
    out[at] = static_cast<BYTE>(v & 0xFF);
    out[at + 1] = static_cast<BYTE>(v >> 8);
}

void AppendWord(std::vector<BYTE>& out, WORD v)
{
    out.push_back(static_cast<BYTE>(v & 0xFF));
    out.push_back(static_cast<BYTE>(v >> 8));
}


void PadTo4(std::vector<BYTE>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// Writes one node: header, key, value; `children` appends the child nodes.
// The node's length covers everything up to its last child (no trailing pad).
template <typename Children>
void AppendNode(std::vector<BYTE>& out, std::u16string_view key, WORD type, std::span<const BYTE> value,
                WORD valueLength, Children children)
{
    PadTo4(out);
    const size_t start = out.size();
    // This zero is a placeholder for the length, which PutWord overwrites once the children are
    // in.
    AppendWord(out, 0);
    AppendWord(out, valueLength);
    AppendWord(out, type);
    for (char16_t c : key)
        AppendWord(out, c);
    AppendWord(out, 0);
    // An empty value gets no pad here, because the first child's own PadTo4 aligns it; this
    // matches ParseNode's Align4 before childrenBegin.
    if (!value.empty()) {
        PadTo4(out);
        out.insert(out.end(), value.begin(), value.end());
    }
    children(out);
    // For example, a leaf at an aligned start with key u"Name" and a 4-byte value: 6 header + 8
    // key + 2 terminator = 16, which is already aligned, + 4 value = 20.
    PutWord(out, start, static_cast<WORD>(out.size() - start));
}

void NoChildren(std::vector<BYTE>&) {}

std::vector<BYTE> TextValue(std::u16string_view text)
{
    std::vector<BYTE> bytes;
    for (char16_t c : text)
        AppendWord(bytes, c);
    // The terminator is part of the value, so u"1.0" becomes 8 bytes with a valueLength of 4
    // units.
    AppendWord(bytes, 0);
    return bytes;
}

WORD ReadWord(std::span<const BYTE> b, size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); }

bool KeyEquals(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        // Only ASCII letters are folded, so u"stringfileinfo" matches StringFileInfo.
        if (x >= 'a' && x <= 'z')
            x = static_cast<char16_t>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char16_t>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// One node of the block, all of it checked to lie inside its parent.
struct Node {
    std::u16string key;
    std::span<const BYTE> value;
    size_t childrenBegin = 0;  // offsets into the whole block
    size_t end = 0;
};

// Parses the node at `at`, which must end before `limit`. FALSE for any length
// that does not fit.
bool ParseNode(std::span<const BYTE> block, size_t at, size_t limit, Node* node)
{
    // The at > limit test comes first so that limit - at cannot wrap around; six bytes are needed
    // for the three header words.
    if (at > limit || limit - at < 6)
        return false;
    const WORD length = ReadWord(block, at);
    const WORD valueLength = ReadWord(block, at + 2);
    const WORD type = ReadWord(block, at + 4);
    // A length shorter than the header, or one running past the parent, is rejected, so end never
    // exceeds limit.
    if (length < 6 || length > limit - at)
        return false;
    const size_t end = at + length;
    size_t pos = at + 6;
    node->key.clear();
    for (;;) {
        // The key's zero word must lie inside the node. pos stays at most end because it starts 6
        // bytes in and grows by 2 only after this check.
        if (end - pos < 2)
            return false;
        const char16_t c = ReadWord(block, pos);
        pos += 2;
        if (c == 0)
            break;
        node->key.push_back(c);
    }
    pos = Align4(pos);
    // Text lengths count UTF-16 units, so a valueLength of 4 means 8 bytes.
    const size_t valueBytes = type == kText ? size_t{valueLength} * 2 : valueLength;
    if (valueBytes > 0) {
        // The aligned pos may already lie past end, so that is tested before the subtraction.
        if (pos > end || valueBytes > end - pos)
            return false;
        node->value = block.subspan(pos, valueBytes);
        pos += valueBytes;
    } else {
        node->value = {};
    }
    // For a leaf this may lie past end; the caller's child loop then does not run.
    node->childrenBegin = Align4(pos);
    node->end = end;
    return true;
}

}  // namespace

VS_FIXEDFILEINFO MakeFixedFileInfo(WORD major, WORD minor, WORD patch, WORD build)
{
    VS_FIXEDFILEINFO f;
    f.dwSignature = VS_FFI_SIGNATURE;
    f.dwStrucVersion = VS_FFI_STRUCVERSION;
    f.dwFileVersionMS = MAKELONG(minor, major);
    f.dwFileVersionLS = MAKELONG(build, patch);
    f.dwProductVersionMS = f.dwFileVersionMS;
    f.dwProductVersionLS = f.dwFileVersionLS;
    f.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    f.dwFileOS = VOS_NT_WINDOWS32;
    f.dwFileType = VFT_APP;
    return f;
}

std::vector<BYTE> BuildVersionBlock(const VersionBlockSpec& spec)
{
    std::vector<BYTE> fixed(sizeof(VS_FIXEDFILEINFO));
    std::memcpy(fixed.data(), &spec.fixed, fixed.size());  // the build host is little-endian, like the block

    std::vector<BYTE> out;
    AppendNode(out, u"VS_VERSION_INFO", kBinary, fixed, static_cast<WORD>(fixed.size()), [&](std::vector<BYTE>& o) {
        // The nesting follows the query paths: StringFileInfo, then the table key, then one text
        // node for each name.
        if (!spec.stringTableKey.empty()) {
            AppendNode(o, u"StringFileInfo", kText, {}, 0, [&](std::vector<BYTE>& o2) {
                AppendNode(o2, spec.stringTableKey, kText, {}, 0, [&](std::vector<BYTE>& o3) {
                    for (const auto& [name, text] : spec.strings) {
                        const std::vector<BYTE> value = TextValue(text);
                        AppendNode(o3, name, kText, value, static_cast<WORD>(value.size() / 2), NoChildren);
                    }
                });
            });
        }
        if (!spec.translations.empty()) {
            AppendNode(o, u"VarFileInfo", kText, {}, 0, [&](std::vector<BYTE>& o2) {
                std::vector<BYTE> value;
                for (const auto& [language, codePage] : spec.translations) {
                    AppendWord(value, language);
                    AppendWord(value, codePage);
                }
                // Translation is binary, so its valueLength is 4 bytes for each language and
                // code-page pair.
                AppendNode(o2, u"Translation", kBinary, value, static_cast<WORD>(value.size()), NoChildren);
            });
        }
    });
    return out;
}

BOOL VerQueryValue(std::span<const BYTE> block, std::u16string_view path, std::span<const BYTE>* value)
{
    Node node;
    if (!ParseNode(block, 0, block.size(), &node))
        return FALSE;

    // Walk the path one key at a time; empty pieces (the leading "\") are skipped.
    size_t pos = 0;
    // The <= reads the piece after the final backslash. A path of only "\" leaves the root, whose
    // value is the fixed part.
    while (pos <= path.size()) {
        size_t next = path.find(u'\\', pos);
        if (next == std::u16string_view::npos)
            next = path.size();
        const std::u16string_view piece = path.substr(pos, next - pos);
        pos = next + 1;
        if (piece.empty())
            continue;
        bool found = false;
        size_t child = node.childrenBegin;
        // Siblings are tried in order, and each next one starts at the aligned end of the one
        // before. A damaged sibling fails the whole query.
        while (child < node.end) {
            Node candidate;
            if (!ParseNode(block, child, node.end, &candidate))
                return FALSE;
            if (KeyEquals(candidate.key, piece)) {
                node = candidate;
                found = true;
                break;
            }
            child = Align4(candidate.end);
        }
        if (!found)
            return FALSE;
    }
    *value = node.value;
    return TRUE;
}
