#pragma once
// Where the parts of a message box go: a pure computation from the measured
// sizes, so that the rules can be checked without a window. All values are
// pixels (dialog units already converted with the box's font).

#include <functional>
#include <vector>

#include <wx/gdicmn.h>

struct CMessageBoxMetrics {
    int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    int iconGap = 0;             // between icon and text
    int textToButtons = 0;       // below the text (the check box halves it)
    int buttonGap = 0;           // between two buttons
    int checkBoxHeight = 0;
    int buttonMinWidth = 0, buttonHeight = 0;
    std::vector<int> buttonTextWidths;
    int captionWidth = 0;        // the caption on one line, in the message font
    int minTextWidth = 0;        // the widest piece the text keeps whole (a name)
    wxSize iconSize;             // 0 x 0: no icon
    int workAreaWidth = 0;
    bool checkBox = false;
    int checkBoxTextWidth = 0;
    bool rightAligned = false;
    // The wrapped text's extent when wrapped at the width.
    std::function<wxSize(int width)> measureText;
};

struct CMessageBoxLayout {
    wxRect icon;                 // empty without an icon
    wxRect text;
    wxRect checkBox;             // empty without a check box
    std::vector<wxRect> buttons;
    wxSize client;
    int textWrapWidth = 0;       // the width the text was wrapped at
};

// A button's width for its label: the minimum, or the label (at most 512
// pixels) plus 10 when the label needs more than the minimum less 10.
int MessageButtonWidth(int textWidth, int minWidth);

// The text is wrapped starting at the caption's width, or at the widest
// piece it keeps whole when that is wider, so that no name is broken (both at
// most the room the work area leaves), and widened in 10-pixel steps until the block is more than
// 4 times (5 with the check box) as wide as high or reaches that room.
CMessageBoxLayout LayoutMessageBox(const CMessageBoxMetrics& m);
