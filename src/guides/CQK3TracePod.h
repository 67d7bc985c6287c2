#pragma once
#include <cstdint>

#include "CQK3TracePodFace.h"

class CImWidget;

// The tracing pod at the window's edge: a fitted thumbnail of the tracing
// image, or a placeholder while there is none.
class CQK3TracePod : public CQK3TracePodFace
{
public:
    static constexpr int32_t kPodID = 109032;
    static constexpr int32_t kThumbnailID = 109033;
    static constexpr int32_t kPlaceholderID = 109059;
    // The thumbnail's top in the pod.
    static constexpr int32_t kThumbnailTop = 3;
    // Shown where the placeholder is missing.
    static constexpr uint32_t kEmptyColour = 0xFFFAFAFAu;

    // Finds the thumbnail and draws the backbone's picture into it. 0.
    long LocalPodSetup(int64_t) override;
    long UpdateTraceImage(const CImage* image, long redraw) override;

    CImWidget* Thumbnail() const { return m_pThumbnail; }

private:
    CImWidget* m_pThumbnail = nullptr;
};
