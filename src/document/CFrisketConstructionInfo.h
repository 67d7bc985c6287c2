#pragma once
#include <cstdint>

#include "gCString.h"

class CFrisketWidgetFace;
class gCStream;

// What a stencil, ruler or guide is made from: the stream its mask image
// is read from (none: no image), its kind, where it goes, and its name. The
// loader fills in the widget it made.
struct CFrisketConstructionInfo
{
    static constexpr int32_t kStencil = 0;
    static constexpr int32_t kRuler = 1;
    static constexpr int32_t kGuide = 2;
    // A position of -2, -2 asks for no positioning after the stencil is
    // made; -1, -1 lets the maker choose.
    static constexpr int32_t kNoPositioning = -2;

    gCStream* m_pStream = nullptr;
    int32_t m_nKind = kStencil;
    int32_t m_nX = -1;
    int32_t m_nY = -1;
    CFrisketWidgetFace* m_pWidget = nullptr;
    gCString m_csName;
};
