#pragma once
// CBaseDetailsWindow: the common frame of the detail windows (Options,
// Capture History, Info). An ordinary resizable top-level window that the
// window manager decorates (caption, system menu, close button), without
// minimise and maximise buttons, with one content window filling it. Closing
// it only hides it: the detail manager creates the frames once and destroys
// them with the main window.
//
// Subclasses give the window class and caption word, create the content and
// keep their place in the Workspace settings (LoadState / SaveState).
//
// Ownership: the frame is a top-level wx window; the detail manager holds it
// and destroys it (Destroy), nothing else does. UI thread only.

#include <functional>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "platform/core/types.h"

class CPropsProvider;

// What every frame is told when it is made.
struct CDetailFrameContext {
    wxString productName;             // "Korvel Vantyra": the captions
    wxString productVersion;          // "3.4.0": the Info caption
    CPropsProvider* workspace = nullptr;  // the frames' places; may be null
    wxString historyFilePath;         // History.xml of the Capture History
    // Starts a program by its argument vector, without a shell (the main
    // window reaps it); FALSE when it could not be started.
    std::function<BOOL(const std::vector<wxString>& argv)> startProgram;
};

class CBaseDetailsWindow : public wxFrame {
public:
    explicit CBaseDetailsWindow(const CDetailFrameContext& context);
    ~CBaseDetailsWindow() override;

    // Creates the window hidden, with its class, caption and content. FALSE
    // when the content cannot be made (the window is then destroyed by the
    // caller).
    BOOL CreateFrame(BOOL removeFromTaskbar);

    // The window class (the instance name of WM_CLASS) and the caption.
    virtual void GetClassAndTitle(wxString* className, wxString* caption);
    virtual BOOL OnBeforeCreateView() { return TRUE; }
    virtual BOOL CreateView() { return TRUE; }
    virtual BOOL OnAfterCreateView() { return TRUE; }
    // The look changed (colour scheme, accent, display resolution).
    virtual void UpdateMetrics() {}
    virtual void OnProfileChanged(const wxString& profile) { (void)profile; }
    // Takes the frame off the taskbar (remove) or puts it back.
    virtual BOOL SetRemoveFromTaskbar(BOOL remove);
    // The history's file actions (the history frame answers them).
    virtual void AddFileToHistory(const wxString& path, BOOL select) { (void)path; (void)select; }
    virtual int PlayFile(const wxString& path) { (void)path; return 0; }
    virtual int OpenFileLocation(const wxString& path) { (void)path; return 0; }
    virtual int CopyPathToClipboard(const wxString& path) { (void)path; return 0; }
    virtual int PublishFile(const wxString& path) { (void)path; return 0; }
    virtual void OnSettingsApplied() {}
    virtual void ShowProfiles() {}
    virtual BOOL LoadState() { return TRUE; }
    virtual BOOL SaveState() { return TRUE; }
    // Works the frame's place out again from what is stored, once the
    // window manager has told the size of its decorations. A frame whose
    // state is only its place does that by loading its state again; one
    // that keeps more (the history's list) overrides it.
    virtual void RestorePlace() { LoadState(); }

    wxWindow* GetContent() const { return m_content; }
    // Shows the frame as the user asked for it: a minimised frame is
    // restored, a hidden one shown, and either is brought to the front; a
    // frame that has the keyboard already asks for the user's attention
    // instead of being activated again.
    void ShowDetailFrame();
    // The frame asks for attention for a short while (the caption flash).
    void Flash();
    bool IsFlashing() const { return m_flashTimer.IsRunning(); }
    // Whether the keyboard focus is in the frame or one of its children.
    bool HasFocusInside() const;

    // The work area of the monitor under the pointer (the primary one's when
    // that cannot be read), in the windows' units: the X server's monitors
    // count device pixels, which a toolkit that scales its windows
    // (GDK_SCALE) divides by its content scale.
    static RECT GetWorkAreaUnderPointer();
    // The rectangle (windows' units) moved into the work area of the monitor
    // it is mostly on, and shrunk to that work area where it is larger: a
    // place stored on another screen, or a size grown with the fonts, never
    // leaves the frame partly off the screen.
    static RECT KeepInWorkArea(const RECT& rect);
    // The same against the given work area; a rectangle that does not meet
    // it at all is centred in it.
    static RECT FitInWorkArea(const RECT& rect, const RECT& workArea);

protected:
    void SetContent(wxWindow* content) { m_content = content; }
    // Places the frame's outer rectangle (screen coordinates), keeping the
    // content's size exact: the window manager's decorations are taken from
    // the frame as it is now.
    void PlaceFrame(const RECT& outer);
    // The frame's outer rectangle now.
    RECT GetFrameRect() const;
    // The size the decorations add to the client area.
    wxSize GetDecorationSize() const;
    // A rectangle of the size centred in the work area (integer halving).
    static RECT CentreIn(const RECT& workArea, wxSize size);

    CDetailFrameContext m_context;

private:
    void OnCloseWindow(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void CheckDecorations();

    wxWindow* m_content = nullptr;
    // The decorations' size when the frame was last placed: unknown (0)
    // until the frame was first shown.
    wxSize m_placedDecorations;
    bool m_checkDecorations = false;
    wxTimer m_decorationTimer;
    int m_decorationChecks = 0;
    wxTimer m_flashTimer;
};
