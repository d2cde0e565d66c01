/*
 * Text helpers for recordings and commands: file-name patterns get user and host names substituted
 * and are then formatted with local time, temporary sound-file names are drawn at random and
 * proven unused in the private folder, and command texts are expanded from the environment and
 * split into a program and its arguments.
 */
#include "foundation/common/text_routines.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <locale.h>
#include <mutex>
#include <random>

#include "foundation/common/temp_folder.h"
#include "platform/core/text.h"

namespace {

// Longest expanded file name, in UTF-16 units, before it is refused.
constexpr size_t kMaxExpandedName = 127;
constexpr int kTempNameRetries = 4096;

// Replaces the first occurrence of an upper-case token (looked for in an
// upper-cased copy) by a value taken literally by the later time formatting.
void ReplaceNameToken(wxString& text, const wxString& token, const wxString& name)
{
    // The token is upper case, so searching the upper-cased copy matches any case: "%user" is
    // found as well as "%USER".
    const size_t at = text.Upper().find(token);
    if (at == wxString::npos || name.empty())
        return;
    wxString literal = name;
    // Doubling '%' makes wcsftime print the name literally: a name "a%b" becomes "a%%b", is
    // formatted back to "a%b", and the final pass turns it into "a-b".
    literal.Replace(wxS("%"), wxS("%%"));
    text.replace(at, token.length(), literal);
}

bool IsNameStart(wxUniChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(wxUniChar c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

bool LookUp(const wxString& name, wxString* value)
{
    const char* v = std::getenv(text::ToUtf8(name).c_str());
    if (!v)
        return false;
    *value = text::FromUtf8(v);
    return true;
}

}  // namespace

wxString GetRecordingFileFilter() { return wxS("Screen Recordings (*.wmv)|*.wmv||"); }

wxString GetDefaultFileNamePrefix() { return wxS("Vantyr"); }

wxString NumberedFileTitle(const wxString& title, unsigned number)
{
    // At least three digits, zero-padded: the title "Clip" with 7 gives "Clip 007", while 1234
    // stays "1234".
    return wxString::Format("%s %3.3u", title, number);
}

wxString NumberedFilePath(const wxString& path, unsigned number)
{
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == wxString::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    // A dot that opens the name starts no extension.
    if (dot == wxString::npos || dot <= nameStart)
        dot = path.length();
    // The number goes before the extension: "/a/b.wmv" with 5 gives "/a/b 005.wmv"; a dot in a
    // folder name is passed over, so "/a.b/c" gives "/a.b/c 005".
    return NumberedFileTitle(path.substr(0, dot), number) + path.substr(dot);
}

wxString GetLoginUserName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no suggestion, and a fixed 16384-byte buffer is used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return text::FromUtf8(found->pw_name);
    return wxString();
}

wxString GetComputerHostName()
{
    char name[1024] = {};
    // gethostname need not terminate a truncated name; passing one byte less into a zeroed buffer
    // keeps a NUL at the end.
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return wxString();
    return text::FromUtf8(name);
}

BOOL ExpandFileNameMacros(wxString& text)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return ExpandFileNameMacros(text, local);
}

BOOL ExpandFileNameMacros(wxString& text, const std::tm& local)
{
    wxString pattern = text;
    ReplaceNameToken(pattern, wxS("%USER"), GetLoginUserName());
    ReplaceNameToken(pattern, wxS("%COMP"), GetComputerHostName());

    wxString formatted;
    if (!pattern.empty()) {
        wchar_t buffer[kMaxExpandedName + 1];
        // The C locale's time names for this thread only, for the time of the call.
        const locale_t base = ::duplocale(::uselocale(static_cast<locale_t>(0)));
        // newlocale takes over base on success but leaves it with the caller on failure, hence the
        // free just below.
        const locale_t cLocale = base ? ::newlocale(LC_TIME_MASK, "C", base) : static_cast<locale_t>(0);
        if (base && !cLocale)
            ::freelocale(base);
        const locale_t previous = cLocale ? ::uselocale(cLocale) : static_cast<locale_t>(0);
        // The count excludes the terminator and is 0 when 127 characters plus the NUL do not fit.
        const size_t n = std::wcsftime(buffer, kMaxExpandedName + 1, pattern.wc_str(), &local);
        if (cLocale) {
            ::uselocale(previous);
            ::freelocale(cLocale);
        }
        // 0 means the result did not fit (or was empty): the empty text either way.
        formatted = wxString(buffer, n);
        // The buffer counts characters; the limit counts UTF-16 units, of
        // which a character above U+FFFF takes two.
        if (text::Utf16Length(formatted) > kMaxExpandedName)
            formatted.clear();
    }
    // Characters that would split a path or start a format become '-', so a host name or the time
    // text cannot add folders.
    for (wxString::iterator it = formatted.begin(); it != formatted.end(); ++it) {
        const wxUniChar c = *it;
        if (c == '/' || c == '\\' || c == ':' || c == '%')
            *it = '-';
    }
    text = formatted;
    return TRUE;
}

