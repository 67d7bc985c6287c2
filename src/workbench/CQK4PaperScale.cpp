#include "CQK4PaperScale.h"

#include "CCanvasInfo.h"

float CQK4PaperScale::StoredFromPercent(float percent)
{
    // The curve the canvas keeps is the one the painting's paper is drawn
    // with: the shown size is its factor in percent.
    return CCanvasInfo::ScaleSlider(percent / 100.0f);
}

float CQK4PaperScale::PercentFromStored(float stored)
{
    return CCanvasInfo::ScaleFactor(stored) * 100.0f;
}
