/*
 * Shows a small picture of the tracing image in a pod. Setup finds the thumbnail widget under the
 * root, asks the backbone for the current image and hands it to the update, which can also be
 * called directly with a new image. The update ends in one of three pictures: the fitted image, a
 * placeholder resource or a plain colour. Without a thumbnail widget it does nothing.
 */
#include "CQK3TracePod.h"

#include <algorithm>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3TracingPane.h"
#include "MessageIds.h"
#include "gCRect.h"

long CQK3TracePod::LocalPodSetup(int64_t)
{
    m_pThumbnail = m_pRoot ? dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(kThumbnailID))) : nullptr;
    CImage* image = nullptr;
    (void)GetBackboneData(msgTracingImage, this, int64_t(reinterpret_cast<intptr_t>(&image))); // none: no picture
    return UpdateTraceImage(image, 0);
}

long CQK3TracePod::UpdateTraceImage(const CImage* image, long redraw)
{
    if (!m_pThumbnail)
        return 0;
    CImWidget& widget = *m_pThumbnail;
    if (image && image->GetWidth() > 0 && image->GetHeight() > 0)
    {
        (void)widget.SetYPos(kThumbnailTop, 0);
        CImage* picture = ThumbnailPicture(widget);
        if (!picture)
            return 0;
        const gCRect fitted = gCRect::FitInside(gCRect(0, 0, image->GetWidth(), image->GetHeight()),
                                                gCRect(0, 0, picture->GetWidth(), picture->GetHeight()));
        // The fitted area may leave margins, so the whole picture is cleared first; otherwise
        // parts of the last image would stay beside the new one.
        CImNav(picture).Fill(CPixel(0));
        (void)StretchInto(*picture, fitted, *image);
        return widget.AlphaChanged(redraw);
    }
    if (CImage* placeholder = CImage::CreateSharedFromRes(kPlaceholderID, nullptr, nullptr))
    {
        (void)widget.SetSize(placeholder->GetWidth(), placeholder->GetHeight(), 0);
        // The widget has just been given the placeholder's size, so ThumbnailPicture keeps or
        // makes a picture of that size.
        if (CImage* picture = ThumbnailPicture(widget))
        {
            CImNav target(picture);
            CImNav source(placeholder);
            if (target.IsLocked() && source.IsLocked())
                for (int32_t y = 0; y < target.m_nHeight && y < source.m_nHeight; ++y)
                    std::copy_n(source.Row(y), std::min(target.m_nWidth, source.m_nWidth), target.Row(y));
        }
        (void)widget.SetYPos(kThumbnailTop, 0);
        return widget.AlphaChanged(redraw);
    }
    if (CImage* picture = ThumbnailPicture(widget))
        CImNav(picture).Fill(CPixel(kEmptyColour));
    (void)widget.AlphaChanged(redraw);
    (void)widget.SetYPos(kThumbnailTop, 0);
    return 0;
}
