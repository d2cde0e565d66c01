#include "settings/model/desktop_entry_text.h"

std::string EscapeDesktopString(const std::string& value)
{
    std::string out;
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
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}
