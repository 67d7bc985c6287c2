#pragma once
#include <memory>

#include "CImage8.h"
#include "CWidgetEffectLayerShadow.h"

// A layer shadow whose container matte the test gives it, in place of the
// matte the layer shadow's own gathering will make.
class CMatteLayerShadow : public CWidgetEffectLayerShadow
{
public:
    void SetMatte(std::unique_ptr<CImage8> matte) { m_imMatte = std::move(matte); }
    // Empties the changed region, as an under-role pre-render does.
    void ForgetChanges() { m_rgnChanged.Reset(); }
};
