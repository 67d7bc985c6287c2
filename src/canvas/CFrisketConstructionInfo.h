#pragma once
#include <cstdint>

#include "gCString.h"

class CFrisketWidgetFace;
class gCStream;

// How a stencil, ruler or guide is to be made: the stream its mask image is
// read from (none for a ruler or guide), its kind, where it goes and its
// name; the stencil made is handed back in it.
class CFrisketConstructionInfo
{
public:
    enum EKind : int32_t
    {
        kStencil = 0,
        kRuler = 1,
        kGuide = 2
    };
    // Where a new record places its stencil.
    static constexpr int32_t kUnplaced = -1;
    // The position that asks for no placement request once it is made.
    static constexpr int32_t kNoPlacementRequest = -2;

    bool WantsPlacementRequest() const { return !(m_nX == kNoPlacementRequest && m_nY == kNoPlacementRequest); }

    gCStream* m_pStream = nullptr;
    int32_t m_nKind = kStencil;
    int32_t m_nX = kUnplaced;
    int32_t m_nY = kUnplaced;
    CFrisketWidgetFace* m_pWidget = nullptr;
    gCString m_csName;
};