wxString MakeTempSoundFileName()
{
    const wxString folder = GetPrivateTempFolder();
    if (folder.empty())
        return wxString();
    // Shared by every caller, so drawn under a lock.
    static std::mutex randomLock;
    // One generator for the process, seeded with the current second on first use.
    static std::minstd_rand random(static_cast<unsigned>(std::time(nullptr)));
    std::uniform_int_distribution<int> number(0, 32767);
    auto draw = [&] {
        std::lock_guard<std::mutex> hold(randomLock);
        return number(random);
    };

    wxString name;
    for (int attempt = 0; attempt <= kTempNameRetries; ++attempt) {
        name = wxString::Format(wxS("%s/%s%d.%s"), folder, wxS("~ZKV"), draw(), wxS("SND"));
        const std::string path = text::ToUtf8(name);
        // O_EXCL creates only a new entry, proving the name unused; the file is removed again at
        // once, so only a name such as "<folder>/~ZKV1234.SND" is handed back.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return name;
        }
    }
    return name;  // the last name tried; it could not be created
}

BOOL ReplaceMacro(wxString& text, const wxString& token, const wxString& value)
{
    if (token.empty())
        return FALSE;
    // Both sides are lowered so the match ignores case: token "%name%" replaces "%NAME%" in "Hi
    // %NAME%"; only the first match changes.
    const size_t at = text.Lower().find(token.Lower());
    if (at == wxString::npos)
        return FALSE;
    text.replace(at, token.length(), value);
    return TRUE;
}

BOOL ExpandEnvironmentString(const wxString& text, wxString& result)
{
    wxString out;
    const size_t length = text.length();
    size_t i = 0;
    while (i < length) {
        const wxUniChar c = text[i];
        // Three reference forms are recognised, %NAME%, ${NAME} and $NAME; a reference whose
        // variable is unset leaves its characters in the output.
        if (c == '%') {
            const size_t close = text.find('%', i + 1);
            wxString value;
            // close > i + 1 refuses an empty name, so "%%" keeps its first '%' and tries again at
            // the second.
            if (close != wxString::npos && close > i + 1 && LookUp(text.substr(i + 1, close - i - 1), &value)) {
                out += value;
                i = close + 1;
                continue;
            }
            // Not a reference: keep the '%' and look again from the next character,
            // so "%m-%HOME%" still finds HOME.
            out += c;
            ++i;
            continue;
        }
        if (c == '$' && i + 1 < length) {
            if (text[i + 1] == '{') {
                const size_t close = text.find('}', i + 2);
                wxString value;
                if (close != wxString::npos && close > i + 2 && LookUp(text.substr(i + 2, close - i - 2), &value)) {
                    out += value;
                    i = close + 1;
                    continue;
                }
            } else if (IsNameStart(text[i + 1])) {
                size_t end = i + 1;
                // Names are ASCII letters, digits and '_' after a letter or '_': "$HOME/x" with
                // HOME=/h gives "/h/x", while "$1" stays as written.
                while (end < length && IsNameChar(text[end]))
                    ++end;
                wxString value;
                if (LookUp(text.substr(i + 1, end - i - 1), &value)) {
                    out += value;
                    i = end;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    result = out;
    return TRUE;
}

BOOL SplitCommandLine(const wxString& command, wxString& program, std::vector<wxString>& arguments)
{
    wxString expanded;
    ExpandEnvironmentString(command, expanded);
    expanded.Trim(true).Trim(false);

    program.clear();
    arguments.clear();
    BOOL sawOperator = FALSE;
    bool inQuotes = false;
    bool inProgram = true;
    bool wordStarted = false;  // a quoted empty word still counts
    wxString word;

    auto finishWord = [&] {
        if (!wordStarted)
            return;
        if (inProgram) {
            program = word;
            inProgram = false;
        } else {
            arguments.push_back(word);
        }
        word.clear();
        wordStarted = false;
    };

    const size_t length = expanded.length();
    for (size_t i = 0; i < length; ++i) {
        const wxUniChar c = expanded[i];
        // Quote characters are dropped and only switch modes; because they mark the word as
        // started, a "" b gives program "a" and arguments "" and "b".
        if (c == '"') {
            inQuotes = !inQuotes;
            wordStarted = true;
            continue;
        }
        if (inQuotes) {
            word += c;
            continue;
        }
        if (c == '^') {
            if (i + 1 < length) {
                // Outside quotes '^' takes the next character literally; a trailing '^' is
                // dropped.
                word += expanded[++i];
                wordStarted = true;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            finishWord();
            continue;
        }
        // Operators are kept inside words and only flagged: "prog>out" gives program "prog" and
        // first argument ">out", and the call returns TRUE.
        if (c == '&' || c == '<' || c == '>' || c == '|') {
            sawOperator = TRUE;
            if (inProgram && wordStarted)
                finishWord();  // the operator begins the first argument
        }
        word += c;
        wordStarted = true;
    }
    finishWord();
    // TRUE only when '&', '<', '>' or '|' appeared outside quotes and unescaped.
    return sawOperator;
}

wxString ReplaceSpacesWithUnderscores(const wxString& text)
{
    wxString copy = text;
    // Only the space character is replaced; tabs and other blanks stay.
    copy.Replace(wxS(" "), wxS("_"));
    return copy;
}

std::string WideToUtf8(const wxString& text) { return text::ToUtf8(text); }

std::string WideToAnsi(const wxString& text) { return text::ToUtf8(text); }
