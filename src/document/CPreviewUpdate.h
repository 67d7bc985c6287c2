#pragma once
#include <cstdint>

class CImWidgetFace;
class CImage16;
class CLayer;

// What the layer list pane asks of a layer when it wants its thumbnail: the
// pane fills the widget, the index and the two flags; the layer manager
// fills the last two for the active layer while a selection is in use, so
// that paint still held in the temporary mask layer shows through the
// selection.
struct CPreviewUpdate
{
    // Its image receives the thumbnail.
    CImWidgetFace* m_pImWidget = nullptr;
    // The layer's index in the stack; -1 the active layer.
    int32_t m_nLayerIndex = -1;
    // Copy the whole thumbnail, not only what changed.
    int32_t m_fWholeThumbnail = 0;
    // Draw the thumbnail again before copying it.
    int32_t m_fRedraw = 0;
    // None, or the layer holding paint not yet merged through the selection.
    CLayer* m_pTempMaskLayer = nullptr;
    // None, or the selection mask of the layer's size.
    CImage16* m_pSelectionMask = nullptr;
};
