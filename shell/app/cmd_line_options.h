#pragma once
// A small command-line parser: a table of switch descriptions, the switches
// found in the last parse with their arguments, and the error raised for a
// bad command line.
//
// A switch is a token that starts with '-' (a '/' would swallow absolute
// paths); its word is matched without regard to case against the names and
// aliases of the table and, where the table leaves them unambiguous, their
// abbreviations. Matching and upper-casing use ASCII rules, so the result
// does not depend on the process locale.
//
// Plain objects; one thread at a time (the UI thread in the program).

#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "platform/core/exceptions.h"
#include "platform/core/types.h"
#include "shell/app/cmd_line.h"

// Flags of a switch description.
constexpr UINT CMDLINE_TAKES_ARGUMENT = 0x01;
constexpr UINT CMDLINE_REPEATABLE = 0x02;
constexpr UINT CMDLINE_SKIP_REPEATS = 0x04;    // with REPEATABLE: later occurrences are skipped
constexpr UINT CMDLINE_NO_PARSER_MEANING = 0x08;
constexpr UINT CMDLINE_ARGUMENT_LIST = 0x10;   // with TAKES_ARGUMENT: any next token; repeats add arguments
constexpr UINT CMDLINE_KEY_VALUE = 0x20;       // with TAKES_ARGUMENT: two arguments, a key and a value
constexpr UINT CMDLINE_NUMBER = 0x40;          // with TAKES_ARGUMENT: decimal digits, an optional '+' first

// Upper case of the ASCII letters only.
wxString UpperAscii(const wxString& text);

class CCmdLineOptionDesc {
public:
    CCmdLineOptionDesc(const wxString& name, UINT flags, const wxString& displayText, const wxString& alias);

    wxString GetName() const { return m_name; }
    wxString GetAlias() const { return m_alias; }
    UINT GetFlags() const { return m_flags; }
    const wxString& GetDisplayText() const { return m_displayText; }

private:
    wxString m_name;   // upper case
    UINT m_flags;
    wxString m_displayText;
    wxString m_alias;  // upper case; may be empty
};

class CCmdLineOptions;

class CCmdLineException : public CException {
public:
    // With a table the text is the table's usage with the message as its
    // header; without one, the message alone.
    CCmdLineException(const wxString& message, const CCmdLineOptions* table);

    const wxString& GetText() const { return m_text; }
    // At most size - 1 characters of the text; TRUE.
    BOOL GetErrorMessage(wxString& text, size_t size) const;

private:
    wxString m_text;
};

class CCmdLineOptions {
public:
    CCmdLineOptions() = default;
    virtual ~CCmdLineOptions() = default;
    CCmdLineOptions(const CCmdLineOptions&) = delete;
    CCmdLineOptions& operator=(const CCmdLineOptions&) = delete;

    // Adds a description (name and alias upper-cased); the table stays sorted
    // by name length, longest first, the newest first among equal lengths.
    void AddOption(const wxString& name, UINT flags, const wxString& displayText, const wxString& alias);
    void InsertOption(const CCmdLineOptionDesc& desc);

    // Forgets the last parse, then scans the tokens. Tokens that are neither
    // switches nor arguments go to `textOut`, each followed by a blank. A bad
    // command line raises CCmdLineException; the switches found before the
    // error stay recorded.
    wxString& Parse(const CCommandLine& commandLine, wxString& textOut);
    void Reset();

    BOOL HasOption(const wxString& name) const;
    // The first argument recorded for the switch; empty when not found.
    wxString GetOptionValue(const wxString& name) const;
    // Every argument recorded for the switch (several with ARGUMENT_LIST).
    std::vector<wxString> GetOptionArguments(const wxString& name) const;
    // The key-value pairs of a KEY_VALUE switch.
    std::map<wxString, wxString> GetOptionPairs(const wxString& name) const;
    // Forgets the switch's values and its words until the next parse; TRUE.
    BOOL RemoveOption(const wxString& name);

    // The header, "\n", then "-NAME\t(-ALIAS)\tdisplay text\n" per description
    // in table order, each line cut to 255 characters.
    wxString& GetUsage(wxString& textOut, const wxString& header) const;

    const std::vector<CCmdLineOptionDesc>& GetDescriptions() const { return m_table; }

protected:
    // Rebuilds the map from every accepted word to its description.
    void BuildLookup();

private:
    struct Found {
        std::vector<wxString> arguments;
        std::map<wxString, wxString> pairs;
    };

    [[noreturn]] void Raise(const char* format, const wxString& word) const;
    const Found* FindFound(const wxString& name) const;

    std::vector<CCmdLineOptionDesc> m_table;
    std::map<wxString, size_t> m_lookup;  // accepted word -> index in m_table
    std::map<wxString, Found> m_found;    // upper-case name -> what the last parse recorded
};
