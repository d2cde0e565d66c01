/*
 * Keeps a worker's first error under a mutex and forwards it once to the owner window as
 * UWM_THREAD_ERROR. Report stores the code and text, then posts outside the lock with the text in
 * a global atom. ReportCurrentException sorts the exception being handled into a code and a text
 * before passing them to Report.
 */
#include "platform/messages/thread_error.h"

#include <new>
#include <stdexcept>

#include "platform/core/atoms.h"
#include "platform/messages/messages.h"

CRegisteredMessage UWM_THREAD_ERROR("0D6F6C55-3C1B-4C1E-9D7A-6B2E1E8F4A31");

void CThreadErrorReport::SetOwner(HWND owner)
{
    m_ownerThread.Check("CThreadErrorReport::SetOwner");
    std::lock_guard<std::mutex> guard(m_lock);
    m_owner = owner;
}

HWND CThreadErrorReport::GetOwner() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_owner;
}

BOOL CThreadErrorReport::Report(HRESULT code, const wxString& text)
{
    HWND owner = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // An error is already stored: later reports are dropped until Reset clears it.
        if (m_code != S_OK)
            return FALSE;
        m_code = code != S_OK ? code : E_THREAD_EXCEPTION;
        m_text = text;
        // The local code takes the stored value, so a code of 0 is posted as E_THREAD_EXCEPTION
        // and wParam is never 0.
        code = m_code;
        owner = m_owner;
    }
    // The post happens outside the lock, and only when there is an owner and the message has an
    // id.
    if (owner != nullptr && UWM_THREAD_ERROR.IsRegistered()) {
        const ATOM atom = GlobalAddAtom(text);
        // When the post fails, no receiver will delete the atom, so it is deleted here; an atom of
        // 0 has nothing to free.
        if (!PostMessage(owner, UWM_THREAD_ERROR, static_cast<WPARAM>(static_cast<DWORD>(code)), atom) && atom != 0)
            GlobalDeleteAtom(atom);
    }
    return TRUE;
}

BOOL CThreadErrorReport::ReportCurrentException(const char* threadName)
{
    wxString what;
    HRESULT code = E_THREAD_EXCEPTION;
    try {
        // Rethrowing the exception being handled lets the catch clauses sort it; bad_alloc comes
        // first because it also derives from std::exception.
        throw;
    } catch (const std::bad_alloc&) {
        code = E_OUTOFMEMORY;
        what = wxS("out of memory");
    } catch (const std::exception& e) {
        what = wxString::FromUTF8(e.what());
    } catch (...) {
        what = wxS("unknown exception");
    }
    // For example "worker: out of memory".
    return Report(code, wxString::Format(wxS("%s: %s"), wxString::FromUTF8(threadName), what));
}

BOOL CThreadErrorReport::HasError() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_code != S_OK;
}

HRESULT CThreadErrorReport::GetCode() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_code;
}

wxString CThreadErrorReport::GetText() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_text;
}

void CThreadErrorReport::Reset()
{
    m_ownerThread.Check("CThreadErrorReport::Reset");
    std::lock_guard<std::mutex> guard(m_lock);
    m_code = S_OK;
    m_text.clear();
}
