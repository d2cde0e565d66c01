#pragma once
// CHighlighPainterImages: the two mouse pictures (left or right button lit)
// that the highlight painter can draw, loaded once from the program's
// resources. One process-wide instance, g_HighlightImages.
//
// Threads: Init and Free run on the UI thread at start-up and exit, while no
// painter draws; in between the pictures are only read, from any thread.
// DrawImage keeps no state: each draw passes its own opacity.

#include <memory>

#include "foundation/common/bitmap.h"
#include "platform/graphics/canvas.h"

// The resource ids of the two pictures (32 x 48 pixels, transparent around the mouse).
constexpr UINT kLeftButtonImageId = 268;
constexpr UINT kRightButtonImageId = 269;

class CHighlighPainterImages {
public:
    CHighlighPainterImages() = default;
    virtual ~CHighlighPainterImages() { Free(); }
    CHighlighPainterImages(const CHighlighPainterImages&) = delete;
    CHighlighPainterImages& operator=(const CHighlighPainterImages&) = delete;

    // Loads both pictures; a missing resource leaves its picture out. TRUE.
    BOOL Init();
    // Drops both pictures and clears the loaded flag.
    void Free();

    BOOL IsLoaded() const { return m_bLoaded; }
    const Common::CBitmap32* GetLeftButtonImage() const { return m_pLeftButton.get(); }
    const Common::CBitmap32* GetRightButtonImage() const { return m_pRightButton.get(); }

    // Draws the whole picture into the destination with its own alpha times
    // the opacity (0..1). A failure stays in the canvas.
    static void DrawImage(gfx::CCanvas& graphics, const Common::CBitmap32* picture, const gfx::RectF& destination,
                          float opacity);

private:
    BOOL m_bLoaded = FALSE;
    std::unique_ptr<Common::CBitmap32> m_pLeftButton;
    std::unique_ptr<Common::CBitmap32> m_pRightButton;
};

extern CHighlighPainterImages g_HighlightImages;
