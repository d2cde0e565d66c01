/*
 * Runs the dialog through COwnerModalLoop after InitDialogOnce, inside scoped objects for the loop
 * count and, where the parent allows, the open-modal entry. Each drag surface gets the same four
 * mouse handlers, which share m_dragSurface and m_dragOffset from press to release, so one drag
 * runs at a time. The char hook catches Alt+Space.
 */
#include "foundation/ui/app_dialog.h"

#include <wx/utils.h>

#include "foundation/ui/caption_menu.h"
#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/kit_images.h"
#include "foundation/ui/modal_registry.h"
#include "foundation/ui/visual_manager.h"

CAppDialog::CAppDialog() { Init(); }

CAppDialog::CAppDialog(wxWindow* parent, const wxString& title, long style, const wxPoint& pos, const wxSize& size)
{
    Init();
    Create(parent, title, style, pos, size);
}

bool CAppDialog::Create(wxWindow* parent, const wxString& title, long style, const wxPoint& pos, const wxSize& size)
{
    // Only a dialog created at the default position is centred later by InitDialogOnce.
    m_autoCentre = pos == wxDefaultPosition;
    return wxDialog::Create(parent, wxID_ANY, title, pos, size, style);
}

void CAppDialog::Init()
{
    AddDragSurface(this);
    Bind(wxEVT_CHAR_HOOK, &CAppDialog::OnCharHook, this);
}

void CAppDialog::AddDragSurface(wxWindow* surface)
{
    // Mouse events do not climb to the parent: a press on a control never
    // reaches these handlers.
    surface->Bind(wxEVT_LEFT_DOWN, &CAppDialog::OnLeftDown, this);
    surface->Bind(wxEVT_MOTION, &CAppDialog::OnMotion, this);
    surface->Bind(wxEVT_LEFT_UP, &CAppDialog::OnLeftUp, this);
    surface->Bind(wxEVT_MOUSE_CAPTURE_LOST, &CAppDialog::OnCaptureLost, this);
}

int CAppDialog::DoModal()
{
    if (!GetHandle())
        return -1;
    // Held for the whole call, so the count drops again however the run ends.
    CModalLoopCount loopCount;
    wxWindow* parent = GetParent();
    // A parent that IsRegisteredModalParent rejects runs the dialog without an open-modal entry.
    if (parent && !IsRegisteredModalParent(parent))
        return DoModalOwned();
    CModalRegistration registration(this, true);
    return DoModalOwned();
}

int CAppDialog::DoModalOwned()
{
    if (!GetHandle())
        return -1;
    InitDialogOnce();
    // Modal to the parent's top-level window; with no parent the owner is null.
    wxWindow* owner = GetParent() ? wxGetTopLevelParent(GetParent()) : nullptr;
    return m_loop.Run(this, owner);
}

void CAppDialog::InitDialogOnce()
{
    if (m_initDone)
        return;
    m_initDone = true;
    OnInitDialog();
    if (m_autoCentre)
        Centre();
}

BOOL CAppDialog::OnInitDialog()
{
    // Dragging turns on here, so a subclass that disables it must do so after calling the base.
    m_clientDrag = true;
    CModernVisualManager::Get().ApplyTo(this);
    wxIconBundle icons = GetAppIconBundle();
    if (!icons.IsEmpty())
        SetIcons(icons);
    return TRUE;
}

void CAppDialog::EndModal(int retCode) { m_loop.End(ToDialogResult(retCode)); }

bool CAppDialog::IsModal() const { return m_loop.IsRunning(); }

void CAppDialog::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    auto* surface = dynamic_cast<wxWindow*>(event.GetEventObject());
    // A press while a drag runs is ignored.
    if (!m_clientDrag || !surface || m_dragSurface)
        return;
    m_dragSurface = surface;
    // Pressing at (500,300) on a dialog at (400,200) gives (100,100); a later pointer at (520,310)
    // moves it to (420,210).
    m_dragOffset = surface->ClientToScreen(event.GetPosition()) - GetPosition();
    surface->CaptureMouse();
}

void CAppDialog::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    // The pointer's place now, read from the server: the event's own place is
    // relative to where the window was, which the last Move may have changed.
    if (m_dragSurface && event.GetEventObject() == m_dragSurface && event.LeftIsDown())
        Move(wxGetMousePosition() - m_dragOffset);
}

void CAppDialog::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    // Read before the reset so the capture can still be released.
    wxWindow* surface = m_dragSurface.get();
    if (!surface || event.GetEventObject() != surface)
        return;
    m_dragSurface = nullptr;
    if (surface->HasCapture())
        surface->ReleaseMouse();
}

void CAppDialog::OnCaptureLost(wxMouseCaptureLostEvent&) { m_dragSurface = nullptr; }

void CAppDialog::OnCharHook(wxKeyEvent& event)
{
    // Alt+Space asks for the window menu; undecorated dialogs show their own.
    if (event.GetKeyCode() == WXK_SPACE && event.GetModifiers() == wxMOD_ALT &&
        ShowCaptionSystemMenu(this, POINT{-1, -1}))
        return;
    event.Skip();
}
