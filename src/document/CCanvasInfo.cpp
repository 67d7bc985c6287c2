#include "CCanvasInfo.h"

#include <algorithm>
#include <cmath>

#include "CColouredPaperInfo.h"
#include "gCFRef.h"

// Constant-initialised, so that no other file's start-up can see it unmade.
constinit CCanvasInfo CCanvasInfo::m_ciDefaultCanvasInfo{&CColouredPaperInfo::m_cpDefaultColouredPaper};

gCString CCanvasInfo::PresetName() const
{
    if (m_csPresetName.IsEmpty())
        return gCString();
    return gCFRef(m_csPresetName).FileName();
}

float CCanvasInfo::ScaleFactor(float slider)
{
    if (slider < 0.5f)
        return 2.0f * slider * slider + 0.5f;
    // Written as the stored scales were made, not as the equal 4s², whose
    // rounding differs in the last place.
    return (slider * slider - 0.25f) * 4.0f + 1.0f;
}

float CCanvasInfo::ScaleSlider(float factor)
{
    if (factor <= 1.0f)
        return std::sqrt(std::max(0.0f, (factor - 0.5f) * 0.5f));
    return std::sqrt((factor - 1.0f) * 0.25f + 0.25f);
}

float CCanvasInfo::RescaleSlider(float slider, float k)
{
    if (k == 1.0f)
        return slider;
    return ScaleSlider(std::max(0.5f, ScaleFactor(slider) * k));
}
