#pragma once
// printf-style format strings checked against their arguments when the
// program is compiled.
//
// CCheckedFormat<Args...> can only be made from a string literal whose
// conversions match the argument types one by one: %d %i %u %o %x %X %c for
// integers (and enumerations), %f %F %e %E %g %G %a %A for reals, %s for texts
// (wxString, std::string, const char*, const wchar_t*), %p for pointers, %%
// for a percent sign; flags, a width and a precision may stand between.
// Anything else (a stray '%', a '*' width, %n, too few or too many
// arguments) does not compile. Texts that are not literals cannot be
// formats at all: they are shown as they stand.
//
// FormatChecked formats at run time (any thread); UTF-8 literals and
// std::string arguments are read as UTF-8.

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include <wx/string.h>

namespace fmtcheck {

enum class Kind { Integer, Real, Text, Pointer, Invalid };

template <class T>
consteval Kind KindOf()
{
    using U = std::remove_cvref_t<std::decay_t<T>>;
    if constexpr (std::is_same_v<U, bool>)
        return Kind::Invalid;
    else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>)
        return Kind::Integer;
    else if constexpr (std::is_floating_point_v<U>)
        return Kind::Real;
    else if constexpr (std::is_same_v<U, wxString> || std::is_same_v<U, std::string> ||
                       std::is_same_v<U, std::string_view> || std::is_same_v<U, const char*> ||
                       std::is_same_v<U, char*> || std::is_same_v<U, const wchar_t*> || std::is_same_v<U, wchar_t*>)
        return Kind::Text;
    else if constexpr (std::is_pointer_v<U>)
        return Kind::Pointer;
    else
        return Kind::Invalid;
}

// Called only when a format does not fit its arguments: being no constant
// expression, it makes the compiler reject the call.
void FormatDoesNotMatchItsArguments();

consteval void Check(std::string_view format, const Kind* kinds, size_t count)
{
    size_t used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (++i >= format.size())
            FormatDoesNotMatchItsArguments();
        if (format[i] == '%')
            continue;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                ++i;
        }
        while (i < format.size() && std::string_view("hlLqjzt").find(format[i]) != std::string_view::npos)
            ++i;
        if (i >= format.size() || used >= count)
            FormatDoesNotMatchItsArguments();
        const char c = format[i];
        const Kind kind = kinds[used++];
        const bool fits = (std::string_view("diouxXc").find(c) != std::string_view::npos && kind == Kind::Integer) ||
                          (std::string_view("fFeEgGaA").find(c) != std::string_view::npos && kind == Kind::Real) ||
                          (c == 's' && kind == Kind::Text) || (c == 'p' && kind == Kind::Pointer);
        if (!fits)
            FormatDoesNotMatchItsArguments();
    }
    if (used != count)
        FormatDoesNotMatchItsArguments();
}

}  // namespace fmtcheck

template <class... Args>
class CCheckedFormat {
public:
    template <size_t N>
    consteval CCheckedFormat(const char (&text)[N]) : m_text(text)
    {
        constexpr fmtcheck::Kind kinds[] = {fmtcheck::KindOf<Args>()..., fmtcheck::Kind::Invalid};
        fmtcheck::Check(std::string_view(text, N - 1), kinds, sizeof...(Args));
    }
    const char* Text() const { return m_text; }
    // The format itself, the key under which "Don't show again" is kept.
    wxString Key() const { return wxString::FromUTF8(m_text); }

private:
    const char* m_text;
};

// Texts that are shown as they stand (never read as a format).
template <class T>
concept PlainText = std::same_as<std::remove_cvref_t<T>, wxString> || std::same_as<std::remove_cvref_t<T>, std::string>;

inline wxString ToPlainText(const wxString& text) { return text; }
inline wxString ToPlainText(const std::string& text) { return wxString::FromUTF8(text); }

namespace fmtcheck {

template <class T>
decltype(auto) Normalise(const T& value)
{
    using U = std::remove_cvref_t<std::decay_t<T>>;
    if constexpr (std::is_same_v<U, std::string>)
        return wxString::FromUTF8(value);
    else if constexpr (std::is_same_v<U, std::string_view>)
        return wxString::FromUTF8(value.data(), value.size());
    else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>)
        return wxString::FromUTF8(value);
    else if constexpr (std::is_enum_v<U>)
        return static_cast<long long>(value);
    else
        return static_cast<const T&>(value);
}

}  // namespace fmtcheck

template <class... Args>
wxString FormatChecked(const CCheckedFormat<std::type_identity_t<Args>...>& format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        // No conversion can be left: only "%%" stands for a percent sign.
        wxString text = wxString::FromUTF8(format.Text());
        text.Replace("%%", "%");
        return text;
    } else
        return wxString::Format(wxString::FromUTF8(format.Text()), fmtcheck::Normalise(args)...);
}
