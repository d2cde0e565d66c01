#pragma once
// The formatted message boxes every subsystem uses.
//
// Each wrapper takes a format checked against its arguments when the
// program is compiled (checked_format.h), or a ready-made text (wxString or
// std::string) that is shown as it stands: a '%' in such a text is never
// read as a conversion. The "Don't show this message again" choice is kept
// under the format string itself (for a ready-made text: the text), never the
// formatted text, so one choice covers every text made from one format.
//
// In quiet mode (g_bQuietMode) a wrapper shows nothing and returns its quiet
// answer; a box suppressed through its check box shows nothing and returns
// its suppressed answer:
//
//   wrapper            style                         quiet    suppressed
//   AppErrorBox        OK, error icon                IDOK     (never)
//   AppWarningBox      OK, warning icon              1        0
//   AppWarningYesNoBox Yes/No, warning icon          IDYES    IDYES
//   AppQuestionBox     Yes/No, question icon (*)     nDefault nDefault
//   AppOkCancelBox     OK/Cancel, question, Cancel   IDOK     IDOK
//   AppYesNoCancelBox  Yes/No/Cancel, question (*)   nDefault nDefault
//   (*) the second button is the default unless nDefault is IDYES.
//
// UI thread only.

#include "foundation/ui/checked_format.h"
#include "foundation/ui/dialog_ids.h"

class wxWindow;

namespace msgbox {

// The wrappers' common path: quiet mode, the do-not-show list under key,
// the box itself.
int ShowFormatted(wxWindow* parent, UINT style, BOOL canSuppress, const wxString& key, const wxString& text,
                  int quietAnswer, int suppressedAnswer);

constexpr UINT kErrorStyle = MB_OK | MB_ICONERROR;
constexpr UINT kWarningStyle = MB_OK | MB_ICONWARNING;
constexpr UINT kWarningYesNoStyle = MB_YESNO | MB_ICONWARNING;
constexpr UINT kOkCancelStyle = MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2;
inline UINT QuestionStyle(int nDefault) { return MB_YESNO | MB_ICONQUESTION | (nDefault == IDYES ? 0 : MB_DEFBUTTON2); }
inline UINT YesNoCancelStyle(int nDefault)
{
    return MB_YESNOCANCEL | MB_ICONQUESTION | (nDefault == IDYES ? 0 : MB_DEFBUTTON2);
}

}  // namespace msgbox

template <class... Args>
int AppErrorBox(CCheckedFormat<std::type_identity_t<Args>...> format, const Args&... args)
{
    return msgbox::ShowFormatted(nullptr, msgbox::kErrorStyle, FALSE, format.Key(), FormatChecked(format, args...),
                                 IDOK, IDOK);
}
template <PlainText T>
int AppErrorBox(const T& text)
{
    return msgbox::ShowFormatted(nullptr, msgbox::kErrorStyle, FALSE, ToPlainText(text), ToPlainText(text), IDOK, IDOK);
}

template <class... Args>
int AppWarningBox(BOOL bCanSuppress, CCheckedFormat<std::type_identity_t<Args>...> format, const Args&... args)
{
    return msgbox::ShowFormatted(nullptr, msgbox::kWarningStyle, bCanSuppress, format.Key(),
                                 FormatChecked(format, args...), 1, 0);
}
template <PlainText T>
int AppWarningBox(BOOL bCanSuppress, const T& text)
{
    return msgbox::ShowFormatted(nullptr, msgbox::kWarningStyle, bCanSuppress, ToPlainText(text), ToPlainText(text),
                                 1, 0);
}

template <class... Args>
int AppWarningYesNoBox(BOOL bCanSuppress, CCheckedFormat<std::type_identity_t<Args>...> format, const Args&... args)
{
    return msgbox::ShowFormatted(nullptr, msgbox::kWarningYesNoStyle, bCanSuppress, format.Key(),
                                 FormatChecked(format, args...), IDYES, IDYES);
}
template <PlainText T>
int AppWarningYesNoBox(BOOL bCanSuppress, const T& text)
{
    return msgbox::ShowFormatted(nullptr, msgbox::kWarningYesNoStyle, bCanSuppress, ToPlainText(text),
                                 ToPlainText(text), IDYES, IDYES);
}

template <class... Args>
int AppQuestionBox(wxWindow* parent, BOOL bCanSuppress, int nDefault,
                   CCheckedFormat<std::type_identity_t<Args>...> format, const Args&... args)
{
    return msgbox::ShowFormatted(parent, msgbox::QuestionStyle(nDefault), bCanSuppress, format.Key(),
                                 FormatChecked(format, args...), nDefault, nDefault);
}
template <PlainText T>
int AppQuestionBox(wxWindow* parent, BOOL bCanSuppress, int nDefault, const T& text)
{
    return msgbox::ShowFormatted(parent, msgbox::QuestionStyle(nDefault), bCanSuppress, ToPlainText(text),
                                 ToPlainText(text), nDefault, nDefault);
}

template <class... Args>
int AppOkCancelBox(BOOL bCanSuppress, CCheckedFormat<std::type_identity_t<Args>...> format, const Args&... args)
{
    return msgbox::ShowFormatted(nullptr, msgbox::kOkCancelStyle, bCanSuppress, format.Key(),
                                 FormatChecked(format, args...), IDOK, IDOK);
}
template <PlainText T>
int AppOkCancelBox(BOOL bCanSuppress, const T& text)
{
    return msgbox::ShowFormatted(nullptr, msgbox::kOkCancelStyle, bCanSuppress, ToPlainText(text), ToPlainText(text),
                                 IDOK, IDOK);
}

template <class... Args>
int AppYesNoCancelBox(wxWindow* parent, BOOL bCanSuppress, int nDefault,
                      CCheckedFormat<std::type_identity_t<Args>...> format, const Args&... args)
{
    return msgbox::ShowFormatted(parent, msgbox::YesNoCancelStyle(nDefault), bCanSuppress, format.Key(),
                                 FormatChecked(format, args...), nDefault, nDefault);
}
template <PlainText T>
int AppYesNoCancelBox(wxWindow* parent, BOOL bCanSuppress, int nDefault, const T& text)
{
    return msgbox::ShowFormatted(parent, msgbox::YesNoCancelStyle(nDefault), bCanSuppress, ToPlainText(text),
                                 ToPlainText(text), nDefault, nDefault);
}
