#pragma once
// The history's tooltips. When the pointer rests on a recording, its tip
// shows a picture of the recording's first frame with three lines under it:
// "Size: ...", "Length: hh:mm:ss" and "Frame: WxH"; a recording without a
// picture shows the lines alone. Over group rows and empty space no tip
// shows. The grid says which file a tip is for (PathSource); the tip loads
// a file's information only when the path changes.
//
// CHistoryToolTipCtrl serves any file of the history (its size);
// CVntRecHstToolTipCtrl reads recordings on the loader's thread and shows
// the tip once the information has come, if the pointer is still on that
// recording and no press, key or leave has cancelled the tip in the
// meantime. The grid tells the tip of every file that changes on disk: what
// was read of it, shown or still to come, is dropped.
//
// Ownership: the grid owns its tooltip. UI thread only.

#include <functional>
#include <memory>

#include <wx/bitmap.h>

#include "foundation/ui/tooltip.h"
#include "history/recording_info/recording_info.h"
#include "platform/messages/msg_wnd.h"

class CHistoryToolTipCtrl : public CAppToolTipCtrl {
public:
    static constexpr int kMaxTipWidth = 640;

    // box: the size pictures are fitted into.
    explicit CHistoryToolTipCtrl(SIZE box);
    ~CHistoryToolTipCtrl() override;

    using PathSource = std::function<wxString()>;
    // tipPath: the file the tip that is due shows (the grid's rule), empty
    // for none; pointerPath: the file under the pointer now.
    void SetPathSources(PathSource tipPath, PathSource pointerPath);

    // The pointer moved on the tool.
    void Relay(wxWindow* tool) { RestartDelay(tool); }
    // Makes the path's information current when it is another path than
    // the current one. TRUE when the information is there to show.
    virtual BOOL SetFile(const wxString& path);
    virtual BOOL LoadFileInfo(const wxString& path);
    virtual wxString GetDescription() const;
    void DrawThumbnail(wxDC& dc, const wxRect& rect) const;
    // The file changed on disk (written, replaced, renamed or deleted): what
    // was read of it is dropped and a tip showing it goes, so that no tip
    // shows facts of a file that is no longer there.
    virtual void ForgetFile(const wxString& path);

    const wxString& GetCurrentPath() const { return m_currentPath; }
    SIZE GetBox() const { return m_box; }
    const CRecordingInfo& GetInfo() const { return m_info; }
    bool HasPicture() const { return m_picture.IsOk(); }

protected:
    wxString GetToolText(wxWindow* tool) override;
    wxSize MeasureTip(wxDC& dc, const wxString& text) const override;
    void DrawTip(wxDC& dc, const wxRect& rect, const wxString& text) const override;
    // Takes the information as the file's current one.
    void SetInfo(std::unique_ptr<CRecordingInfo> info);

    PathSource m_tipPath;
    PathSource m_pointerPath;

private:
    SIZE m_box;
    wxString m_currentPath;
    // The file whose facts the shown tip (if any) shows.
    wxString m_shownPath;
    CRecordingInfo m_info;
    wxBitmap m_picture;
};

class CVntRecHstToolTipCtrl : public CHistoryToolTipCtrl {
public:
    explicit CVntRecHstToolTipCtrl(SIZE box);
    ~CVntRecHstToolTipCtrl() override;

    // Asks the loader for the recording and answers FALSE: the tip comes
    // when the information has been read.
    BOOL LoadFileInfo(const wxString& path) override;
    BOOL SetFile(const wxString& path) override;
    // Also an answer still to come for the file is not taken: it may hold
    // what the file was before. A tip waiting for it waits for a new read.
    void ForgetFile(const wxString& path) override;

    // Whether a read is under way.
    bool IsLoading() const { return !m_loadingPath.empty(); }

private:
    class CLoaderWindow : public CMsgWnd {
    public:
        explicit CLoaderWindow(CVntRecHstToolTipCtrl& owner) : m_owner(owner) {}
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        CVntRecHstToolTipCtrl& m_owner;
    };

    void OnLoaded(UINT_PTR request);

    CLoaderWindow m_window;
    std::unique_ptr<CRecordingInfoLoader> m_loader;
    wxString m_loadingPath;
    UINT_PTR m_request = 0;
};
