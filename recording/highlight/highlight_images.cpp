/*
 * Holds the two mouse-button pictures in one process-wide instance. Init loads them from
 * resources, Free drops them, and DrawImage hands a bitmap's rows to the canvas as a view with
 * straight alpha.
 */
#include "recording/highlight/highlight_images.h"

#include "foundation/common/png_resource.h"

CHighlighPainterImages g_HighlightImages;

BOOL CHighlighPainterImages::Init()
{
    m_pLeftButton = LoadPngResource(kLeftButtonImageId);
    m_pRightButton = LoadPngResource(kRightButtonImageId);
    // Set whatever the loads returned. Readers check each picture for null, as the painter does.
    m_bLoaded = TRUE;
    return TRUE;
}

void CHighlighPainterImages::Free()
{
    m_pLeftButton.reset();
    m_pRightButton.reset();
    m_bLoaded = FALSE;
}

void CHighlighPainterImages::DrawImage(gfx::CCanvas& graphics, const Common::CBitmap32* picture,
                                       const gfx::RectF& destination, float opacity)
{
    if (!picture || picture->IsEmpty())
        return;
    gfx::ImageView view;
    view.pixels = picture->Row(0);
    view.width = picture->GetWidth();
    view.height = picture->GetHeight();
    view.stride = picture->GetStride();
    view.alpha = gfx::ImageView::Alpha::Straight;
    graphics.DrawImage(view, destination, opacity);
}
