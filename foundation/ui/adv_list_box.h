#pragma once
// CAdvListBox: the base of the program's owner-drawn lists whose rows show an
// optional picture from an image list in front of a word-wrapped text, with
// a small record per row that the list owns (the sound-device list derives
// from it).
//
// A row is drawn only once it has a record (SetItemInfo); a greyed row
// (state bit kRowGreyed) is drawn in the grey text colour even when
// selected, gets no focus rectangle, and a double-click on it does not reach
// the parent. Text is measured and drawn with the same font. Subclasses may
// replace the three drawing steps and free their user pointers in
// OnDeleteItemData; a subclass that keeps user pointers calls
// DeleteAllItemData() first thing in its own destructor (the list's own
// destructor frees the records too, but then the subclass's part is gone).
//
// UI thread only.

#include <memory>
#include <vector>

#include <wx/font.h>
#include <wx/imaglist.h>
#include <wx/vlbox.h>

#include "platform/core/types.h"

constexpr UINT kRowGreyed = 0x1;

// SetItemInfo's mask.
constexpr UINT kInfoResetReserved = 0x1;
constexpr UINT kInfoUserPointer = 0x2;
constexpr UINT kInfoPicture = 0x4;
constexpr UINT kInfoClearState = 0x8;

struct CAdvListBoxRecord {
    int reserved = 0;
    void* user = nullptr;   // the subclass's
    int picture = 0;        // index in the image list
    UINT extraFormat = 0;   // for subclasses' drawing
    UINT state = 0;         // kRowGreyed
};

// What the focus rectangle and the selection colour cover.
enum class ListFocusStyle { WholeRow = 0, TextCell = 1, TextBox = 2 };

class CAdvListBox : public wxVListBox {
public:
    CAdvListBox(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    ~CAdvListBox() override;

    int AddString(const wxString& text);
    int InsertString(int index, const wxString& text);
    // Frees the row's record (OnDeleteItemData first) and removes the row.
    bool DeleteString(int index);
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    wxString GetText(int index) const;

    // Takes the row's record, making a zeroed one when it has none, and sets
    // its parts by the mask. -1 for a row that does not exist.
    int SetItemInfo(int index, void* user, int picture, UINT mask);
    // The row's record, or null.
    CAdvListBoxRecord* GetItemRecord(int index) const;
    void SetRowGreyed(int index, bool greyed);
    bool IsRowGreyed(int index) const;

    // Frees every record, from the last row to the first, calling
    // OnDeleteItemData for each.
    void DeleteAllItemData();

    // The image list is not owned.
    void SetImageList(wxImageList* images);
    void SetFocusStyle(ListFocusStyle style) { m_focusStyle = style; }
    void SetTextFont(const wxFont& font);

    // The row's height for the current width (its text wrapped, plus 4).
    wxCoord MeasureRow(size_t n) const { return OnMeasureItem(n); }
    // Draws the row into the DC, as the list does on the screen.
    void DrawRow(wxDC& dc, const wxRect& rect, size_t n) const { OnDrawItem(dc, rect, n); }

protected:
    virtual void OnDeleteItemData(CAdvListBoxRecord* record) { (void)record; }
    virtual void DrawItemBackground(const wxString& text, wxDC& dc, const wxRect& row, const wxRect& area, bool greyed,
                                    bool selected, const wxColour& colour) const;
    virtual void DrawImageBackground(const wxString& text, wxDC& dc, const wxRect& row, const wxRect& cell, bool greyed,
                                     bool selected, const wxColour& colour) const;
    virtual void DrawItemImage(const wxString& text, wxDC& dc, const wxRect& row, const wxRect& cell, int picture,
                               bool greyed, bool selected) const;

    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    // Rows paint all of themselves.
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

    wxFont m_textFont;
    wxFont m_boldFont;
    wxFont m_underlineFont;
    wxFont m_boldUnderlineFont;

private:
    struct Row {
        wxString text;
        std::unique_ptr<CAdvListBoxRecord> record;
    };
    void OnDoubleClick(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void FreeRecord(Row& row);
    int TextLeft() const;

    std::vector<Row> m_rows;
    wxImageList* m_images = nullptr;
    wxSize m_imageSize;
    ListFocusStyle m_focusStyle = ListFocusStyle::WholeRow;
    int m_lastWidth = -1;
};
