/*
 * Turns measured sizes into rectangles. Button widths come first, then a wrap width found by
 * widening the text in steps. The icon, text, check box and button row are then stacked top to
 * bottom within one content width: the widest of the text block, the button row, twice the caption
 * and the check-box line. measureText is the only callback.
 */
#include "foundation/ui/message_box_layout.h"

#include <algorithm>

namespace {
// Longest label width counted toward a button, in pixels.
constexpr int kMaxButtonText = 512;
constexpr int kWidenStep = 10;
}  // namespace

int MessageButtonWidth(int textWidth, int minWidth)
{
    // Example with minimum 78: a label of 50 is not over 68, so 78; 100 gives 110; 600 gives 522.
    return textWidth > minWidth - 10 ? std::min(textWidth, kMaxButtonText) + 10 : minWidth;
}

CMessageBoxLayout LayoutMessageBox(const CMessageBoxMetrics& m)
{
    CMessageBoxLayout layout;
    const bool hasIcon = m.iconSize.x > 0 && m.iconSize.y > 0;

    std::vector<int> widths;
    int totalButtons = 0;
    for (int textWidth : m.buttonTextWidths) {
        widths.push_back(MessageButtonWidth(textWidth, m.buttonMinWidth));
        // Each button adds a trailing gap; rowWidth takes the last one off.
        totalButtons += widths.back() + m.buttonGap;
    }
    int minContent = std::max(totalButtons, 2 * m.captionWidth);
    const int maxText =
        std::max(0, m.workAreaWidth - m.marginLeft - m.marginRight - (hasIcon ? m.iconSize.x + m.iconGap : 0));

    // Widen until the block is wide enough for its height, within the room.
    const int ratio = m.checkBox ? 5 : 4;
    int width = std::min(std::max(m.captionWidth, m.minTextWidth), maxText);
    wxSize text = m.measureText(width);
    // Widening stops at the room, or once the block is wider than ratio times its height. Example:
    // ratio 4 and 200 x 60 gives 200 <= 240, so it widens to 210.
    while (width < maxText && text.x <= ratio * text.y && text.x < maxText) {
        width = std::min(width + kWidenStep, maxText);
        text = m.measureText(width);
    }
    layout.textWrapWidth = width;
    // A measured width past the room is cut to the larger of the wrap width and the room.
    text.x = std::min(text.x, std::max(width, maxText));

    if (m.checkBox)
        minContent = std::max(minContent, m.checkBoxTextWidth + 2 * m.checkBoxHeight + (hasIcon ? m.iconSize.x : 0));

    int textX = m.marginLeft, textY = m.marginTop;
    int blockWidth = text.x, blockHeight = text.y;
    if (hasIcon) {
        layout.icon = wxRect(wxPoint(m.marginLeft, m.marginTop), m.iconSize);
        textX += m.iconSize.x + m.iconGap;
        // A text lower than the icon is centred against it.
        if (text.y < m.iconSize.y)
            textY += (m.iconSize.y - text.y) / 2;
        blockWidth += m.iconSize.x + m.iconGap;
        blockHeight = std::max(blockHeight, m.iconSize.y);
    }
    const int content = std::max(blockWidth, minContent);
    if (m.rightAligned)
        textX = m.marginLeft + content - text.x;
    layout.text = wxRect(textX, textY, text.x, text.y);

    // Below the block comes a quarter of textToButtons before a check box, half before the
    // buttons.
    int y = m.marginTop + blockHeight + (m.checkBox ? m.textToButtons / 4 : m.textToButtons / 2);
    if (m.checkBox) {
        const int checkWidth = content - (hasIcon ? m.iconSize.x + m.iconGap : 0);
        layout.checkBox = wxRect(m.marginLeft, y, checkWidth, m.checkBoxHeight);
        y += m.checkBoxHeight + m.textToButtons / 2;
    }
    const int rowWidth = totalButtons - (widths.empty() ? 0 : m.buttonGap);
    // The button row is centred in the content width.
    int x = m.marginLeft + (content - rowWidth) / 2;
    for (int w : widths) {
        layout.buttons.emplace_back(x, y, w, m.buttonHeight);
        x += w + m.buttonGap;
    }
    layout.client = wxSize(m.marginLeft + content + m.marginRight, y + m.buttonHeight + m.marginBottom);
    return layout;
}
