/*
 * Escapes and unescapes desktop entry string values, and quotes and splits Exec arguments. Each
 * function makes one pass over the bytes and keeps no state beyond its loop.
 */
#include "settings/model/desktop_entry_text.h"

std::string EscapeDesktopString(const std::string& value)
{
    std::string out;
    // Only blanks before the first other character become \s, so "  a b" is written as \s\sa b.
    bool leading = true;
    for (char c : value) {
        if (c != ' ')
            leading = false;
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case ' ': out += leading ? "\\s" : " "; break;
        default: out += c;
        }
    }
    return out;
}

std::string QuoteExecArgument(const std::string& argument)
{
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        // Example: the argument a"b 50% comes out as "a\"b 50%%".
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

std::string UnescapeDesktopString(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the end is kept as it stands. One before any other character is kept
        // together with that character.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\', out += value[i]; break;
        }
    }
    return out;
}

bool SplitExecValue(const std::string& exec, std::vector<std::string>* arguments)
{
    arguments->clear();
    std::string current;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // The percent test comes before the quote test, so "%%" is read as '%' inside quotes too,
        // and a field code fails the split there as well.
        if (c == '%') {
            // "%%" is a percent sign; any other '%' starts a field code.
            if (i + 1 >= exec.size() || exec[i + 1] != '%')
                return false;
            current += exec[++i];
            inArgument = true;
        } else if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < exec.size() && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos)
                current += exec[++i];
            else
                current += c;
        } else if (c == ' ') {
            // Runs of blanks yield no empty arguments. An empty quoted pair "" still yields one,
            // because the opening quote marks an argument as started.
            if (inArgument)
                arguments->push_back(current);
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            if (c == '"')
                quoted = true;
            else
                current += c;
        }
    }
    if (quoted)
        return false;
    if (inArgument)
        arguments->push_back(current);
    return true;
}
