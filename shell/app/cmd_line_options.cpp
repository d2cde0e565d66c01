/*
 * Holds a table of switch descriptions and parses a CCommandLine against it, recording what each
 * switch received. Parse rebuilds a lookup from every name, alias and unambiguous shortening to
 * its table entry, then walks the tokens: plain text is copied out, and switches are checked
 * against their flags and their arguments stored in m_found under the upper-case name. The queries
 * read m_found afterwards. Each parse error throws CCmdLineException carrying the usage text built
 * from the table.
 */
#include "shell/app/cmd_line_options.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// The error texts are formatted into 80 characters, the usage lines into 256.
constexpr size_t kMessageBufferSize = 80;
constexpr size_t kUsageLineBufferSize = 256;

// At most bufferSize - 1 characters are kept, so 79 for messages.
wxString CutToBuffer(const wxString& text, size_t bufferSize) { return text.Left(bufferSize - 1); }

bool IsDecimalNumber(const wxString& text)
{
    // One optional leading '+' followed by at least one digit: "+", "-3" and an empty text are
    // rejected.
    const size_t first = text.StartsWith("+") ? 1 : 0;
    if (text.length() <= first)
        return false;
    for (size_t i = first; i < text.length(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

}  // namespace

// Only a to z change, so matching ignores case for ASCII letters and leaves all other characters
// as they are.
wxString UpperAscii(const wxString& text)
{
    wxString upper;
    upper.reserve(text.length());
    for (wxUniChar c : text)
        upper += (c >= 'a' && c <= 'z') ? wxUniChar(c.GetValue() - 'a' + 'A') : c;
    return upper;
}

CCmdLineOptionDesc::CCmdLineOptionDesc(const wxString& name, UINT flags, const wxString& displayText,
                                       const wxString& alias)
    : m_name(UpperAscii(name)), m_flags(flags), m_displayText(displayText), m_alias(UpperAscii(alias))
{
}

CCmdLineException::CCmdLineException(const wxString& message, const CCmdLineOptions* table)
    : CException("bad command line")
{
    if (table)
        table->GetUsage(m_text, message);
    else
        m_text = message;
}

BOOL CCmdLineException::GetErrorMessage(wxString& text, size_t size) const
{
    // A size of 0 gives empty text; otherwise at most size - 1 characters.
    text = size > 0 ? m_text.Left(size - 1) : wxString();
    return TRUE;
}

void CCmdLineOptions::AddOption(const wxString& name, UINT flags, const wxString& displayText, const wxString& alias)
{
    InsertOption(CCmdLineOptionDesc(name, flags, displayText, alias));
}

void CCmdLineOptions::InsertOption(const CCmdLineOptionDesc& desc)
{
    // The new entry goes before the first entry that is not longer, so longer names come first
    // and, among equal lengths, the latest added leads.
    auto before = std::find_if(m_table.begin(), m_table.end(), [&](const CCmdLineOptionDesc& other) {
        return other.GetName().length() <= desc.GetName().length();
    });
    m_table.insert(before, desc);
}

void CCmdLineOptions::BuildLookup()
{
    // Every word with its description; shortened words are appended while
    // the walk goes on and are shortened in their turn.
    std::vector<std::pair<wxString, size_t>> words;
    for (size_t i = 0; i < m_table.size(); ++i) {
        words.emplace_back(m_table[i].GetName(), i);
        if (!m_table[i].GetAlias().empty())
            words.emplace_back(m_table[i].GetAlias(), i);
    }
    // Words below this index are names and aliases; the words from this index on are shortenings.
    const size_t fullWords = words.size();
    std::set<wxString> exact;
    for (const auto& word : words)
        exact.insert(word.first);

    std::set<wxString> ambiguous;
    // Each word of two or more letters offers itself minus its last letter. The prefix is refused
    // when an earlier prefix was refused or a later word starts with it. With DIR and DELAY, "DI"
    // and "DELA" are accepted and shortened again in turn, but "D" is refused.
    for (size_t pos = 0; pos < words.size(); ++pos) {
        if (words[pos].first.length() <= 1)
            continue;
        const wxString prefix = words[pos].first.Left(words[pos].first.length() - 1);
        bool clash = ambiguous.count(prefix) > 0;
        for (size_t later = pos + 1; !clash && later < words.size(); ++later)
            clash = words[later].first.StartsWith(prefix);
        if (clash)
            ambiguous.insert(prefix);
        else
            words.emplace_back(prefix, words[pos].second);
    }

    m_lookup.clear();
    for (size_t i = 0; i < words.size(); ++i) {
        // An abbreviation never takes over a word that names a switch itself.
        if (i >= fullWords && exact.count(words[i].first))
            continue;
        m_lookup[words[i].first] = words[i].second;
    }
}

void CCmdLineOptions::Reset() { m_found.clear(); }

void CCmdLineOptions::Raise(const char* format, const wxString& word) const
{
    throw CCmdLineException(CutToBuffer(wxString::Format(format, word), kMessageBufferSize), this);
}

wxString& CCmdLineOptions::Parse(const CCommandLine& commandLine, wxString& textOut)
{
    // Results of the previous parse are dropped and the lookup is rebuilt, which also restores
    // entries erased by RemoveOption.
    Reset();
    BuildLookup();
    const int count = commandLine.GetCount();
    for (int i = 0; i < count; ++i) {
        const wxString token = commandLine.GetArg(i);
        if (!token.StartsWith("-")) {
            // Plain tokens are appended to textOut, each followed by a blank; textOut is not
            // cleared first.
            textOut += token + " ";
            continue;
        }
        const wxString word = UpperAscii(token.Mid(1));
        auto match = m_lookup.find(word);
        if (match == m_lookup.end())
            Raise("%s is not a valid switch\r\n", word);
        const CCmdLineOptionDesc& desc = m_table[match->second];
        const UINT flags = desc.GetFlags();
        const wxString name = desc.GetName();

        // Repeats are counted by the switch's own name, so an alias or a shortening counts as the
        // same switch.
        if (m_found.count(name)) {
            if (!(flags & CMDLINE_REPEATABLE))
                Raise("%s can only be specified once\r\n", word);
            if (flags & CMDLINE_SKIP_REPEATS)
                continue;  // its argument tokens are scanned as ordinary tokens
        }
        if (!(flags & CMDLINE_TAKES_ARGUMENT)) {
            m_found[name] = Found{};
            continue;
        }
        // Tokens left before the end marker: with a count of 5 and i at 3, one remains.
        const int tokensAfter = count - 1 - i;
        if (flags & CMDLINE_KEY_VALUE) {
            if (tokensAfter < 2)
                Raise("%s requires 2 arguments\r\n", name);
            // A repeated key keeps its latest value; the two tokens are taken even when they start
            // with '-'.
            m_found[name].pairs[commandLine.GetArg(i + 1)] = commandLine.GetArg(i + 2);
            i += 2;
        } else if (!(flags & CMDLINE_ARGUMENT_LIST)) {
            // The next index may be the end marker, which IsEnd detects and GetArg still accepts.
            if (commandLine.IsEnd(i + 1) || commandLine.GetArg(i + 1).StartsWith("-"))
                Raise("%s requires an argument\r\n", name);
            if ((flags & CMDLINE_NUMBER) && !IsDecimalNumber(commandLine.GetArg(i + 1)))
                Raise("%s requires a number\r\n", name);
            // A repeatable single-argument switch given again keeps only its latest value.
            m_found[name] = Found{{commandLine.GetArg(i + 1)}, {}};
            i += 1;
        } else {
            if (tokensAfter < 1)
                Raise("%s requires an argument\r\n", name);
            // Each occurrence adds one argument to the list, even one that starts with '-'.
            m_found[name].arguments.push_back(commandLine.GetArg(i + 1));
            i += 1;
        }
    }
    return textOut;
}

const CCmdLineOptions::Found* CCmdLineOptions::FindFound(const wxString& name) const
{
    auto it = m_found.find(UpperAscii(name));
    return it == m_found.end() ? nullptr : &it->second;
}

BOOL CCmdLineOptions::HasOption(const wxString& name) const { return FindFound(name) ? TRUE : FALSE; }

wxString CCmdLineOptions::GetOptionValue(const wxString& name) const
{
    const Found* found = FindFound(name);
    return found && !found->arguments.empty() ? found->arguments.front() : wxString();
}

std::vector<wxString> CCmdLineOptions::GetOptionArguments(const wxString& name) const
{
    const Found* found = FindFound(name);
    return found ? found->arguments : std::vector<wxString>{};
}

std::map<wxString, wxString> CCmdLineOptions::GetOptionPairs(const wxString& name) const
{
    const Found* found = FindFound(name);
    return found ? found->pairs : std::map<wxString, wxString>{};
}

BOOL CCmdLineOptions::RemoveOption(const wxString& name)
{
    const wxString upper = UpperAscii(name);
    // Forgets any parse result for the name; the next Parse rebuilds the lookup entry erased here.
    m_found.erase(upper);
    m_lookup.erase(upper);
    return TRUE;
}

wxString& CCmdLineOptions::GetUsage(wxString& textOut, const wxString& header) const
{
    textOut = header + "\n";
    for (const CCmdLineOptionDesc& desc : m_table) {
        // Name DIR with alias D gives "-DIR", "(-D)" and the display text, separated by tabs, with
        // each line cut to 255 characters.
        const wxString alias = desc.GetAlias().empty() ? wxString() : "(-" + desc.GetAlias() + ")";
        textOut += CutToBuffer(wxString::Format("-%s\t%s\t%s\n", desc.GetName(), alias, desc.GetDisplayText()),
                               kUsageLineBufferSize);
    }
    return textOut;
}
